#pragma once
// Per-App registry of single instances by type: what the game treats as process-wide statics.
// An engine object registered here reads as null once it is destroyed.

#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/ref.h"

namespace engine {

class Instances {
  public:
    template <class T>
    T* Get() const {
        auto it = raw_.find(std::type_index(typeid(T)));
        if (it == raw_.end()) return nullptr;
        if (it->second.watched && it->second.token.expired()) return nullptr;
        return static_cast<T*>(it->second.ptr);
    }
    template <class T>
    void Set(T* p) {
        if (!p) {
            raw_.erase(std::type_index(typeid(T)));
            return;
        }
        Entry e{p, {}, false};
        if constexpr (std::is_base_of_v<Object, T>) {
            e.token = static_cast<const Object*>(p)->aliveToken();
            e.watched = true;
        }
        raw_[std::type_index(typeid(T))] = e;
    }
    // Clears the entry only if it still points at p (an old instance going away).
    template <class T>
    void ClearIf(T* p) {
        if (Get<T>() == p) Set<T>(nullptr);
    }

  private:
    struct Entry {
        void* ptr;
        std::weak_ptr<char> token;
        bool watched;
    };
    std::unordered_map<std::type_index, Entry> raw_;
};

// Owned per-App services the engine knows nothing of (net client, physics world, ...).
class Services {
  public:
    template <class T>
    T* Get() const {
        auto it = owned_.find(std::type_index(typeid(T)));
        return it == owned_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    T* Set(std::unique_ptr<T> p) {
        T* raw = p.get();
        auto key = std::type_index(typeid(T));
        owned_.erase(key);
        order_.push_back(key);
        owned_[key] = std::shared_ptr<void>(std::move(p));
        return raw;
    }
    // Destroys the services, the last one added first.
    void Clear() {
        for (auto it = order_.rbegin(); it != order_.rend(); ++it) owned_.erase(*it);
        owned_.clear();
        order_.clear();
    }
    ~Services() { Clear(); }

  private:
    std::unordered_map<std::type_index, std::shared_ptr<void>> owned_;
    std::vector<std::type_index> order_;
};

}  // namespace engine
