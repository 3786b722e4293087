/*
 * Builds the player's reminders and hands them to the local notification service, through one
 * manager per App that lives in a Holder service. Construction reads the saved on/off setting,
 * makes sure the channel is registered and then refreshes. A refresh cancels what is scheduled and
 * passes each new reminder through Schedule. Moments are kept in UTC, and the zone offset comes in
 * only to find 18:30 local time and to write the local text.
 */
#include "services/notification_manager.h"

#include <algorithm>
#include <ctime>

#include "engine/core/app.h"
#include "persistence/game_data.h"

namespace game {
namespace {

using Clock = std::chrono::system_clock;
// Ticks of 1970-01-01 counted from 0001-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;

// The offset is added first and gmtime_r then splits the result, so the host's own zone is not
// applied a second time: 12:00 UTC with an offset of 7200 prints 14:00:00.
std::string LocalText(Clock::time_point utc, long offset) {
    std::time_t s = Clock::to_time_t(utc) + offset;
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// The App keeps this wrapper as its service, so Create can replace the manager inside it.
struct Holder {
    std::unique_ptr<NotificationManager> manager;
};

}  // namespace

// The lambdas keep a pointer to the App, so the clock must not outlive it. The offset is looked up
// for the moment asked about, which lets daylight saving differ between now and the fire time.
ReminderClock ReminderClock::System(engine::App& app) {
    ReminderClock c;
    engine::App* a = &app;
    c.deviceNow = [a] { return a->wallClock().UtcNow(); };
    c.utcOffset = [](Clock::time_point t) {
        std::time_t s = Clock::to_time_t(t);
        std::tm tm{};
        localtime_r(&s, &tm);
        return static_cast<long>(tm.tm_gmtoff);
    };
    c.gameUtcNow = [a] { return GameData::Of(*a).UTCNow(); };
    c.nextFreeSpinTicks = [] { return std::int64_t{0}; };
    return c;
}

// One microsecond is 10 ticks, so anything finer is lost. One second after 1970 gives
// 621355968000000000 + 10000000.
std::int64_t NotificationManager::ToTicks(Clock::time_point t) {
    return kUnixEpochTicks +
           std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count() * 10;
}

Clock::time_point NotificationManager::FromTicks(std::int64_t ticks) {
    return Clock::time_point(std::chrono::microseconds((ticks - kUnixEpochTicks) / 10));
}

NotificationManager* NotificationManager::Instance(engine::App& app) {
    auto* h = app.Service<Holder>();
    return h ? h->manager.get() : nullptr;
}

NotificationManager& NotificationManager::Create(engine::App& app, ReminderClock clock) {
    auto* h = app.Service<Holder>();
    if (!h) h = app.SetService(std::make_unique<Holder>());
    // The old manager goes before the new one is built, so two never schedule side by side.
    // Pointers from an earlier Instance() or Create() end here.
    h->manager.reset();
    h->manager = std::make_unique<NotificationManager>(app, std::move(clock));
    return *h->manager;
}

NotificationManager::NotificationManager(engine::App& app, ReminderClock clock)
    : app_(app),
      clock_(std::move(clock)),
      service_(std::make_unique<platform::LocalNotificationService>(app.options().dataDir)) {
    // A setting that was never saved counts as on.
    isActive = app_.prefs().GetInt(KEY_NOTIFICATION_SETTING, 1) == 1;
    channel = service_->GetChannel(android_noti_channel);
    if (channel.Id != android_noti_channel) {
        channel = {};
        channel.Id = android_noti_channel;
        channel.Name = "Rivetfall Notification Channel";
        channel.Description = "This is Rivetfall notification channel.";
        channel.Importance = 4;
        channel.CanBypassDnd = false;
        channel.CanShowBadge = false;
        channel.EnableLights = false;
        channel.EnableVibration = false;
        channel.LockScreenVisibility = "Private";
        service_->RegisterChannel(channel);
    }
    // Comes last because Schedule stamps each reminder with channel.Id.
    RefreshNotification();
}

std::string NotificationManager::ProductName() const {
    std::string name = app_.settings().GetString("app.product_name", "Rivetfall");
    std::erase(name, ' ');
    return name;
}

void NotificationManager::RefreshNotification() {
    if (!isActive) return;
    // Without this, repeated refreshes would pile up copies of the same reminders.
    service_->CancelAllScheduled();
    const std::string product = ProductName();
    Clock::time_point now = clock_.deviceNow();
    if (std::int64_t next = clock_.nextFreeSpinTicks(); next != 0) {
        // The wait is measured on the game's clock and then added to the device's time, so a wrong
        // device clock does not stretch it. A spin due in 2 hours, seen at 10:00 on the device, is
        // announced at 12:30.
        auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(FromTicks(next) - clock_.gameUtcNow());
        if (seconds.count() >= 0)
            Schedule("free_spin", "Claim Your Free Spin Today! (" + product + ")",
                     "Don't Miss Your Free Hearts And Tokens", now + seconds + std::chrono::minutes(30), 0);
    }
    // 18:30 local time on the calendar day seven days from now.
    long offset = clock_.utcOffset(now);
    std::time_t local = Clock::to_time_t(now) + offset;
    std::tm tm{};
    gmtime_r(&local, &tm);
    // The day may run past the month's end, and timegm carries it over: 28 January becomes day 35,
    // which is 4 February.
    tm.tm_mday += 7;
    tm.tm_hour = 18;
    tm.tm_min = 30;
    tm.tm_sec = 0;
    std::time_t targetLocal = timegm(&tm);
    // A first guess with today's offset, used only to ask for the offset on the target day. If it
    // goes from 3600 to 7200, 17:30 UTC becomes 16:30 UTC.
    Clock::time_point fire = Clock::from_time_t(targetLocal - offset);
    fire = Clock::from_time_t(targetLocal - clock_.utcOffset(fire));  // the zone's offset on that day
    Schedule("weekly", "We Miss You! (" + product + ")",
             "Claim Your Free Spin Today - Don't Miss Your Free Hearts And Tokens", fire, 7);
}

void NotificationManager::Schedule(const std::string& kind, const std::string& title, const std::string& text,
                                   Clock::time_point fire, int repeatDays) {
    platform::ScheduledNotification n;
    n.Title = title;
    n.Text = text;
    n.FireTime = fire;
    n.FireTimeLocal = LocalText(fire, clock_.utcOffset(fire));
    n.RepeatDays = repeatDays;
    n.ChannelId = channel.Id;
    service_->Send(n);
    if (!service_->writeError().empty()) app_.log().Error("Reminder not kept: " + service_->writeError());
    app_.events().Emit("reminder_scheduled",
                       {{"kind", kind}, {"fire_local", n.FireTimeLocal}, {"repeat_days", repeatDays}});
}

void NotificationManager::CancleNotification() {
    service_->CancelAllScheduled();
}

void NotificationManager::SetIsActive(bool value) {
    // Set before the refresh, which returns at once while this is false.
    isActive = value;
    app_.prefs().SetInt(KEY_NOTIFICATION_SETTING, value ? 1 : 0);
    if (value)
        RefreshNotification();
    else
        CancleNotification();
}

}  // namespace game
