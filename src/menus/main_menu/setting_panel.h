#pragma once
// The settings panel, from the main menu and from a match: music and sound volumes, the match
// camera's height and distance, the network-information switch, the game version, signing in or
// out and the rating link. Every change is stored at once and applied to a running match.

#include <array>

#include "menus/base_panel.h"

namespace engine {
class App;
class Button;
class GameObject;
class Image;
class Label;
class Slider;
class Transform;
}  // namespace engine

namespace game {

// Opens the game's page in the store (link and id are settings).
void OpenStorePage(engine::App& app);

class SettingPanel : public engine::Behaviour<SettingPanel, BasePanel> {
  public:
    static constexpr float KNOB_X = 43.1f;

    engine::Ref<engine::GameObject> popup;
    engine::Slider *musicSlider = nullptr, *soundSlider = nullptr, *cameraHeight = nullptr,
                   *cameraDistance = nullptr;
    engine::Image *musicIcon = nullptr, *soundIcon = nullptr;
    engine::Label* versionTxt = nullptr;
    engine::Image *networkDisplayToggleBG = nullptr, *networkDisplayToggleCircle = nullptr;
    engine::Image *remindersToggleBG = nullptr, *remindersToggleCircle = nullptr;
    engine::Label* signInTxt = nullptr;
    engine::Image* signInBtnImage = nullptr;
    engine::GameObject* reviewBtn = nullptr;

    // Builds the panel (closed) under a canvas element; `overlay` draws it above a match's HUD.
    static SettingPanel* Create(engine::Transform& parent, bool overlay);

    void Open() override;
    void OnMusicChanged(float value);
    void OnSoundChanged(float value);
    void OnCameraHeightChanged(float value);
    void OnCameraDistanceChanged(float value);
    void OnNextWorkDisplayToggle();
    void OnSignInTap();
    void OnRateTap();
    void SetNetworkToggleState(bool isActive);
    // Reminders on or off ("KEY_NOTIFICATION_SETTING"); off cancels the scheduled ones.
    void OnRemindersToggle();
    bool RemindersOn() const;
    void SetSignInBtn(bool isGuest);

  private:
    glm::vec3 restScale_{1};
};

}  // namespace game
