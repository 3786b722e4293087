#pragma once
// The start-up screen's view: the guest and sign-in choice, the version label, the spinner, the
// progress bar with its percentage, tap to start, the information pop-up, and the offer to play
// on as a guest when a signed-in start waits too long.

#include <functional>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Button;
class GameObject;
class Label;
class Slider;
}  // namespace engine

namespace game {

class LoadingPanel;

class UILoading : public engine::Component {
  public:
    void Awake() override { Build(); }
    // Builds the screen's elements once.
    void Build();

    void ActiveLoginBtn(bool isActive);
    void SetVersion(const std::string& version);
    void OnLoadingDataComplete(bool isComplete);
    void OnStartLoading();
    void OnUpdateLoadingProgress(float value);
    void ShowInformationPanel(const std::string& title, const std::string& msg,
                              std::function<void()> okAction);
    // Opens the shared sign-in pop-up.
    void OnSignInTap();
    void ShowPlayOfflineOffer(bool show);

    engine::Button* guestBtn = nullptr;
    engine::Button* loginBtn = nullptr;
    engine::Label* versionTxt = nullptr;
    engine::Button* touchToStartBtn = nullptr;
    engine::GameObject* loadingRotate = nullptr;
    engine::Slider* loadingSlider = nullptr;
    engine::Label* loadingPercentTxt = nullptr;
    engine::GameObject* _informationPanel = nullptr;
    engine::Label* informationTitle = nullptr;
    engine::Label* informationMessage = nullptr;
    engine::Button* informationOk = nullptr;
    engine::Button* playOfflineBtn = nullptr;
    LoadingPanel* loadingPanel = nullptr;

  private:
    std::function<void()> okAction_;
    bool built_ = false;
};

}  // namespace game
