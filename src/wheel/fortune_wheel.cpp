/*
 * Runs the daily wheel from two saved spin counters, a saved refill time and a coroutine for each
 * spin. ActiveSpine(true) brings the counters up to date, rolls new rewards when isRefreshData is
 * set and starts the appear animation; Update then keeps the buttons and countdown current. Spin
 * pays from the free counter at once, WatchAdsToSpin from the video counter when the video
 * succeeds, and both start SpinWheel. That draws the winner, turns the disc, grants the reward and
 * opens the dialog, whose OK ends the spin and asks for new rewards.
 */
#include "wheel/fortune_wheel.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "backend/api_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/tween/tweens.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "menus/share_ui_manager.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/notification_manager.h"
#include "services/tracking_manager.h"

namespace game {
using namespace engine;

namespace {

// Ticks between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;

const char* KindName(RewardType type) {
    switch (type) {
        case RewardType::HEART:
            return "HEART";
        case RewardType::GREEN_AMMO:
            return "GREEN_AMMO";
        case RewardType::RED_AMMO:
            return "RED_AMMO";
        case RewardType::SHIELD:
            return "SHIELD";
        default:
            return "NONE";
    }
}

}  // namespace

// One second after the Unix epoch is kUnixEpochTicks + 10,000,000; anything finer than a tick is
// cut off.
std::int64_t FortuneWheel::ToTicks(TimePoint time) {
    return std::chrono::duration_cast<Ticks>(time.time_since_epoch()).count() + kUnixEpochTicks;
}

// The offset comes off while the value is still in ticks, because some two thousand years don't
// fit a 64-bit count of nanoseconds, which system_clock uses on some platforms.
FortuneWheel::TimePoint FortuneWheel::FromTicks(std::int64_t ticks) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Ticks(ticks - kUnixEpochTicks)));
}

// Whole days and fractions of a second drop out: 3,725 seconds read 01:02:05, and 90,061 seconds,
// a day more than 01:01:01, read 01:01:01.
std::string FortuneWheel::Countdown(std::chrono::system_clock::duration left) {
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(left).count();
    return fmt::format("{:02}:{:02}:{:02}", (s / 3600) % 24, (s / 60) % 60, s % 60);
}

// A guest's heart is worded as a coin, in step with Grant, which pays a guest in tokens. The
// plural follows the shown amount, not the raw one.
std::string FortuneWheel::RewardMessage(RewardType type, int shown, bool isGuest) {
    std::string word;
    switch (type) {
        case RewardType::HEART:
            word = isGuest ? "COIN" : "HEART";
            break;
        case RewardType::GREEN_AMMO:
            word = "GREEN AMMO";
            break;
        case RewardType::RED_AMMO:
            word = "RED AMMO";
            break;
        case RewardType::SHIELD:
            word = "SHIELD";
            break;
        default:
            break;
    }
    return fmt::format("You got {} {}", shown, word) + (shown >= 2 ? "S" : "");
}

// Folds the angle into one turn, then cuts it into slices: 725 becomes 5, segment 0, and -10
// becomes 350, segment 7.
int FortuneWheel::SegmentAt(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    if (a < 0) a += 360;
    // The % 8 catches a tiny negative angle that rounds to exactly 360 once 360 is added, which
    // would give index 8.
    return static_cast<int>(a / kSegmentDegrees) % 8;
}

int FortuneWheel::FreeSpin() const {
    return SaveGameManager::Of(app()).SavedPack().SaveData.FreeSpinRemain();
}

void FortuneWheel::SetFreeSpin(int value) {
    SaveGameManager& save = SaveGameManager::Of(app());
    save.SavedPack().SaveData.SetFreeSpinRemain(value);
    save.OnRequestSaveGame();
}

int FortuneWheel::WatchAdsSpin() const {
    return SaveGameManager::Of(app()).SavedPack().SaveData.FreeWatchAdsSpinRemain();
}

void FortuneWheel::SetWatchAdsSpin(int value) {
    SaveGameManager& save = SaveGameManager::Of(app());
    save.SavedPack().SaveData.SetFreeWatchAdsSpinRemain(value);
    save.OnRequestSaveGame();
}

// Init runs before the event, so the counters, texts and refill time it reports are already up to
// date. Switching off stops the routines and empties both handles.
void FortuneWheel::ActiveSpine(bool isActive) {
    active_ = isActive;
    if (isActive) {
        Init();
        app().events().Emit("spin_wheel_shown",
                            {{"free", FreeSpin()},
                             {"video", WatchAdsSpin()},
                             {"free_text", textButton ? textButton->text() : ""},
                             {"video_text", textWatchAdsButton ? textWatchAdsButton->text() : ""},
                             {"next_ticks", ToTicks(timeRefresh)}});
    } else {
        StopAllRoutines();
        spinRoutine_ = {};
        appearRoutine_ = {};
    }
}

