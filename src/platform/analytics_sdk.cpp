/*
 * Turns each analytics call into a JSON record and hands it to Write, which keeps the latest ones
 * in memory and appends them to the file when there is one. Only LogEvent depends on Start having
 * been called; the other calls record at any time. Incoming pushes go to the listener first, and
 * its answer is recorded too.
 */
#include "platform/analytics_sdk.h"

#include <fstream>

namespace platform {

AnalyticsSdk::AnalyticsSdk(std::string dataDir)
    : path_(dataDir.empty() ? "" : dataDir + "/analytics.jsonl") {}

void AnalyticsSdk::Write(nlohmann::ordered_json record) {
    // The oldest record makes room first, so the deque never exceeds kKeptRecords.
    if (records_.size() >= kKeptRecords) records_.pop_front();
    records_.push_back(record);
    if (path_.empty()) return;
    std::ofstream out(path_, std::ios::app);
    // The replace handler substitutes invalid UTF-8 in a name or parameter; the default handler
    // would throw from dump.
    if (out) out << record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

void AnalyticsSdk::Start(const std::string& apiKey, bool crashReporting, bool errorLogging,
                         bool pushMessaging) {
    started_ = true;
    // The key is a credential: only whether one was given is recorded.
    Write({{"op", "start"},
           {"has_api_key", !apiKey.empty()},
           {"crash_reporting", crashReporting},
           {"error_logging", errorLogging},
           {"push_messaging", pushMessaging}});
}

void AnalyticsSdk::SetAge(int age) {
    Write({{"op", "set_age"}, {"age", age}});
}
void AnalyticsSdk::SetUserId(const std::string& id) {
    Write({{"op", "set_user_id"}, {"user_id", id}});
}
void AnalyticsSdk::SetLocationReporting(bool on) {
    Write({{"op", "location_reporting"}, {"on", on}});
}

std::string AnalyticsSdk::LogEvent(const std::string& name, const Params* params, bool timed) {
    if (!started_) return "not started";
    nlohmann::ordered_json r{{"op", "log_event"}, {"name", name}, {"timed", timed}};
    if (params) {
        nlohmann::ordered_json p = nlohmann::ordered_json::object();
        // Params is a sorted map, so parameters are written in key order, not in the caller's
        // order.
        for (auto& [k, v] : *params) p[k] = v;
        r["params"] = p;
    }
    Write(std::move(r));
    return "recorded";
}

void AnalyticsSdk::EndTimedEvent(const std::string& name) {
    Write({{"op", "end_timed_event"}, {"name", name}});
}

bool AnalyticsSdk::DeliverPush(const std::string& title) {
    // With no listener set the push counts as unhandled, so the answer is true.
    bool handled = listener_ && listener_->OnNotificationReceived(title);
    Write({{"op", "push_received"}, {"title", title}, {"shown_by_sdk", !handled}});
    return !handled;
}

}  // namespace platform
