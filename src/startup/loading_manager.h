#pragma once
// The start-up sequence of scene 0: decides who the player is (a stored sign-in or a guest),
// takes the network time for a signed-in start, loads account and progress, starts the heart
// service and tracking, then waits for a tap to load the main menu. A signed-in start that has
// waited 15 s for the network or the server offers to play on as a guest meanwhile, without
// signing out.

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"

namespace game {

class APIManager;
class LivesSystem;
class UILoading;
struct RequestUserInfor;

class LoadingManager : public engine::Component {
  public:
    static constexpr float kLoadDelaySeconds = 2.0f;
    static constexpr float kOfflineOfferSeconds = 15.0f;
    static constexpr float kNetworkRetrySeconds = 0.5f;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Loading();
    void OnGuestTap();
    void LoadingGuest();
    void LoadGameData();
    void TapToStartOnClick();
    // The offer's button: go on as a guest for this run, the stored sign-in kept.
    void OnPlayOfflineTap();

    // The host whose "date" header gives the network time (setting "net_time.url").
    std::string NetworkTimeUrl() const;

    LivesSystem* livesSystem = nullptr;
    APIManager* apiManager = nullptr;
    UILoading* _uiLoading = nullptr;
    int countLoginFailed = 0;

  private:
    engine::Routine NetworkTime(std::function<void()> onComplete);
    engine::Routine LoadAfterDelay(int run);
    engine::Routine AfterUserInfor(int run);
    engine::Routine OfferOfflineAfter(int run);
    engine::Routine LoadMainMenu();
    void OnRequestUserInforSuccess(const RequestUserInfor& infor);
    void OnRequestUserInforFailed(const std::string& msg);

    engine::EventId authSub_ = 0, inforOkSub_ = 0, inforFailSub_ = 0;
    engine::RoutineHandle networkTime_, offer_;
    int run_ = 0;           // the sequence's run; routines of an earlier run do nothing
    bool loaded_ = false;   // account and progress arrived in this run
    bool loading_ = false;  // a load was asked for in this run
};

}  // namespace game
