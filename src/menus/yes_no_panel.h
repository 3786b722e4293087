#pragma once
// The confirmation dialog: a message, Yes and No.

#include <functional>
#include <string>

#include "menus/base_panel.h"

namespace engine {
class Button;
class Label;
}  // namespace engine

namespace game {

class YesNoPanel : public engine::Behaviour<YesNoPanel, BasePanel> {
  public:
    engine::Label* msgTxt = nullptr;
    engine::Ref<engine::GameObject> popup;
    engine::Button* yesBtn = nullptr;
    engine::Button* noBtn = nullptr;
    std::function<void()> _yesAction, _noAction;

    // Builds the dialog (closed) under a canvas element; its buttons are "dialog.yes" and "dialog.no".
    static YesNoPanel* Create(engine::Transform& parent);

    // Sets the message and both callbacks; the panel and its buttons take their usual names.
    void SetData(const std::string& message, std::function<void()> yesAction,
                 std::function<void()> noAction = {});
    // Names the panel and its buttons for one question (the HUD's home confirmation, say).
    void SetNames(const std::string& panel, const std::string& yes, const std::string& no);
    void Open() override;
    void OnYesTap();
    void OnNoTap();
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    nlohmann::ordered_json EventFields() const override;
};

}  // namespace game