void FortuneWheel::Init() {
    InitData();
    // Rewards are rolled only while the flag is set, at first and after a finished spin, so
    // closing and reopening the wheel doesn't reroll them.
    if (isRefreshData) RefreshData();
    // Ends an appear animation left from an earlier Init, so that two of them don't scale the same
    // icons.
    StopAllRoutines();
    spinRoutine_ = {};
    appearRoutine_ = StartRoutine(Appear());
}

// Heart segments depend on the login, so their icon and amount are set again on each Init, even
// when the rewards aren't rolled anew. A guest gets the coin sprite if ShareUIManager exists;
// otherwise rewardSprite supplies the heart.
void FortuneWheel::InitData() {
    RefreshFreeSpin();
    RefreshUI();
    const bool guest = LoginService::IsGuestUser();
    for (WheelItem& item : items) {
        if (item.rewardType != RewardType::HEART) continue;
        if (item.image) {
            ShareUIManager* ui = ShareUIManager::Instance();
            if (guest && ui)
                item.image->sprite = ui->GetCointSprite(true);
            else if (rewardSprite)
                item.image->sprite = rewardSprite(RewardType::HEART);
        }
        if (item.text)
            item.text->SetText(
                std::to_string(WheelItem::ShownAmount(item.rewardType, item.rewardAmount, guest)));
    }
}

void FortuneWheel::Refill(TimePoint now) {
    // The next refill counts from now, not from the old due time, so several days away bring one
    // refill, not several.
    timeRefresh = now + std::chrono::hours(24);
    SaveGameManager& save = SaveGameManager::Of(app());
    save.SavedPack().SaveData.SetNextFreeSpin(ToTicks(timeRefresh));
    save.OnRequestSaveGame();
    SetFreeSpin(FREE_SPIN_PER_DAY);
    SetWatchAdsSpin(FREE_WATCH_ADS_PER_DAY);
    app().events().Emit("spin_refilled", {{"next_ticks", ToTicks(timeRefresh)}});
}

void FortuneWheel::RefreshFreeSpin() {
    const TimePoint now = GameData::Of(app()).UTCNow();
    SaveGameManager& save = SaveGameManager::Of(app());
    PlayerSaveData& data = save.SavedPack().SaveData;
    // A saved 0 means that no refill time was ever set. Storing the current time leaves nothing to
    // wait for, so the check below refills at once and a new player gets the first spins.
    if (data.NextFreeSpin() == 0) {
        data.SetNextFreeSpin(ToTicks(now));
        save.OnRequestSaveGame();
    }
    timeRefresh = FromTicks(data.NextFreeSpin());
    if (timeRefresh - now <= TimePoint::duration::zero()) Refill(now);
}

// Each button follows its own counter, while both share one countdown, since Refill renews the two
// counters together. Update calls this every frame while the wheel is active.
void FortuneWheel::RefreshUI() {
    const int free = FreeSpin(), video = WatchAdsSpin();
    if (free > 0 && spinBtn) {
        spinBtn->interactable = true;
        if (textButton) textButton->SetText(TEXT_FREE_SPIN);
    }
    if (video > 0 && watchAdstn) {
        watchAdstn->interactable = true;
        if (textWatchAdsButton) textWatchAdsButton->SetText(TEXT_FREE_SPIN);
    }
    // With both spins left there is no countdown to show, so the clock isn't read.
    if (free != 0 && video != 0) return;
    const TimePoint now = GameData::Of(app()).UTCNow();
    const auto left = timeRefresh - now;
    if (left <= TimePoint::duration::zero()) {
        // Refill sets both counters to 1, so the nested call returns at the check above and the
        // recursion goes one level deep.
        Refill(now);
        RefreshUI();
        return;
    }
    const std::string text = Countdown(left);
    if (free <= 0 && spinBtn) {
        spinBtn->interactable = false;
        if (textButton) textButton->SetText(text);
    }
    if (video <= 0 && watchAdstn) {
        watchAdstn->interactable = false;
        if (textWatchAdsButton) textWatchAdsButton->SetText(text);
    }
}

void FortuneWheel::RefreshData() {
    isRefreshData = false;
    const bool guest = LoginService::IsGuestUser();
    // The sum is rebuilt from zero because RandomItem draws against it; it must match the items'
    // current weights, so a change to a weight needs a new sum.
    totalPercent = 0;
    for (WheelItem& item : items) {
        item.Refresh(app().random(), guest);
        totalPercent += item.percent;
    }
}

void FortuneWheel::Update() {
    if (active_) RefreshUI();
}

