#pragma once
// The message dialog: a title, a message and OK.

#include <functional>
#include <string>

#include "menus/base_panel.h"

namespace engine {
class Label;
}

namespace game {

class InformationPanel : public engine::Behaviour<InformationPanel, BasePanel> {
  public:
    engine::Label* titleTxt = nullptr;
    engine::Label* messageTxt = nullptr;
    engine::Ref<engine::GameObject> popup;  // the frame that pops in
    std::function<void()> _onOkAction;

    // Builds the dialog (closed) under a canvas element; OK is "dialog.ok".
    static InformationPanel* Create(engine::Transform& parent);

    void SetMessage(const std::string& tittle, const std::string& message,
                    std::function<void()> okAction = {});
    void Open() override;
    void OnButtonOkTap();
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    nlohmann::ordered_json EventFields() const override;

  private:
    glm::vec3 restScale_{1};
};

}  // namespace game
