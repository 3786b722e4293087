#pragma once
// The fortune wheel's panel in the main menu: the wheel, the free-spin and video-spin buttons
// with their countdowns, and a close button that does nothing while the wheel turns. While it
// is open the ad banner and the bar's add-heart button are hidden.

#include "menus/base_panel.h"

namespace engine {
class Transform;
}

namespace game {

class FortuneWheel;

class SpinPanel : public engine::Behaviour<SpinPanel, BasePanel> {
  public:
    FortuneWheel* fortuneWheel = nullptr;

    // Builds the panel (closed) with the wheel's eight segments: "spin.panel", "spin.free",
    // "spin.video", "spin.close", "spin.wheel".
    static SpinPanel* Create(engine::Transform& parent);

    void Open() override;
    void Close() override;
    void OnSpinTap();
    void OnWatchAdsTap();
};

}  // namespace game
