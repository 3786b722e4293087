#pragma once
// What a panel needs of the scene's hearts-and-tokens bar: whether it shows. The bar registers
// itself for its App while it lives.

#include "engine/core/app.h"

namespace game {

class StatsBar {
  public:
    virtual ~StatsBar() = default;
    virtual bool IsVisible() const = 0;
    virtual void SetVisible(bool visible) = 0;

    // The bar of the App running now, if its scene shows one.
    static StatsBar* Current() {
        engine::App* app = engine::App::Current();
        return app ? app->instances().Get<StatsBar>() : nullptr;
    }
};

}  // namespace game
