#pragma once
// The one service through which hearts are added and removed. The balance lives in the player's
// account values (so every change is saved and reported); every change and every
// synchronisation is announced with the balance. It also carries a heart countdown that nothing
// starts, so hearts do not come back with time. One per App, kept for the whole run.

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/core/app.h"
#include "engine/core/event.h"

namespace game {

class LivesSystem {
  public:
    using UpdateCallback = std::function<void(std::chrono::duration<double>, std::int32_t)>;
    using FinishCallback = std::function<void(std::int32_t)>;
    using Subscription = std::pair<engine::EventId, engine::EventId>;

    explicit LivesSystem(engine::App& app);
    ~LivesSystem();
    // The service of the App running now (created on first use).
    static LivesSystem& Instance();
    static LivesSystem& Of(engine::App& app);

    engine::Event<std::chrono::duration<double>, std::int32_t> onCountdownUpdated;
    engine::Event<std::int32_t> onCountdownFinished;  // the balance after every change

    // Called once account and progress are loaded: synchronises the displays.
    void Init();
    void SyncTime();
    bool isInit() const { return isInit_; }

    std::int32_t Lives() const;
    // Adds without an upper limit.
    void AddLife(std::int32_t amount);
    // One heart less, never below 0.
    void RemoveLife();

    Subscription Subscribe(UpdateCallback updateCallback, FinishCallback finishCallback);
    void Unsubscribe(Subscription subscription);

    // The countdown: the next heart after `seconds`; the per-frame step counts it down.
    void StartCountdown(double seconds);
    void SetTimeToNextLife(double seconds);
    void StopCountdown();
    void OnUpdate(float deltaTime);
    bool runningCountdown = false;

  private:
    engine::App& app_;
    bool isInit_ = false;
    engine::EventId pauseSubscription_ = 0;
    std::chrono::system_clock::time_point nextLifeTime{};
    float accTime = 0;
};

}  // namespace game
