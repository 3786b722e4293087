#pragma once
// The enabled components of one kind in one App, kept by the components themselves
// (OnEnable adds, OnDisable and OnDestroy remove), so systems need not scan every object.
#include <algorithm>
#include <memory>
#include <vector>

#include "engine/core/app.h"

namespace engine {

template <class T>
class ComponentRegistry {
  public:
    static ComponentRegistry& Of(App& app) {
        if (auto* r = app.Service<ComponentRegistry>()) return *r;
        return *app.SetService(std::make_unique<ComponentRegistry>());
    }
    void Add(T* c) {
        if (std::find(items_.begin(), items_.end(), c) == items_.end()) items_.push_back(c);
    }
    void Remove(T* c) { std::erase(items_, c); }
    const std::vector<T*>& items() const { return items_; }

  private:
    std::vector<T*> items_;
};

}  // namespace engine
