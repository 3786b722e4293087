#pragma once
// The daily fortune wheel: one free spin and one spin for a rewarded video every 24 hours of the
// game's network clock (refilled to one each, never added up). A spin draws the winning segment
// by weight first, then turns the disc to stop 5 to 39 degrees into it with a tick every few
// degrees, pulses the segment, grants its reward (a guest gets 100 tokens per heart) and shows
// it in the menu's reward dialog.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/tween/curve.h"
#include "wheel/wheel_item.h"

namespace engine {
class Animator;
class AudioSource;
class Button;
class Label;
class Transform;
struct Sprite;
}  // namespace engine

namespace game {

class FortuneWheel : public engine::Behaviour<FortuneWheel> {
  public:
    using RewardType = game::RewardType;
    using TimePoint = std::chrono::system_clock::time_point;
    using ItemDialog = std::function<void(const std::string& title, const std::string& message, int amount,
                                          int type, std::function<void()> okAction)>;
    using InformationDialog = std::function<void(const std::string& title, const std::string& message,
                                                 std::function<void()> okAction)>;

    static constexpr const char* TEXT_FREE_SPIN = "FREE SPIN";
    static constexpr int FREE_SPIN_PER_DAY = 1;
    static constexpr int FREE_WATCH_ADS_PER_DAY = 1;
    static constexpr float kSegmentDegrees = 45;

    bool IsSpining = false;
    engine::Event<> onRotationComplete;    // 0.2 s after the disc stops
    engine::Animator* lanterns = nullptr;  // states "Idle" and "Win", may be absent
    engine::Transform* rotationRoot = nullptr;
    std::vector<WheelItem> items;
    float minAngle = 360, maxAngle = 1080;
    float rotationSpeed = 50;
    float appearDelay = 0.25f;
    float itemShowDelay = 0.1f;
    float itemScaleAmount = 1.1f;
    float itemScaleDuration = 0.25f;
    engine::Curve spinCurve = engine::Curve::Linear(0, 0, 1, 1);
    engine::AudioSource* rotationSource = nullptr;
    engine::AudioSource* winningSource = nullptr;
    float angleToProduceSound = 5;
    engine::Button* spinBtn = nullptr;
    engine::Label* textButton = nullptr;
    engine::Button* watchAdstn = nullptr;
    engine::Label* textWatchAdsButton = nullptr;
    bool isRefreshData = true;
    int totalPercent = 0;
    TimePoint timeRefresh{};
    // The menu's dialogs and reward icons (scene wiring); without a dialog the OK runs at once.
    ItemDialog showItemPanel;
    InformationDialog showInformationPanel;
    std::function<const engine::Sprite*(RewardType)> rewardSprite;

    // Counters of the saved progress; each write asks for a save.
    int FreeSpin() const;
    void SetFreeSpin(int value);
    int WatchAdsSpin() const;
    void SetWatchAdsSpin(int value);

    void ActiveSpine(bool isActive);
    void Init();
    void InitData();
    void RefreshFreeSpin();
    void RefreshUI();
    void RefreshData();
    void Spin();
    void WatchAdsToSpin();
    int RandomItem();
    WheelItem* GetWheelItem(int index);
    engine::Routine Appear();
    engine::Routine SpinWheel();

    void Update() override;

    // The saved refill moment: 100 ns ticks since 0001-01-01 00:00 UTC.
    static std::int64_t ToTicks(TimePoint time);
    static TimePoint FromTicks(std::int64_t ticks);
    // "hh:mm:ss" of the hours, minutes and seconds components of a remaining time.
    static std::string Countdown(std::chrono::system_clock::duration left);
    // "You got {0} HEART" and the like, with "S" when the number is 2 or more.
    static std::string RewardMessage(RewardType type, int shown, bool isGuest);
    // The segment under the pointer when the disc is turned by `degrees`.
    static int SegmentAt(float degrees);

    // What the last spin did (for tests and tools).
    float targetAngle() const { return targetAngle_; }
    float angle() const { return angle_; }
    int winner() const { return winner_; }
    int ticks() const { return ticks_; }
    bool active() const { return active_; }

  private:
    void Refill(TimePoint now);
    void Grant(const WheelItem& item, bool isGuest);

    engine::RoutineHandle spinRoutine_, appearRoutine_;
    bool active_ = false;
    float targetAngle_ = 0, angle_ = 0;
    int winner_ = -1, ticks_ = 0;
};

}  // namespace game
