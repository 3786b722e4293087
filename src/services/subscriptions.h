#pragma once
// Event subscriptions an object keeps and drops together (when it is destroyed).

#include <functional>
#include <utility>
#include <vector>

#include "engine/core/event.h"

namespace game {

class Subscriptions {
  public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    ~Subscriptions() {
        for (auto& remove : removers_) remove();
    }
    // Adds handler to event until this object goes.
    template <class E, class F>
    void Listen(E& event, F&& handler) {
        engine::EventId id = event.Add(std::forward<F>(handler));
        removers_.push_back([&event, id] { event.Remove(id); });
    }

  private:
    std::vector<std::function<void()>> removers_;
};

}  // namespace game
