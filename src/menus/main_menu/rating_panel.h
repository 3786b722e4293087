#pragma once
// The review prompt: OK starts the store's review flow, No sets the token counter back to 0 so
// the prompt returns after another 500 tokens.

#include "menus/base_panel.h"

namespace engine {
class Transform;
}

namespace game {

class RatingPanel : public engine::Behaviour<RatingPanel, BasePanel> {
  public:
    // Builds the panel (closed): "rating.panel", "rating.ok", "rating.no".
    static RatingPanel* Create(engine::Transform& parent);

    void Click_OK();
    void Click_No();
};

}  // namespace game
