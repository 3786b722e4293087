/*
 * Joins the ads, hearts, reminders, rewards and review prompt to the events of progress, match and
 * session. WireGame is the entry: it subscribes the handlers and leaves MatchRewards and
 * CloseWebTabLink with the App as services. Handlers look up the ads and API managers when an
 * event fires, so these may be absent or created later. They hold the App by reference and must
 * not run after it is gone.
 */
#include "app/game_wiring.h"

#include <memory>

#include "account/lives_system.h"
#include "backend/api_constant.h"
#include "backend/api_manager.h"
#include "engine/core/app.h"
#include "match/game_manager.h"
#include "match/match_events.h"
#include "menus/review_controller.h"
#include "persistence/constants.h"
#include "persistence/progress_events.h"
#include "persistence/save_game_manager.h"
#include "rewards/match_rewards.h"
#include "services/ad_modules.h"
#include "services/ads_manager.h"
#include "services/notification_manager.h"
#include "session/session_notices.h"

namespace app {

namespace {

// Follows the game API client's close-web-tab notice while a match runs.
class CloseWebTabLink {
  public:
    CloseWebTabLink(engine::App& app, game::MatchEvents& events, game::MatchRewards& rewards)
        : events_(events) {
        started_ = events.matchStarted.Add([&app, &rewards, this](game::GameManager&) {
            // Drops any earlier subscription first: two starts without an end between them would
            // otherwise leave two handlers on the notice.
            Drop();
            if (auto* api = app.instances().Get<game::APIManager>()) {
                api_ = api;
                id_ = api->OnCloseWebTab.Add([&rewards] { rewards.OnCloseWebTab(); });
            }
        });
        ended_ = events.matchEnded.Add([this](game::GameManager&) { Drop(); });
    }
    // The start and end handlers capture this object, so they must be removed before it goes.
    ~CloseWebTabLink() {
        Drop();
        events_.matchStarted.Remove(started_);
        events_.matchEnded.Remove(ended_);
    }

  private:
    void Drop() {
        // The cast holds because api_ is only ever set from an APIManager. Clearing it afterwards
        // makes a repeated Drop do nothing.
        if (auto* api = static_cast<game::APIManager*>(api_.get())) api->OnCloseWebTab.Remove(id_);
        api_ = nullptr;
    }
    game::MatchEvents& events_;
    engine::Ref<engine::Component> api_;
    engine::EventId id_ = 0, started_ = 0, ended_ = 0;
};

// The progress the save manager loads, for the ads, the hearts and the reminders.
void WireProgress(engine::App& app) {
    game::ProgressEvents& progress = game::ProgressEvents::Of(app);
    progress.userInforApplied.Add([&app](const game::RequestUserInfor& infor, bool guest) {
        // A guest keeps the present delay, as does an account whose two values are both 0. With
        // time_show_ads 0 and tax_per_kill 5 the delay does become 0.
        if (!guest && (infor.GameConfig.time_show_ads > 0 || infor.GameConfig.tax_per_kill > 0))
            game::InterstitialAdModule::DelayShowInterstitial(app) =
                static_cast<float>(infor.GameConfig.time_show_ads);
        // Applies to guests too: ads stay active only below TIER_CASUAL.
        if (auto* ads = app.instances().Get<game::AdsManager>())
            ads->ActiveAds(infor.SupporterLevel < game::APIConstant::TIER_CASUAL);
    });
    progress.progressReady.Add([&app] {
        game::LivesSystem::Of(app).Init();
        game::ReminderClock clock = game::ReminderClock::System(app);
        // Asks the save manager on each call, so the reminders see a spin time that changed after
        // this point.
        clock.nextFreeSpinTicks = [&app] { return game::SaveGameManager::Of(app).NextFreeSpinTicks(); };
        game::NotificationManager::Create(app, std::move(clock));
    });
}

}  // namespace

void WireGame(engine::App& app) {
    // The MatchRewards service marks an App as wired; a second pass would add every handler again
    // and count each kill's tokens twice.
    if (app.Service<game::MatchRewards>()) return;
    WireProgress(app);
    game::MatchEvents& events = game::MatchEvents::Of(app);
    game::MatchRewards& rewards = *app.SetService(std::make_unique<game::MatchRewards>(app, events));
    app.SetService(std::make_unique<CloseWebTabLink>(app, events, rewards));
    // The review prompt counts the tokens earned by kills.
    events.kill.Add([&app](game::Player&) {
        // ReviewController::Instance takes no App, so the scope says which one is meant.
        engine::AppScope scope(app);
        game::ReviewController::Instance().AddTokens(game::Constants::KillReward());
    });
    // A match room joined in this run lets the review prompt open.
    game::SessionNotices::Of(app).joinedRoom.Add([&app] {
        engine::AppScope scope(app);
        game::ReviewController::Instance().StartGame();
    });
    // No banner during a match; the death panel's play again may show an interstitial.
    events.matchStarted.Add([&app](game::GameManager&) {
        if (auto* ads = app.instances().Get<game::AdsManager>()) ads->HideBanner();
    });
    events.respawnRequested.Add([&app] {
        if (auto* ads = app.instances().Get<game::AdsManager>()) ads->OnRequestShowInterstitial();
    });
}

}  // namespace app
