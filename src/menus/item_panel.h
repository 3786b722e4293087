#pragma once
// The reward dialog: a title, a message, the reward's icon with "x <number>", and OK.

#include <functional>
#include <string>

#include "menus/base_panel.h"

namespace engine {
class Image;
class Label;
struct Sprite;
}  // namespace engine

namespace game {

class ItemPanel : public engine::Behaviour<ItemPanel, BasePanel> {
  public:
    engine::Label* titleTxt = nullptr;
    engine::Label* messageTxt = nullptr;
    engine::Image* iconImage = nullptr;
    engine::Label* numberTxt = nullptr;
    engine::Ref<engine::GameObject> popup;
    std::function<void()> _onOkAction;

    // Builds the dialog (closed) under a canvas element; OK is "item.ok".
    static ItemPanel* Create(engine::Transform& parent);

    void SetMessage(const std::string& tittle, const std::string& message, int number,
                    const engine::Sprite* icon, std::function<void()> okAction = {});
    void Open() override;
    void OnButtonOkTap();
    void RemapReferences(const engine::CloneMap& map) override;

  protected:
    nlohmann::ordered_json EventFields() const override;

  private:
    glm::vec3 restScale_{1};
};

}  // namespace game
