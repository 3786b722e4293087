// Reminders on injected clocks and time zone, the reminders switch, and the platform bridges
// (games-services sign-in, push messages).

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/app.h"
#include "platform/analytics_sdk.h"
#include "services/analytics_service.h"
#include "services/google_play_service_manager.h"
#include "services/notification_manager.h"
#include "services/tracking_manager.h"

namespace {

using Clock = std::chrono::system_clock;
using game::NotificationManager;

// 2026-03-10 09:15:00 UTC.
const Clock::time_point kNow = Clock::from_time_t(1773134100);

// Keeps an engine app on a temporary data directory of its own. Open can be called again within a
// test: it replaces the app but keeps the directory, which is how these tests play a restart of
// the game.
struct ReminderApp {
    ReminderApp() {
        char pattern[] = "/tmp/rf-reminders-XXXXXX";
        // mkdtemp replaces the six X's in place, so the pattern has to be a writable array and not
        // a string literal.
        dir = mkdtemp(pattern);
        Open();
    }
    ~ReminderApp() {
        // The scope was built on *app, so it goes first, then the app, and the directory last,
        // when no app is left that uses it.
        scope.reset();
        app.reset();
        std::filesystem::remove_all(dir);
    }
    void Open() {
        // The old app is gone before the next one is built on the same directory, so two of them
        // do not have the data open at once. On the first call both pointers are empty and the
        // resets do nothing.
        scope.reset();
        app.reset();
        engine::AppOptions o;
        o.dataDir = dir;
        app = std::make_unique<engine::App>(o);
        scope = std::make_unique<engine::AppScope>(*app);
    }
    // A zone two hours ahead of UTC; the game's clock agrees with the device.
    game::ReminderClock Clock(std::int64_t nextFreeSpinTicks) {
        game::ReminderClock c;
        c.deviceNow = [] { return kNow; };
        c.utcOffset = [](Clock::time_point) { return 2 * 3600L; };
        c.gameUtcNow = [] { return kNow; };
        c.nextFreeSpinTicks = [nextFreeSpinTicks] { return nextFreeSpinTicks; };
        return c;
    }
    std::vector<std::string> Scheduled(NotificationManager& m) {
        std::vector<std::string> out;
        for (auto& n : m.service().scheduled()) out.push_back(n.Title + " @ " + n.FireTimeLocal);
        return out;
    }

    std::string dir;
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::AppScope> scope;
};

TEST(Reminders, TheFreeSpinHalfAnHourAfterItsRefillAndTheWeeklyOneAt1830) {
    ReminderApp r;
    // Two hours after 09:15 UTC is 11:15 UTC, which the clock's two-hour offset turns into 13:15
    // local. Half an hour more gives the 13:45 expected below.
    auto in2h = NotificationManager::ToTicks(kNow + std::chrono::hours(2));
    auto& m = NotificationManager::Create(*r.app, r.Clock(in2h));
    // Local now is 11:15; the spin refills at 13:15, the reminder comes at 13:45.
    std::vector<std::string> expected{"Claim Your Free Spin Today! (Rivetfall) @ 2026-03-10 13:45:00",
                                      "We Miss You! (Rivetfall) @ 2026-03-17 18:30:00"};
    EXPECT_EQ(r.Scheduled(m), expected);
    EXPECT_EQ(m.service().scheduled()[1].RepeatDays, 7);
    // Seven days after kNow is 1773738900, still 09:15 UTC; the 7 h 15 min up to 16:30 add 26100
    // seconds and give 1773765000. FireTime is thus the UTC instant of the 18:30 in FireTimeLocal.
    EXPECT_EQ(Clock::to_time_t(m.service().scheduled()[1].FireTime), 1773765000) << "16:30 UTC";
    m.RefreshNotification();
    EXPECT_EQ(r.Scheduled(m), expected) << "refreshing twice keeps one of each";
    EXPECT_EQ(m.Channel().Importance, 4);

    r.Open();  // the schedule is the device's: it survives a restart
    // Reads the directory directly, without a NotificationManager in the reopened app, so the two
    // entries and the channel can come from storage alone and not from a new refresh.
    platform::LocalNotificationService kept(r.dir);
    EXPECT_EQ(kept.scheduled().size(), 2u);
    EXPECT_EQ(kept.GetChannel("rivetfall_notification_channel").Name, "Rivetfall Notification Channel");
}

TEST(Reminders, OnlyTheWeeklyOneWithoutAComingFreeSpin) {
    // Zero ticks and a refill one minute in the past both count as no coming spin. Each value gets
    // a fresh app and directory, so entries of the first round cannot be counted in the second.
    for (std::int64_t ticks :
         {std::int64_t{0}, NotificationManager::ToTicks(kNow - std::chrono::minutes(1))}) {
        ReminderApp r;
        auto& m = NotificationManager::Create(*r.app, r.Clock(ticks));
        ASSERT_EQ(m.service().scheduled().size(), 1u) << ticks;
        EXPECT_EQ(m.service().scheduled()[0].Title, "We Miss You! (Rivetfall)");
    }
}

TEST(Reminders, SwitchedOffTheyRegisterTheChannelAndTouchNothingElse) {
    ReminderApp r;
    auto in2h = NotificationManager::ToTicks(kNow + std::chrono::hours(2));
    NotificationManager::Create(*r.app, r.Clock(in2h));
    // The first manager has scheduled both reminders by now. The switch is written straight to the
    // prefs, so the second Create finds it off without SetIsActive, which would have cancelled
    // them.
    r.app->prefs().SetInt("KEY_NOTIFICATION_SETTING", 0);
    auto& off = NotificationManager::Create(*r.app, r.Clock(in2h));
    EXPECT_FALSE(off.IsActive());
    EXPECT_EQ(off.service().scheduled().size(), 2u) << "what was scheduled stays";
    off.SetIsActive(true);
    EXPECT_EQ(r.app->prefs().GetInt("KEY_NOTIFICATION_SETTING"), 1);
    EXPECT_EQ(off.service().scheduled().size(), 2u);
    off.SetIsActive(false);
    EXPECT_TRUE(off.service().scheduled().empty()) << "switching off cancels";
}

TEST(Reminders, TicksRoundTrip) {
    // Ticks are 100 ns steps counted from the start of year 1, so the Unix epoch lies 62135596800
    // seconds, times 10000000, after zero.
    EXPECT_EQ(NotificationManager::ToTicks(Clock::from_time_t(0)), 621355968000000000LL);
    EXPECT_EQ(NotificationManager::FromTicks(NotificationManager::ToTicks(kNow)), kNow);
}

TEST(PlatformBridges, WithoutGamesServicesStartUpGoesOnAndTheIdStaysEmpty) {
    ReminderApp r;
    EXPECT_EQ(game::GooglePlayServiceManager::Create(*r.app).GetId(), "");
    // The overrides go into a newly opened app, before its manager is created, so the id of the
    // first manager plays no part in the second answer.
    r.Open();
    r.app->settings().AddOverride("games.available=true");
    r.app->settings().AddOverride("games.player_id=g-77");
    EXPECT_EQ(game::GooglePlayServiceManager::Create(*r.app).GetId(), "g-77");
}

TEST(PlatformBridges, APushMessageIsShownByTheSdkNotTheGame) {
    ReminderApp r;
    auto& t = game::TrackingManager::Of(*r.app);
    // The analytics service exists once Init has run; before that analytics() is null and the next
    // line could not use it.
    t.Init();
    EXPECT_TRUE(t.analytics()->sdk().DeliverPush("Double tokens today"));
}

}  // namespace
