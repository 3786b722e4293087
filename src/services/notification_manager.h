#pragma once
// Keeps at most two reminders scheduled on the device: the next free spin of the fortune wheel
// and a weekly reminder, both rebuilt from scratch on every refresh. The player can switch
// reminders off ("KEY_NOTIFICATION_SETTING").

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/local_notifications.h"

namespace engine {
class App;
}

namespace game {

// The clocks reminders are placed on: the device's time and time zone, and the game's
// network-synchronised UTC clock with the saved next free-spin time.
struct ReminderClock {
    using TimePoint = std::chrono::system_clock::time_point;
    std::function<TimePoint()> deviceNow;
    // Offset of local time from UTC at a moment, in seconds.
    std::function<long(TimePoint)> utcOffset;
    std::function<TimePoint()> gameUtcNow;
    // Next free-spin refill in date-time ticks (100 ns since 0001-01-01); 0 = never set.
    std::function<std::int64_t()> nextFreeSpinTicks;

    // The device's clock and zone, the game's clock, and no free spin (callers set it).
    static ReminderClock System(engine::App& app);
};

class NotificationManager {
  public:
    static constexpr const char* android_noti_channel = "rivetfall_notification_channel";
    static constexpr const char* KEY_NOTIFICATION_SETTING = "KEY_NOTIFICATION_SETTING";

    NotificationManager(engine::App& app, ReminderClock clock);
    // The App's live instance, or nullptr.
    static NotificationManager* Instance(engine::App& app);
    // Makes (or remakes) the App's instance, as the profile load does.
    static NotificationManager& Create(engine::App& app, ReminderClock clock);

    void RefreshNotification();
    void CancleNotification();
    bool IsActive() const { return isActive; }
    void SetIsActive(bool value);

    const platform::NotificationChannel& Channel() const { return channel; }
    platform::LocalNotificationService& service() { return *service_; }

    // Date-time ticks of a moment, and back.
    static std::int64_t ToTicks(std::chrono::system_clock::time_point t);
    static std::chrono::system_clock::time_point FromTicks(std::int64_t ticks);

  private:
    void Schedule(const std::string& kind, const std::string& title, const std::string& text,
                  std::chrono::system_clock::time_point fire, int repeatDays);
    std::string ProductName() const;

    engine::App& app_;
    ReminderClock clock_;
    std::unique_ptr<platform::LocalNotificationService> service_;
    platform::NotificationChannel channel;
    bool isActive = true;
};

}  // namespace game
