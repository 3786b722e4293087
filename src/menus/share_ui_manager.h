// The UI service that survives scene loads: one sliding toast, the full-screen loading overlay
// and the update pop-up. It keeps their state; the screen draws it.
#pragma once

#include "engine/core/component.h"
#include "engine/core/routine.h"

#include <string>

namespace game {

class ShareUIManager : public engine::Component {
  public:
    static ShareUIManager* Instance();

    void Awake() override;
    void OnDestroy() override;

    // Shows `info` for `time` seconds of real time; a new toast replaces the current one at once.
    void ShowToast(const std::string& info, float time);
    void ActiveLoadingPanel(bool isActive, const std::string& msg);
    void ChangeLoadingText(const std::string& msg) { loadingText_ = msg; }
    void OpenUpdatePopup() { updatePopupOpen_ = true; }

    bool toastVisible() const { return toastVisible_; }
    const std::string& toastText() const { return toastText_; }
    bool loadingActive() const { return loadingActive_; }
    const std::string& loadingText() const { return loadingText_; }
    bool updatePopupOpen() const { return updatePopupOpen_; }

  private:
    engine::Routine HideToastAfter(float seconds);

    engine::RoutineHandle toastTimer_;
    bool toastVisible_ = false;
    std::string toastText_;
    bool loadingActive_ = false;
    std::string loadingText_;
    bool updatePopupOpen_ = false;
};

}  // namespace game
