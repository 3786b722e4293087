#pragma once
// One power-up button of the match HUD: key label, owned amount, a grey overlay when none is
// left (the button stays tappable) and a tint that shows whether the last use was accepted.

#include <functional>
#include <string>

#include "engine/core/app.h"
#include "match/match_types.h"

namespace engine {
class Button;
class Image;
class Label;
}  // namespace engine

namespace game {

class SkillButtonUI : public engine::Behaviour<SkillButtonUI> {
  public:
    PowerUpType powerUpType = PowerUpType::SHIELD;
    engine::Button* button = nullptr;
    engine::Image* touchImage = nullptr;
    engine::Label* keyTxt = nullptr;
    engine::Label* amountTxt = nullptr;
    engine::Image* disableImage = nullptr;
    std::function<void(PowerUpType)> _onClick;

    static constexpr engine::Color kAccepted{1, 1, 1, 1};
    static constexpr engine::Color kRefused{1, 0.25f, 0.25f, 1};

    // Builds a button with its labels and overlay under a HUD element.
    static SkillButtonUI* Create(engine::Transform& parent, const std::string& name, PowerUpType type,
                                 const std::string& sprite);

    void InitData(const std::string& key, int amount, bool isEnable,
                  std::function<void(PowerUpType)> onClick);
    void PlayButton(bool active);
    void UpdateAmount(int amount);
    void Enable();
    void Disable();
    void OnClick();
    bool IsEnabled() const;

    void Awake() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    engine::EventId clickId_ = 0;
};

}  // namespace game
