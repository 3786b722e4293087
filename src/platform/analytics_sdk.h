#pragma once
// A local analytics SDK in place of a hosted one: what the game would have sent (start-up,
// user id, events with their parameters, timed events) is appended as JSON lines to
// "analytics.jsonl" in the data folder. Push messages reach the listener the game sets.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace platform {

// Push-messaging callbacks; a false answer lets the SDK do its default.
class PushListener {
  public:
    virtual ~PushListener() = default;
    virtual bool OnNotificationReceived(const std::string& title) = 0;
    virtual bool OnNotificationClicked(const std::string& title) = 0;
    virtual void OnNotificationCancelled(const std::string& title) = 0;
    virtual void OnTokenRefresh(const std::string& token) = 0;
    virtual void OnOtherNotificationReceived() = 0;
};

class AnalyticsSdk {
  public:
    using Params = std::map<std::string, std::string>;

    // Writes to dataDir/analytics.jsonl; an empty folder keeps records in memory only.
    explicit AnalyticsSdk(std::string dataDir);

    void Start(const std::string& apiKey, bool crashReporting, bool errorLogging, bool pushMessaging);
    bool started() const { return started_; }
    std::string AgentVersion() const { return "local-1.0"; }
    std::string ReleaseVersion() const { return "1.0"; }
    void SetAge(int age);
    void SetUserId(const std::string& id);
    void SetPushListener(std::shared_ptr<PushListener> listener) { listener_ = std::move(listener); }
    void SetLocationReporting(bool on);
    // Returns the record status ("recorded", or why not).
    std::string LogEvent(const std::string& name, const Params* params = nullptr, bool timed = false);
    void EndTimedEvent(const std::string& name);

    // A push message arriving; true when the SDK displayed it itself.
    bool DeliverPush(const std::string& title);

    // The latest records of this run, oldest first (at most kKeptRecords; the file has all).
    const std::deque<nlohmann::ordered_json>& records() const { return records_; }
    static constexpr std::size_t kKeptRecords = 512;

  private:
    void Write(nlohmann::ordered_json record);

    std::string path_;
    bool started_ = false;
    std::shared_ptr<PushListener> listener_;
    std::deque<nlohmann::ordered_json> records_;
};

}  // namespace platform
