// The fortune wheel as data: the weighted draw over many seeded spins, the daily spins on the
// game's clock (refilled to one each, never added up), what a spin grants to guests and to
// signed-in players, and the panel that cannot be closed while the wheel turns.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>

#include "account/login_service.h"
#include "backend/api_manager.h"
#include "engine/core/random.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "hud/screen_fixture.h"
#include "hud/stats_ui.h"
#include "menus/information_panel.h"
#include "menus/item_panel.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/share_ui_manager.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "wheel/fortune_wheel.h"
#include "wheel/spin_panel.h"

namespace {

using game::FortuneWheel;
using game::LoginService;
using game::LoginServiceType;
using game::RewardType;
using Clock = std::chrono::system_clock;
using engine::GameObject;

// 2026-03-01 12:00 UTC: the game's clock at start-up in these tests.
const Clock::time_point kStart = Clock::from_time_t(1772366400);

class Wheel : public gametest::ScreenTest {
  protected:
    explicit Wheel(LoginServiceType kind = LoginServiceType::GUEST) {
        LoginService::SetCurLoginServiceType(kind);
        game::ShareUIManager::Create(*app);
        api = app->CreateObject("APIManager")->AddComponent<game::APIManager>();
        api->showRewardedVideo = [this](game::APIManager::Action done, game::APIManager::Action failed) {
            if (videoFails)
                failed();
            else
                done();
        };
        game::GameData::Of(*app).SetStartTime(kStart);
        menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
        Frames(2);
    }
    FortuneWheel& wheel() { return *menu->spinPanel->fortuneWheel; }
    game::SpinPanel& panel() { return *menu->spinPanel; }
    game::GameData& data() { return game::GameData::Of(*app); }
    std::string FreeText() { return wheel().textButton->text(); }
    std::string VideoText() { return wheel().textWatchAdsButton->text(); }
    // Taps a spin button and waits for the reward dialog; returns its message.
    std::string SpinBy(const std::string& button) {
        EXPECT_TRUE(gametest::Press(*app, button));
        for (int i = 0; i < 60 * 40 && !menu->itemPanel->IsOpen(); ++i) Frames(1);
        EXPECT_TRUE(menu->itemPanel->IsOpen()) << "the reward dialog follows every started spin";
        return menu->itemPanel->messageTxt->text();
    }
    void AcknowledgeReward() {
        Frames(20);
        ASSERT_TRUE(gametest::Press(*app, "item.ok"));
        Frames(20);  // the dialog fades out
    }
    // Every segment the same reward, so a test knows what the spin grants.
    void AllSegments(RewardType type, int amount) {
        for (auto& item : wheel().items) item.ForceSet(type, {amount, amount}, 1);
        wheel().isRefreshData = true;
    }
    // Moves the game's clock on without running the frames in between.
    void Later(std::chrono::seconds s) { Frames(1, static_cast<double>(s.count())); }

