// What a relay host counts for the statistics line and /metrics. The host's own thread writes
// the counters; the admin endpoint and the statistics line read them from other threads.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace relay {

inline constexpr size_t kBatchBuckets = 8;      // datagrams per send call: 1, 2-3, 4-7, ... 128 and more
inline constexpr size_t kHandlingBuckets = 24;  // handling time of a pass: below 2^i microseconds
inline constexpr size_t kCauses = 16;

struct HostMetrics {
    std::atomic<int64_t> peers{0}, rooms{0};
    std::atomic<uint64_t> messagesIn{0}, messagesOut{0}, bytesIn{0}, bytesOut{0};
    std::atomic<uint64_t> datagramsIn{0}, datagramsOut{0}, sendCalls{0}, resent{0}, refused{0};
    std::array<std::atomic<uint64_t>, kBatchBuckets> batchSizes{};
    std::array<std::atomic<uint64_t>, kCauses> disconnects{};  // by cause
    std::array<std::atomic<uint64_t>, kHandlingBuckets> handling{};

    void Disconnected(uint32_t cause);
    // One pass that handled traffic: from taking in its datagrams to handing the last out.
    void Handled(double seconds);
};

// A consistent-enough copy of one or several hosts' counters, summed.
struct MetricsSnapshot {
    int64_t peers = 0, rooms = 0;
    uint64_t messagesIn = 0, messagesOut = 0, bytesIn = 0, bytesOut = 0;
    uint64_t datagramsIn = 0, datagramsOut = 0, sendCalls = 0, resent = 0, refused = 0;
    std::array<uint64_t, kBatchBuckets> batchSizes{};
    std::array<uint64_t, kCauses> disconnects{};
    std::array<uint64_t, kHandlingBuckets> handling{};
    // Seconds below which the fraction `q` of the passes in `handling` took.
    double HandlingQuantile(double q) const;
    MetricsSnapshot Since(const MetricsSnapshot& earlier) const;
};

MetricsSnapshot Sum(const std::vector<const HostMetrics*>& hosts);
// Prometheus text exposition format.
std::string PrometheusText(const MetricsSnapshot& m);
// The one-line summary logged once a minute.
std::string StatisticsLine(const MetricsSnapshot& sinceLast, double seconds);

}  // namespace relay
