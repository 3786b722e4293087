#pragma once
// The UI service that survives scene loads: one toast that slides in from the top and back,
// the full-screen loading overlay with its text, the token icons of guests and signed-in
// players, and the sign-in and update pop-ups that other screens provide.

#include <string>

#include "engine/core/component.h"
#include "engine/tween/tweens.h"

namespace engine {
class GameObject;
class Label;
class RectTransform;
class Transform;
struct Sprite;
}  // namespace engine

namespace game {

class BasePanel;

class ShareUIManager : public engine::Component {
  public:
    static constexpr float TOAST_HIDDEN_Y = 100;
    static constexpr float TOAST_IN_SECONDS = 0.2f;
    static constexpr float TOAST_OUT_SECONDS = 0.25f;
    static constexpr int kSortingOrder = 50;  // above the scene's screens, below dialogs

    // The pop-ups that the sign-in and meta-game screens provide; each is opened as it is.
    BasePanel* loginPanel = nullptr;
    BasePanel* updatePopup = nullptr;
    engine::GameObject* loadingPanel = nullptr;
    engine::Label* loadingLabel = nullptr;
    engine::Label* textToast = nullptr;
    engine::RectTransform* toast = nullptr;  // moved along its anchored Y: 0 shown, 100 hidden
    const engine::Sprite* coinSprites[2] = {nullptr, nullptr};  // [0] signed in, [1] guest

    static ShareUIManager* Instance();
    // An object with the service and its screen, kept across scene loads (the first one made).
    static ShareUIManager* Create(engine::App& app);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Shows `info` for `time` seconds of real time; a new toast replaces the current one at once.
    void ShowToast(const std::string& info, float time);
    void ActiveLoadingPanel(bool isActive, const std::string& msg);
    void ChangeLoadingText(const std::string& msg);
    // Opens the sign-in pop-up (LoginPanel::Install puts it on this canvas).
    void OpenLoginPopup();
    void OpenUpdatePopup();
    const engine::Sprite* GetCointSprite(bool isGuest) const { return coinSprites[isGuest ? 1 : 0]; }

    // The toast is in or on its way in (its timer has not run out).
    bool toastVisible() const { return toastTimer_.IsActive(); }
    const std::string& toastText() const { return toastText_; }
    bool loadingActive() const { return loadingActive_; }
    const std::string& loadingText() const { return loadingText_; }
    bool updatePopupOpen() const;
    // The service's own canvas, where the shared pop-ups are placed.
    engine::Transform* canvas() const { return canvas_; }

  private:
    void Build();

    engine::Transform* canvas_ = nullptr;
    engine::TweenHandle toastTimer_;
    std::string toastText_;
    bool loadingActive_ = false;
    std::string loadingText_;
    bool updatePopupRequested_ = false;
};

}  // namespace game