    game::APIManager* api = nullptr;
    game::UIMainMenu* menu = nullptr;
    bool videoFails = false;
};

class SignedInWheel : public Wheel {
  protected:
    SignedInWheel() : Wheel(LoginServiceType::EMAIL) {}
};

TEST_F(Wheel, TheDrawFollowsTheWeightsWithOneExtraChanceForSegmentZero) {
    constexpr int kDraws = 100000;
    auto frequencies = [&](int seed) {
        app->random().Seed(static_cast<std::uint64_t>(seed));
        std::array<double, 8> f{};
        for (int i = 0; i < kDraws; ++i) f[static_cast<std::size_t>(wheel().RandomItem())] += 1.0 / kDraws;
        return f;
    };
    // The panel's own table, then the two edge tables.
    std::vector<std::array<int, 8>> tables = {{}, {10, 0, 0, 0, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0, 0, 0}};
    for (std::size_t s = 0; s < 8; ++s) tables[0][s] = wheel().items[s].percent;
    for (const auto& table : tables) {
        int total = 0;
        for (std::size_t s = 0; s < 8; ++s) {
            wheel().items[s].percent = table[s];
            total += table[s];
        }
        wheel().RefreshData();
        ASSERT_EQ(wheel().totalPercent, total);
        const auto f = frequencies(20261224);
        for (std::size_t s = 0; s < 8; ++s) {
            const double expected = (table[s] + (s == 0 ? 1.0 : 0.0)) / (total + 1);
            EXPECT_NEAR(f[s], expected, 0.01) << "segment " << s << " of a table with total " << total;
            if (table[s] == 0 && s != 0) {
                EXPECT_EQ(f[s], 0) << "a segment of weight 0 never wins";
            }
        }
        std::printf("weights total %d: segment 0 drawn %.4f (table %.4f)\n", total, f[0],
                    (table[0] + 1.0) / (total + 1));
    }
}

TEST_F(Wheel, ANewPlayerHasBothSpinsThenCountdownsAndOneRefillADayOnTheGameClock) {
    ASSERT_TRUE(gametest::Press(*app, "menu.spin"));
    Frames(2);
    ASSERT_TRUE(panel().IsOpen());
    EXPECT_EQ(FreeText(), "FREE SPIN");
    EXPECT_EQ(VideoText(), "FREE SPIN");
    EXPECT_TRUE(wheel().spinBtn->interactable && wheel().watchAdstn->interactable);
    EXPECT_NEAR(static_cast<double>(game::SaveGameManager::Of(*app).SavedPack().SaveData.NextFreeSpin()),
                static_cast<double>(FortuneWheel::ToTicks(kStart + std::chrono::hours(24))), 1e7)
        << "the first opening refills at once and sets the next refill a day later";

    // While the wheel turns the panel stays, and neither button does anything.
    ASSERT_TRUE(gametest::Press(*app, "spin.free"));
    Frames(30);
    EXPECT_TRUE(wheel().IsSpining);
    panel().Close();
    EXPECT_TRUE(panel().IsOpen()) << "closing is refused during a spin";
    ASSERT_TRUE(gametest::Press(*app, "spin.video"));
    Frames(2);
    EXPECT_EQ(wheel().WatchAdsSpin(), 1);
    for (int i = 0; i < 60 * 40 && !menu->itemPanel->IsOpen(); ++i) Frames(1);
    ASSERT_TRUE(menu->itemPanel->IsOpen());
    // The disc stopped where the draw said, 5 to 39 degrees into the segment, ticking all along.
    const int winner = wheel().winner();
    EXPECT_EQ(FortuneWheel::SegmentAt(wheel().angle()), winner);
    EXPECT_FLOAT_EQ(wheel().angle(), wheel().targetAngle());
    const float into = std::fmod(wheel().targetAngle(), 360.0f) - 45.0f * winner;
    EXPECT_GE(into, 5);
    EXPECT_LE(into, 39);
    EXPECT_GE(wheel().targetAngle(), 360 + 5);
    EXPECT_GT(wheel().ticks(), wheel().targetAngle() / 6.5f) << "a tick every 5 degrees and a little";
    EXPECT_LE(wheel().ticks(), wheel().targetAngle() / 5);
    AcknowledgeReward();
    EXPECT_FALSE(wheel().IsSpining);

    SpinBy("spin.video");
    AcknowledgeReward();
    EXPECT_EQ(wheel().FreeSpin(), 0);
    EXPECT_EQ(wheel().WatchAdsSpin(), 0);
    Frames(1);
    EXPECT_EQ(FreeText().substr(0, 4), "23:5")
        << "a day from the first opening, less the spins: " << FreeText();
    EXPECT_EQ(VideoText(), FreeText());
    EXPECT_FALSE(wheel().spinBtn->interactable || wheel().watchAdstn->interactable);

    // The panel closes now; a day later by the game's clock both spins come back, once.
    panel().Close();
    Frames(30);
    Later(std::chrono::hours(23) + std::chrono::minutes(58));
    panel().Open();
    Frames(1);
    EXPECT_EQ(FreeText().substr(0, 5), "00:01") << FreeText();
    EXPECT_FALSE(wheel().spinBtn->interactable);
    Later(std::chrono::seconds(120));
    EXPECT_EQ(FreeText(), "FREE SPIN");
    EXPECT_EQ(wheel().FreeSpin(), 1);
    EXPECT_EQ(wheel().WatchAdsSpin(), 1);

    // Only the video spin is used; the next refill sets the untouched free spin to 1, not 2.
    SpinBy("spin.video");
    AcknowledgeReward();
    Later(std::chrono::hours(25));
    EXPECT_EQ(wheel().FreeSpin(), 1);
    EXPECT_EQ(wheel().WatchAdsSpin(), 1);
}

TEST_F(Wheel, TheDeviceClockMovedAfterStartUpRefillsNothing) {
    // The game's clock was taken at start-up; the device's clock now reads three days later
    // (as if the player moved it forward). Only the game's clock counts.
    game::GameData::Of(*app).SetStartTime(Clock::now() - std::chrono::hours(72));
    panel().Open();
    Frames(2);
    SpinBy("spin.free");
    AcknowledgeReward();
    SpinBy("spin.video");
    AcknowledgeReward();
    panel().Close();
    Frames(30);
    panel().Open();
    Frames(2);
    EXPECT_EQ(wheel().FreeSpin(), 0);
    EXPECT_EQ(wheel().WatchAdsSpin(), 0);
    EXPECT_EQ(FreeText().substr(0, 2), "23") << FreeText();
}

TEST_F(Wheel, AGuestGetsOneHundredCoinsPerHeartAndReadsThePluralS) {
    AllSegments(RewardType::HEART, 2);
    panel().Open();
    Frames(1);
    EXPECT_EQ(wheel().items[0].text->text(), "x200");
    EXPECT_EQ(wheel().items[0].image->sprite, game::ShareUIManager::Instance()->GetCointSprite(true));
    const int tokens = data().Token(), hearts = data().Heart();
    EXPECT_EQ(SpinBy("spin.free"), "You got 200 COINS");
    EXPECT_EQ(menu->itemPanel->numberTxt->text(), "x 200");
    EXPECT_EQ(data().Token(), tokens + 200);
    EXPECT_EQ(data().Heart(), hearts);
    EXPECT_GE(record->Find("spin", "shown", 200), 0);
    AcknowledgeReward();
    // Reopening without a spin keeps the amounts; the heart label is then the plain number.
    panel().Close();
    Frames(30);
    wheel().isRefreshData = false;
    panel().Open();
    Frames(1);
    EXPECT_EQ(wheel().items[0].text->text(), "200");
}

TEST_F(SignedInWheel, ASignedInPlayerGetsHeartsAndPowerUpsAsDrawn) {
    AllSegments(RewardType::HEART, 2);
    GameObject* addHeart = menu->statsUI->addHeartBtn;
    ASSERT_TRUE(addHeart && addHeart->activeSelf());
    panel().Open();
    Frames(1);
    EXPECT_FALSE(addHeart->activeSelf()) << "no heart shop over the wheel";
    const int tokens = data().Token(), hearts = data().Heart();
    EXPECT_EQ(SpinBy("spin.free"), "You got 2 HEARTS");
    EXPECT_EQ(data().Heart(), hearts + 2);
    EXPECT_EQ(data().Token(), tokens);
    AcknowledgeReward();
    AllSegments(RewardType::SHIELD, 1);
    panel().Close();
    Frames(30);
    panel().Open();
    Frames(1);
    const int shields = data().AmountPowerUpShield();
    EXPECT_EQ(SpinBy("spin.video"), "You got 1 SHIELD");
    EXPECT_EQ(data().AmountPowerUpShield(), shields + 1);
    AcknowledgeReward();
    panel().Close();
    EXPECT_TRUE(addHeart->activeSelf());
}

TEST_F(Wheel, AFailedVideoSaysLoadAdsFailedAndKeepsTheVideoSpin) {
    videoFails = true;
    panel().Open();
    Frames(2);
    ASSERT_TRUE(gametest::Press(*app, "spin.video"));
    Frames(2);
    ASSERT_TRUE(menu->informationPanel->IsOpen());
    EXPECT_EQ(menu->informationPanel->titleTxt->text(), "Error");
    EXPECT_EQ(menu->informationPanel->messageTxt->text(), "Load Ads Failed");
    EXPECT_EQ(wheel().WatchAdsSpin(), 1);
    EXPECT_FALSE(wheel().IsSpining);
}

TEST(WheelText, AmountsMessagesAndCountdowns) {
    engine::Random random(7);
    game::WheelItem item;
    item.ForceSet(RewardType::GREEN_AMMO, {1, 3}, 5);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        item.Refresh(random, false);
        seen.insert(item.rewardAmount);
    }
    EXPECT_EQ(seen, (std::set<int>{5, 10, 15}));
    struct Case {
        RewardType type;
        int shown;
        bool guest;
        const char* message;
    } cases[] = {{RewardType::SHIELD, 3, false, "You got 3 SHIELDS"},
                 {RewardType::SHIELD, 1, false, "You got 1 SHIELD"},
                 {RewardType::HEART, 1, false, "You got 1 HEART"},
                 {RewardType::HEART, 100, true, "You got 100 COINS"},
                 {RewardType::RED_AMMO, 2, true, "You got 2 RED AMMOS"},
                 {RewardType::GREEN_AMMO, 1, false, "You got 1 GREEN AMMO"}};
    for (const auto& c : cases) EXPECT_EQ(FortuneWheel::RewardMessage(c.type, c.shown, c.guest), c.message);
    using namespace std::chrono;
    EXPECT_EQ(FortuneWheel::Countdown(hours(23) + minutes(59) + seconds(59) + milliseconds(900)), "23:59:59");
    EXPECT_EQ(FortuneWheel::Countdown(seconds(61)), "00:01:01");
    // 2026-03-01 12:00 UTC in the saved ticks since year 1, and back.
    EXPECT_EQ(FortuneWheel::ToTicks(kStart), 639079632000000000LL);
    EXPECT_EQ(FortuneWheel::FromTicks(FortuneWheel::ToTicks(kStart)), kStart);
}

}  // namespace
