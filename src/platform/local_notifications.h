#pragma once
// A local-notification service in place of the device's: channels and the schedule are kept
// in "notifications.json" in the data folder, rewritten whole (atomically) on every change, so
// the schedule survives restarts and what would fire can be read by tools and tests.

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct NotificationChannel {
    std::string Id, Name, Description;
    int Importance = 3;  // None 0, Low 2, Default 3, High 4
    bool CanBypassDnd = false, CanShowBadge = false, EnableLights = false, EnableVibration = false;
    std::string LockScreenVisibility = "Private";
};

struct ScheduledNotification {
    std::string Title, Text;
    std::chrono::system_clock::time_point FireTime;  // the moment it fires (UTC)
    std::string FireTimeLocal;                       // the same as local wall time, for people reading
    int RepeatDays = 0;                              // 0 = once
    std::string ChannelId;
};

class LocalNotificationService {
  public:
    // dataDir "" keeps everything in memory.
    explicit LocalNotificationService(std::string dataDir);

    // The channel of that id, or a record with an empty id when none is registered.
    NotificationChannel GetChannel(const std::string& id) const;
    void RegisterChannel(const NotificationChannel& channel);
    void CancelAllScheduled();
    void Send(const ScheduledNotification& notification);

    const std::vector<ScheduledNotification>& scheduled() const { return scheduled_; }
    // Why the last write failed ("" when it did not).
    const std::string& writeError() const { return writeError_; }

  private:
    void Load();
    void Save();

    std::string path_;
    std::vector<NotificationChannel> channels_;
    std::vector<ScheduledNotification> scheduled_;
    std::string writeError_;
};

}  // namespace platform
