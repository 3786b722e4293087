#pragma once
// The pause menu: settings, resume and give up, with the controls listed. The match goes on
// behind it.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "menus/base_panel.h"

namespace game {

class UIGame;

class PausePanel : public engine::Behaviour<PausePanel, BasePanel> {
  public:
    UIGame* uiGame = nullptr;

    // What each control does, as the menu lists it.
    static const std::vector<std::pair<std::string, std::string>>& Controls();
    // Builds the panel (closed) under the HUD's canvas.
    static PausePanel* Create(engine::Transform& parent, UIGame* ui);

    void Awake() override;
    void OnSettingButtonTap();
    void OnResumeButtonTap();
    void OnGiveUpButtonTap();
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
