/*
 * Keeps notification channels and scheduled notifications in two lists that mirror one JSON file.
 * The constructor loads the file, and each change rewrites it whole through Save, so the file
 * follows memory after every call. With an empty data folder both steps do nothing and the lists
 * live in memory only. A failed write does not undo the change in memory; it leaves a message in
 * writeError_.
 */
#include "platform/local_notifications.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

using nlohmann::ordered_json;

// The cast cuts off anything finer than a millisecond, so a time read back can differ from the
// original by less than that.
std::int64_t ToUnixMs(std::chrono::system_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

std::string ToIsoUtc(std::chrono::system_clock::time_point t) {
    std::time_t s = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    gmtime_r(&s, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

LocalNotificationService::LocalNotificationService(std::string dataDir)
    : path_(dataDir.empty() ? "" : dataDir + "/notifications.json") {
    Load();
}

void LocalNotificationService::Load() {
    if (path_.empty()) return;
    std::ifstream in(path_);
    // No file yet is the normal first run and leaves both lists empty.
    if (!in) return;
    try {
        ordered_json j = ordered_json::parse(in);
        for (auto& c : j.at("channels")) {
            NotificationChannel ch;
            // Fields read with at() are required: a missing one throws and rejects the whole file.
            // Those read with value() fall back to a default when absent, though a value of the
            // wrong type still throws.
            ch.Id = c.at("id");
            ch.Name = c.value("name", "");
            ch.Description = c.value("description", "");
            ch.Importance = c.value("importance", 3);
            ch.CanBypassDnd = c.value("can_bypass_dnd", false);
            ch.CanShowBadge = c.value("can_show_badge", false);
            ch.EnableLights = c.value("enable_lights", false);
            ch.EnableVibration = c.value("enable_vibration", false);
            ch.LockScreenVisibility = c.value("lock_screen_visibility", "Private");
            channels_.push_back(ch);
        }
        for (auto& n : j.at("scheduled")) {
            ScheduledNotification s;
            s.Title = n.at("title");
            s.Text = n.at("text");
            // The time is restored from the millisecond number alone; fire_utc is written by Save
            // but not read back.
            s.FireTime = std::chrono::system_clock::time_point(
                std::chrono::milliseconds(n.at("fire_unix_ms").get<std::int64_t>()));
            s.FireTimeLocal = n.value("fire_local", "");
            s.RepeatDays = n.value("repeat_days", 0);
            s.ChannelId = n.value("channel", "");
            scheduled_.push_back(s);
        }
    } catch (const std::exception&) {
        // A schedule that cannot be read is started afresh; the old file is kept beside it.
        channels_.clear();
        // Both lists are emptied because the error may have come halfway, after some entries were
        // already added.
        scheduled_.clear();
        std::error_code ec;
        // The error code overload keeps a failed rename from throwing out of the constructor; the
        // result is ignored.
        std::filesystem::rename(path_, path_ + ".unreadable", ec);
    }
}

void LocalNotificationService::Save() {
    if (path_.empty()) return;
    ordered_json j;
    j["channels"] = ordered_json::array();
    for (auto& c : channels_)
        j["channels"].push_back({{"id", c.Id},
                                 {"name", c.Name},
                                 {"description", c.Description},
                                 {"importance", c.Importance},
                                 {"can_bypass_dnd", c.CanBypassDnd},
                                 {"can_show_badge", c.CanShowBadge},
                                 {"enable_lights", c.EnableLights},
                                 {"enable_vibration", c.EnableVibration},
                                 {"lock_screen_visibility", c.LockScreenVisibility}});
    j["scheduled"] = ordered_json::array();
    for (auto& n : scheduled_)
        j["scheduled"].push_back({{"title", n.Title},
                                  {"text", n.Text},
                                  {"fire_utc", ToIsoUtc(n.FireTime)},
                                  {"fire_local", n.FireTimeLocal},
                                  {"fire_unix_ms", ToUnixMs(n.FireTime)},
                                  {"repeat_days", n.RepeatDays},
                                  {"channel", n.ChannelId}});
    // Written to a second file first and renamed over the real one only when complete, so a failed
    // write leaves the previous schedule intact.
    std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << j.dump(2) << '\n';
        // Flushing before the check brings out errors that buffered output would otherwise hide
        // until the stream closes. The block then closes the file before the rename.
        out.flush();
        if (!out) {
            writeError_ = "cannot write " + tmp;
            return;
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path_, ec);
    // Success clears the message of an earlier failure, so it describes the latest save only.
    writeError_ = ec ? "cannot replace " + path_ + ": " + ec.message() : "";
}

NotificationChannel LocalNotificationService::GetChannel(const std::string& id) const {
    for (auto& c : channels_)
        if (c.Id == id) return c;
    // An unknown id gives a default channel rather than an error; callers can compare its Id with
    // the one they asked for.
    return {};
}

void LocalNotificationService::RegisterChannel(const NotificationChannel& channel) {
    // Removing the old entry first keeps one channel per id; registering an id again replaces its
    // values and moves it to the end.
    std::erase_if(channels_, [&](const NotificationChannel& c) { return c.Id == channel.Id; });
    channels_.push_back(channel);
    Save();
}

void LocalNotificationService::CancelAllScheduled() {
    scheduled_.clear();
    Save();
}

void LocalNotificationService::Send(const ScheduledNotification& notification) {
    // Entries are not compared with those already there, so sending the same notification twice
    // schedules it twice.
    scheduled_.push_back(notification);
    Save();
}

}  // namespace platform
