#pragma once
// One line of the system-message stack: shown with its text, faded out and handed back to its
// controller after 3 s of real time.

#include <string>

#include "engine/core/app.h"
#include "engine/tween/tweens.h"

namespace engine {
class Label;
}

namespace game {

class SystemMessageController;

class SystemMessage : public engine::Behaviour<SystemMessage> {
  public:
    static constexpr float SHOW_SECONDS = 3.0f;
    static constexpr float FADE_SECONDS = 0.25f;

    engine::Label* text = nullptr;
    SystemMessageController* parent = nullptr;
    engine::TweenHandle _tween;  // the pending hide timer, then the fade

    void Active(const std::string& msg);
    // Hides the line at once and returns it to the controller's free list.
    void Deactive();
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
