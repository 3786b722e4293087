/*
 * Keeps the score of a match for the local player by listening to match events and the App's pause
 * event. The constructor subscribes the handlers, and matchStarted supplies the GameManager that
 * the heart rules work on. CacheHeart on that manager is the shared state: 1 means the current
 * life is paid for, 0 means a heart is still owed. Death, respawn and pause each read or change
 * it, so a change to one affects the others.
 */
#include "rewards/match_rewards.h"

#include <fmt/format.h>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/core/app.h"
#include "match/game_manager.h"
#include "match/match_events.h"
#include "match/player.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/tracking_manager.h"
#include "session/net_access.h"

namespace game {

MatchRewards::MatchRewards(engine::App& app, MatchEvents& events) : app_(app), events_(events) {
    started_ = events_.matchStarted.Add([this](GameManager& gm) { match_ = &gm; });
    ended_ = events_.matchEnded.Add([this](GameManager& gm) {
        // Only the match held here is cleared, so a late end of an earlier match leaves a newer
        // one in place.
        if (match_.get() == &gm) match_ = nullptr;
    });
    kill_ = events_.kill.Add([this](Player& killer) { OnKill(killer); });
    death_ = events_.localDeath.Add([this](Player& victim) { OnLocalDeath(victim); });
    respawn_ = events_.respawn.Add([this](Player&, bool mine) {
        if (mine) OnLocalRespawn();
    });
    pause_ = app_.lifecycle().onPause.Add([this](bool paused) { OnApplicationPause(paused); });
}

// The handlers capture this, so each one must be removed before the object goes.
MatchRewards::~MatchRewards() {
    events_.matchStarted.Remove(started_);
    events_.matchEnded.Remove(ended_);
    events_.kill.Remove(kill_);
    events_.localDeath.Remove(death_);
    events_.respawn.Remove(respawn_);
    app_.lifecycle().onPause.Remove(pause_);
}

GameData& MatchRewards::data() const {
    return GameData::Of(app_);
}

LivesSystem& MatchRewards::lives() const {
    return LivesSystem::Of(app_);
}

void MatchRewards::OnKill(Player&) {
    GameData& data = this->data();
    data.SetTokenMemo("Token from play");
    data.KillInGame += 1;
    // Read once, so the match count and the balance grow by the same amount.
    int32_t reward = Constants::KillReward();
    data.TokenInGame += reward;
    data.SetToken(data.Token() + reward);
    data.SetTotalKill(data.TotalKill() + 1);
}

void MatchRewards::OnLocalDeath(Player&) {
    data().SetTotalDeath(data().TotalDeath() + 1);
    GameManager* gm = match_.get();
    // Total deaths count in every mode; the rest needs a running INFINITY_WAR match.
    if (!gm || gm->gameMode != GameMode::INFINITY_WAR) return;
    if (!LoginService::IsGuestUser()) {
        if (lives().Lives() > 0)
            lives().RemoveLife();
        else
            gm->CacheHeart -= 1;
    }
    data().DeathInGame += 1;
    TrackingManager::Of(app_).TrackEvent(TrackingEventID::USE_HEART, {data().DeathInGame, 1});
    data().SetTokenMemo("Token from play");
    // Read after the charge above, so spending the last heart already leads to the token panel.
    if (lives().Lives() <= 0)
        gm->DisplayDontHaveEnoughToken();
    else
        gm->DisplayGameOverPanel();
}

void MatchRewards::OnLocalRespawn() {
    GameManager* gm = match_.get();
    if (gm && gm->CacheHeart <= 0) {
        gm->CacheHeart = 1;
        lives().RemoveLife();
    }
}

void MatchRewards::OnApplicationPause(bool paused) {
    GameManager* gm = match_.get();
    Player* mine = gm ? gm->localPlayer.get() : nullptr;
    if (!mine || mine->isDeath || LoginService::IsGuestUser()) return;
    net::Client* c = CurrentClient();
    // No client, no room or a single player in the room all count as alone.
    const bool alone = !c || !c->CurrentRoom() || c->CurrentRoom()->players.size() <= 1;
    if (paused) {
        if (!alone) {
            gm->CacheHeart = 1;
        } else if (gm->CacheHeart == 1) {
            // Alone, the heart is handed back and marked as owed; coming back takes it again. With
            // 3 hearts: 4 while paused, 3 after.
            gm->CacheHeart = 0;
            lives().AddLife(1);
        }
    } else if (gm->CacheHeart == 0) {
        lives().RemoveLife();
        gm->CacheHeart = 1;
    }
    SaveGameManager::Of(app_).ForceSaveGame();
}

void MatchRewards::OnCloseWebTab() {
    GameManager* gm = match_.get();
    Player* mine = gm ? gm->localPlayer.get() : nullptr;
    if (!mine || mine->isDeath || LoginService::IsGuestUser()) return;
    app_.log().Info(fmt::format("On Close Web Tab : {}-{}", mine->isDeath, lives().Lives()));
    net::Client* c = CurrentClient();
    const std::size_t players = c && c->CurrentRoom() ? c->CurrentRoom()->players.size() : 0;
    // With other players present, a heart is taken if there was a death; alone without a death,
    // one is returned. The other two combinations change nothing.
    if (data().DeathInGame > 0 && players > 1)
        lives().RemoveLife();
    else if (data().DeathInGame == 0 && players <= 1)
        lives().AddLife(1);
    app_.log().Info(fmt::format("AFTER On Close Web Tab : {}-{}", mine->isDeath, lives().Lives()));
    gm->LeaveMatch(false);
}

}  // namespace game
