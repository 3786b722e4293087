/*
 * Counts answered requests and refusals and renders them for a Prometheus scrape. One mutex guards
 * the maps and the histogram, so the totals in a scrape agree with each other, while the
 * open-connection gauge is atomic and changes independently. A latency is recorded in a single
 * slot, and rendering adds the slots up.
 */
#include "api/metrics.h"

#include <fmt/format.h>

namespace api {

void Metrics::Request(std::string_view event, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(event.empty() ? "none" : event), status}];
    // Bounds are inclusive: 0.03 s passes 0.025 and stops at index 5 (0.05), as exactly 0.05 s
    // does. Anything above 10 s falls into the extra last slot, index 12.
    std::size_t i = 0;
    while (i < kBuckets.size() && seconds > kBuckets[i]) ++i;
    ++buckets_[i];
    latencySum_ += seconds;
    ++latencyCount_;
}

void Metrics::Refused(std::string_view reason) {
    std::lock_guard lock(mutex_);
    ++refused_[std::string(reason)];
}

std::string Metrics::Render() const {
    std::lock_guard lock(mutex_);
    std::string out;
    out += "# HELP rivetfall_api_requests_total Requests answered, by event and status.\n";
    out += "# TYPE rivetfall_api_requests_total counter\n";
    for (const auto& [key, count] : requests_)
        out += fmt::format("rivetfall_api_requests_total{{event=\"{}\",status=\"{}\"}} {}\n", key.first,
                           key.second, count);
    out += "# HELP rivetfall_api_request_duration_seconds Time from a request's first byte to its answer.\n";
    out += "# TYPE rivetfall_api_request_duration_seconds histogram\n";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        // A Prometheus bucket counts all requests up to its bound, so the lower slots are
        // included.
        cumulative += buckets_[i];
        out += fmt::format("rivetfall_api_request_duration_seconds_bucket{{le=\"{}\"}} {}\n", kBuckets[i],
                           cumulative);
    }
    // The slot above 10 s is not read here, because +Inf covers every request and so equals the
    // total count.
    out += fmt::format("rivetfall_api_request_duration_seconds_bucket{{le=\"+Inf\"}} {}\n", latencyCount_);
    out += fmt::format("rivetfall_api_request_duration_seconds_sum {}\n", latencySum_);
    out += fmt::format("rivetfall_api_request_duration_seconds_count {}\n", latencyCount_);
    out += "# HELP rivetfall_api_open_connections Connections open now.\n";
    out += "# TYPE rivetfall_api_open_connections gauge\n";
    out += fmt::format("rivetfall_api_open_connections {}\n", open_.load());
    out += "# HELP rivetfall_api_refused_total Connections and requests refused by a limit, by reason.\n";
    out += "# TYPE rivetfall_api_refused_total counter\n";
    for (const auto& [reason, count] : refused_)
        out += fmt::format("rivetfall_api_refused_total{{reason=\"{}\"}} {}\n", reason, count);
    return out;
}

}  // namespace api