void FortuneWheel::Spin() {
    if (FreeSpin() <= 0) return;
    // The spin is paid for and a save requested before the disc turns, so leaving during the
    // animation doesn't give it back.
    SetFreeSpin(FreeSpin() - 1);
    StopRoutine(spinRoutine_);
    spinRoutine_ = StartRoutine(SpinWheel());
}

void FortuneWheel::WatchAdsToSpin() {
    if (WatchAdsSpin() == 0) return;
    TrackingManager::Instance().TrackEvent(TrackingEventID::WATCH_ADS, {0, 1, ActionLocation::AT_HOME, 0});
    APIManager* api = APIManager::Instance();
    // One handler serves both a missing APIManager and a failed video; neither touches the
    // counter, so the spin stays available.
    auto failed = [this] {
        if (showInformationPanel) showInformationPanel(Constants::ERROR_TITTLE, Constants::ADS_FAILED, {});
        app().events().Emit("spin_video_failed", {});
    };
    if (!api) {
        failed();
        return;
    }
    // The video's callbacks can arrive after the wheel is gone. They test this reference first and
    // return without touching `this`.
    Ref<GameObject> self(&gameObject());
    api->ShowRewardVideo(
        [this, self] {
            if (!self) return;
            // Read again here because the counter may have changed while the video played; the
            // test keeps it from going below zero.
            if (WatchAdsSpin() > 0) SetWatchAdsSpin(WatchAdsSpin() - 1);
            StopRoutine(spinRoutine_);
            spinRoutine_ = StartRoutine(SpinWheel());
        },
        [self, failed] {
            if (self) failed();
        });
}

// Adds up the weights and returns the first item whose running sum reaches the draw. With weights
// 6, 18 and 14, a draw of 20 passes 6 and stops at 24, index 1. If no sum reaches it, as with no
// items, the result is 0.
int FortuneWheel::RandomItem() {
    const int a = app().random().Range(0, totalPercent + 1);
    int sum = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        sum += items[i].percent;
        if (sum >= a) return static_cast<int>(i);
    }
    return 0;
}

// The pointer leads into `items`, so it holds only until that vector grows or is replaced; an
// index out of range gives nullptr.
WheelItem* FortuneWheel::GetWheelItem(int index) {
    return index >= 0 && index < static_cast<int>(items.size()) ? &items[static_cast<std::size_t>(index)]
                                                                : nullptr;
}

// Shrinks the icons and labels to nothing, then brings the segments in one by one. The tweens run
// on while the loop waits, so neighbours overlap: with the default delays the eighth segment is
// reached after 0.25 + 7 * 0.1 = 0.95 s and its icon grows 0.4 s later.
Routine FortuneWheel::Appear() {
    if (lanterns) lanterns->Play("Idle");
    for (WheelItem& item : items) {
        if (item.image) item.image->transform().localScale = glm::vec3(0);
        if (item.text) item.text->transform().localScale = glm::vec3(0);
        if (item.appearFX) item.appearFX->SetTrigger("Appear");
    }
    co_await WaitSeconds(appearDelay);
    for (WheelItem& item : items) {
        if (item.appearFX) item.appearFX->SetTrigger("Hide");
        for (Transform* t :
             {item.image ? &item.image->transform() : nullptr, item.text ? &item.text->transform() : nullptr})
            if (t) DoScale(*t, glm::vec3(1), 0.2f).SetEase(Ease::OutBack).SetDelay(0.4f);
        co_await WaitSeconds(itemShowDelay);
    }
}

// Pays the raw amount, so a guest's heart reward of 2 adds 200 tokens. Green ammo goes to the
// bounce bullets and red ammo to the power bullets.
void FortuneWheel::Grant(const WheelItem& item, bool isGuest) {
    GameData& data = GameData::Of(app());
    const int a = item.rewardAmount;
    switch (item.rewardType) {
        case RewardType::HEART:
            if (isGuest)
                data.SetToken(data.Token() + 100 * a);
            else
                LivesSystem::Instance().AddLife(a);
            break;
        case RewardType::GREEN_AMMO:
            data.SetAmountPowerUpBounceBullet(data.AmountPowerUpBounceBullet() + a);
            break;
        case RewardType::RED_AMMO:
            data.SetAmountPowerUpPowerBullet(data.AmountPowerUpPowerBullet() + a);
            break;
        case RewardType::SHIELD:
            data.SetAmountPowerUpShield(data.AmountPowerUpShield() + a);
            break;
        default:
            break;
    }
}

