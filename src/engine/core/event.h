#pragma once
// Multicast callbacks: handlers run in subscription order; raising with none does nothing.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using EventId = std::uint64_t;

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    EventId Add(Handler h) {
        EventId id = ++lastId_;
        handlers_.push_back({id, std::move(h)});
        return id;
    }
    void Remove(EventId id) {
        for (auto& e : handlers_)
            if (e.id == id) e.id = 0;
        if (raising_ == 0) Compact();
    }
    // A handler added while raising runs from the next raise on; one removed is skipped at once.
    void Raise(Args... args) {
        ++raising_;
        const std::size_t n = handlers_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (handlers_[i].id == 0) continue;
            Handler h = handlers_[i].fn;  // the vector may grow while it runs
            h(args...);
        }
        if (--raising_ == 0) Compact();
    }
    std::size_t size() const {
        std::size_t n = 0;
        for (auto& e : handlers_) n += e.id != 0;
        return n;
    }
    void Clear() {
        for (auto& e : handlers_) e.id = 0;
        if (raising_ == 0) Compact();
    }

  private:
    struct Entry {
        EventId id;
        Handler fn;
    };
    void Compact() {
        std::erase_if(handlers_, [](const Entry& e) { return e.id == 0; });
    }
    std::vector<Entry> handlers_;
    EventId lastId_ = 0;
    int raising_ = 0;
};

}  // namespace engine
