#pragma once
// The main menu's profile pieces: the user bar, the animated token counter, the level bar and
// one line of career statistics.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/component.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Label;
class Slider;
class Transform;
}  // namespace engine

namespace game {

class UserInformationBar : public engine::Behaviour<UserInformationBar> {
  public:
    engine::GameObject* normalIcon = nullptr;
    engine::GameObject* carrowenSupporterIcon = nullptr;
    engine::GameObject* noAds = nullptr;
    engine::GameObject* carrowenTitle = nullptr;
    engine::Image* premiumBar = nullptr;
    engine::Image* iconAvartar = nullptr;
    engine::Label* userNameTxt = nullptr;
    engine::GameObject* signinBtn = nullptr;

    // Builds the bar at the top left of `parent`; tapping it opens the profile.
    static UserInformationBar* Create(engine::Transform& parent);
    void Start() override;
    // Fills the bar from the player's name, kind and supporter level.
    void Refresh();
    void OnSignInBtn();
};

class TokenBar : public engine::Behaviour<TokenBar> {
  public:
    static constexpr float SMOOTH_TIME = 0.35f;
    bool IsDelayShowCoin = false;
    engine::Label* tokenTxt = nullptr;

    void Start() override;
    void Update() override;
    void UpdateTokenText(int amount, bool isPlayAnim);
    float displayed() const { return _fToken; }

    // One step of the critically damped smoothing toward target (no speed limit).
    static float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt);

  private:
    float _velocity = 0;
    float _fToken = 0;
};

class ExpBarUI : public engine::Behaviour<ExpBarUI> {
  public:
    engine::Label* levelTxt = nullptr;
    engine::Label* expTxt = nullptr;
    engine::Label* nameTxt = nullptr;
    engine::Slider* barSlider = nullptr;

    static ExpBarUI* Create(engine::Transform& parent, const std::string& element, glm::vec2 at);
    void OnEnable() override { InitData(); }
    void InitData();
    void SetSlider(float value);
};

class PlayerStatUI : public engine::Behaviour<PlayerStatUI> {
  public:
    engine::Image* iconImage = nullptr;
    engine::Label* titleTxt = nullptr;
    engine::Label* valueTxt = nullptr;

    static PlayerStatUI* Create(engine::Transform& parent, const std::string& title,
                                const std::string& element, glm::vec2 at);
    void SetValue(const std::string& value);
};

}  // namespace game