// The winner is settled before the disc moves, and the animation only leads to it. IsSpining stays
// true from here until the dialog's OK, which also keeps SpinPanel from closing.
Routine FortuneWheel::SpinWheel() {
    if (NotificationManager* n = NotificationManager::Instance(app())) n->RefreshNotification();
    if (spinBtn) spinBtn->interactable = false;
    IsSpining = true;
    if (lanterns) lanterns->Play("Idle");
    // Brings the icon that the last win enlarged back to its normal size, and shows icons that
    // Appear hasn't reached yet.
    for (WheelItem& item : items)
        if (item.image) item.image->transform().localScale = glm::vec3(1);

    const int itemIndex = RandomItem();
    const int r = app().random().Range(0, 35);
    // The cast keeps whole turns only, 800 degrees becoming 2, so the extra turning can't shift
    // the disc to another segment.
    const int turns = static_cast<int>(app().random().Range(minAngle, maxAngle) / 360.0f);
    // Winner 3 with r = 10 and 2 turns gives 10 + 135 + 720 + 5 = 870, which SegmentAt folds to
    // 150 and maps back to 3. The 5 and the limit on r keep the stop away from the slice's
    // borders.
    const float target = static_cast<float>(r + 45 * itemIndex + 360 * turns + 5);
    targetAngle_ = target;
    winner_ = itemIndex;
    ticks_ = 0;
    app().events().Emit("spin_started", {{"segment", itemIndex}, {"target", target}});

    const float volume = GameData::Of(app()).SoundVolume();
    float progress = 0, previous = 0, untilTick = angleToProduceSound;
    while (true) {
        // Dividing by the target makes rotationSpeed the average in degrees per second: at 50, a
        // target of 870 takes about 17.4 s. The curve only shares out the motion within that time.
        progress += app().time().deltaTime * rotationSpeed / target;
        angle_ = spinCurve.Evaluate(progress) * target;
        // Counts down the degrees turned, not time, so the ticks slow with the disc. A frame gives
        // one tick at most, however far it turned.
        untilTick -= std::abs(angle_ - previous);
        previous = angle_;
        if (untilTick <= 0) {
            ++ticks_;
            if (volume > 0 && rotationSource) rotationSource->Play();
            untilTick = angleToProduceSound;
        }
        if (rotationRoot)
            rotationRoot->localRotation = glm::angleAxis(glm::radians(angle_), glm::vec3(0, 0, 1));
        // Tested after the rotation is applied, so the last position still reaches the disc.
        if (progress > 1) break;
        co_await NextFrame();
    }

    co_await WaitSecondsRealtime(0.2f);
    if (volume > 0 && winningSource) winningSource->Play();
    onRotationComplete.Raise();
    if (lanterns) lanterns->Play("Win");
    if (rotationSource) rotationSource->Stop();

    // A copy, so the dialog after the wait below still shows this spin's reward even if `items`
    // changes meanwhile.
    const WheelItem item = items[static_cast<std::size_t>(itemIndex)];
    if (item.image)
        DoScale(item.image->transform(), glm::vec3(itemScaleAmount), itemScaleDuration).SetEase(Ease::Linear);
    const bool guest = LoginService::IsGuestUser();
    // Paid before the dialog opens, so the reward doesn't depend on the OK. The totals in the
    // "spin" event below already include it.
    Grant(item, guest);
    const int shown = WheelItem::ShownAmount(item.rewardType, item.rewardAmount, guest);
    const std::string message = RewardMessage(item.rewardType, shown, guest);
    if (!item.GiftEffects.empty() && item.GiftEffects[0]) item.GiftEffects[0]->Play("Play");
    TrackingManager::Instance().TrackEvent(TrackingEventID::SPIN,
                                           {item.rewardType == RewardType::HEART ? item.rewardAmount : 0});
    GameData& data = GameData::Of(app());
    app().events().Emit("spin", {{"segment", itemIndex},
                                 {"reward", KindName(item.rewardType)},
                                 {"amount", item.rewardAmount},
                                 {"shown", shown},
                                 {"message", message},
                                 {"guest", guest},
                                 {"angle", angle_},
                                 {"ticks", ticks_},
                                 {"token", data.Token()},
                                 {"heart", data.Heart()},
                                 {"shield", data.AmountPowerUpShield()},
                                 {"bounce_bullet", data.AmountPowerUpBounceBullet()},
                                 {"power_bullet", data.AmountPowerUpPowerBullet()}});

    co_await WaitSecondsRealtime(0.5f);
    Ref<GameObject> self(&gameObject());
    // Ends the spin, from the dialog's OK or at once without a dialog. The dialog may outlast the
    // wheel, hence the test of `self`.
    auto ok = [this, self] {
        if (!self) return;
        isRefreshData = true;
        if (spinBtn) spinBtn->interactable = true;
        spinRoutine_ = {};
        IsSpining = false;
        // Comes last because it switches the free button off again and shows the countdown when no
        // free spin is left.
        RefreshUI();
    };
    if (showItemPanel)
        showItemPanel("Congratulation", message, shown, static_cast<int>(item.rewardType), ok);
    else
        ok();
}

}  // namespace game
