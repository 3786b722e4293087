/*
 * Keeps the player's hearts in GameData and announces the balance through events, so displays
 * follow the events and need no copy of their own. Adding, removing and synchronising all end by
 * raising onCountdownFinished with the balance. Coming back from a pause synchronises too, once
 * Init has run. The countdown part works out the time of the next heart, stores it in the save
 * and, while running, reports the remaining time about once a second.
 */
#include "account/lives_system.h"

#include <algorithm>

#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"

namespace game {

// The callback holds this, so the destructor has to remove it from the App's lifecycle.
LivesSystem::LivesSystem(engine::App& app) : app_(app) {
    pauseSubscription_ = app_.lifecycle().onPause.Add([this](bool paused) {
        if (!paused && isInit_) SyncTime();
    });
}

LivesSystem::~LivesSystem() {
    app_.lifecycle().onPause.Remove(pauseSubscription_);
}

LivesSystem& LivesSystem::Instance() {
    return Of(*engine::App::Current());
}

LivesSystem& LivesSystem::Of(engine::App& app) {
    if (auto* s = app.Service<LivesSystem>()) return *s;
    return *app.SetService(std::make_unique<LivesSystem>(app));
}

void LivesSystem::Init() {
    isInit_ = true;
    SyncTime();
}

// Changes nothing; it announces the current balance again so that displays can catch up.
void LivesSystem::SyncTime() {
    onCountdownFinished.Raise(GameData::Of(app_).Heart());
}

std::int32_t LivesSystem::Lives() const {
    return GameData::Of(app_).Heart();
}

void LivesSystem::AddLife(std::int32_t amount) {
    GameData& data = GameData::Of(app_);
    data.SetHeart(data.Heart() + amount);
    // Reads the balance back after storing it, so listeners hear the value GameData holds.
    onCountdownFinished.Raise(data.Heart());
}

void LivesSystem::RemoveLife() {
    GameData& data = GameData::Of(app_);
    data.SetHeart(std::max(0, data.Heart() - 1));
    onCountdownFinished.Raise(data.Heart());
}

LivesSystem::Subscription LivesSystem::Subscribe(UpdateCallback updateCallback,
                                                 FinishCallback finishCallback) {
    // The pair's order matters: Unsubscribe takes first for the update event and second for the
    // finish event.
    return {onCountdownUpdated.Add(std::move(updateCallback)),
            onCountdownFinished.Add(std::move(finishCallback))};
}

void LivesSystem::Unsubscribe(Subscription subscription) {
    onCountdownUpdated.Remove(subscription.first);
    onCountdownFinished.Remove(subscription.second);
}

void LivesSystem::StartCountdown(double seconds) {
    SetTimeToNextLife(seconds);
    onCountdownUpdated.Raise(nextLifeTime - GameData::Of(app_).UTCNow(), Lives());
}

void LivesSystem::SetTimeToNextLife(double seconds) {
    nextLifeTime =
        GameData::Of(app_).UTCNow() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                          std::chrono::duration<double>(seconds));
    // Ticks: 100 ns since 0001-01-01.
    constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
    // Nanoseconds divided by 100 give ticks: one second after the Unix epoch adds 10,000,000 to
    // the constant.
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(nextLifeTime.time_since_epoch());
    SaveGameManager& saves = SaveGameManager::Of(app_);
    saves.SavedPack().SaveData.SetNextLifeTime(kUnixEpochTicks + sinceEpoch.count() / 100);
    saves.OnRequestSaveGame();
}

void LivesSystem::StopCountdown() {
    runningCountdown = false;
    onCountdownFinished.Raise(Lives());
}

void LivesSystem::OnUpdate(float deltaTime) {
    if (!runningCountdown) return;
    accTime += deltaTime;
    if (accTime < 1) return;
    // Starts again from zero, so time beyond the full second is not carried over.
    accTime = 0;
    const auto remaining = nextLifeTime - GameData::Of(app_).UTCNow();
    onCountdownUpdated.Raise(remaining, Lives());
    // The cast drops the fraction, so 0.4 s left counts as 0 and ends the countdown.
    if (std::chrono::duration_cast<std::chrono::seconds>(remaining).count() <= 0) {
        // Stopping comes first, so listeners hear the old balance and then the new one, for
        // example 3 and then 4.
        StopCountdown();
        AddLife(1);
    }
}

}  // namespace game
