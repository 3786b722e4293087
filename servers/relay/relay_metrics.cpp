/*
 * Counts disconnects and pass times into fixed buckets of relaxed atomics, and turns those
 * counters into text. Sum adds the live counters of several hosts into a plain MetricsSnapshot,
 * and everything after that works on such copies. PrometheusText prints a snapshot as it stands,
 * while StatisticsLine expects the difference that Since makes from two of them. Both get their
 * median and 99th percentile from HandlingQuantile, which knows only the power-of-two buckets and
 * so answers with a bucket bound.
 */
#include "relay_metrics.h"

#include <bit>
#include <cmath>

#include <fmt/format.h>

#include "net/disconnect_cause.h"

namespace relay {

namespace {
// Underscores keep each cause a single word in the space-separated statistics line.
std::string Label(size_t cause) {
    std::string s = net::CauseName(static_cast<net::DisconnectCause>(cause));
    for (char& c : s)
        if (c == ' ') c = '_';
    return s;
}
}  // namespace

void HostMetrics::Disconnected(uint32_t cause) {
    // A cause of kCauses (16) or more is counted in slot 0 instead of writing past the array.
    disconnects[cause < kCauses ? cause : 0].fetch_add(1, std::memory_order_relaxed);
}

void HostMetrics::Handled(double seconds) {
    // A negative time is raised to 0 first, since converting a negative double to an unsigned
    // integer is undefined.
    auto us = static_cast<uint64_t>(std::max(0.0, seconds * 1e6));
    // bit_width gives the bucket whose upper bound is 2^i microseconds: 0 goes to bucket 0, 1 to
    // bucket 1, and 1000 to bucket 10, which holds 512 to 1023. The last bucket, 23, also takes
    // everything longer.
    size_t bucket = std::min<size_t>(kHandlingBuckets - 1, std::bit_width(us));
    handling[bucket].fetch_add(1, std::memory_order_relaxed);
}

double MetricsSnapshot::HandlingQuantile(double q) const {
    uint64_t total = 0;
    for (auto n : handling) total += n;
    if (total == 0) return 0;
    // The rank of the pass looked for, rounded up. With 4 passes in bucket 8 and 6 in bucket 10, q
    // = 0.5 wants the 5th; seen goes from 4 to 10, so the answer is 2^10 microseconds, 0.001024 s.
    uint64_t want = static_cast<uint64_t>(std::ceil(q * total)), seen = 0;
    for (size_t i = 0; i < kHandlingBuckets; ++i) {
        seen += handling[i];
        if (seen >= want) return std::ldexp(1.0, static_cast<int>(i)) / 1e6;  // the bucket's upper bound
    }
    return std::ldexp(1.0, kHandlingBuckets) / 1e6;
}

MetricsSnapshot MetricsSnapshot::Since(const MetricsSnapshot& e) const {
    // Starting from a copy keeps peers and rooms at their present values, as they are gauges and a
    // difference would mean nothing. The rest are unsigned counters, so e must be an older
    // snapshot of the same hosts or the subtraction wraps around.
    MetricsSnapshot d = *this;
    d.messagesIn -= e.messagesIn, d.messagesOut -= e.messagesOut, d.bytesIn -= e.bytesIn,
        d.bytesOut -= e.bytesOut;
    d.datagramsIn -= e.datagramsIn, d.datagramsOut -= e.datagramsOut, d.sendCalls -= e.sendCalls;
    d.resent -= e.resent, d.refused -= e.refused;
    for (size_t i = 0; i < kBatchBuckets; ++i) d.batchSizes[i] -= e.batchSizes[i];
    for (size_t i = 0; i < kCauses; ++i) d.disconnects[i] -= e.disconnects[i];
    for (size_t i = 0; i < kHandlingBuckets; ++i) d.handling[i] -= e.handling[i];
    return d;
}

MetricsSnapshot Sum(const std::vector<const HostMetrics*>& hosts) {
    MetricsSnapshot s;
    // Each counter is loaded on its own while the host keeps counting, so two fields of one
    // snapshot may stem from slightly different moments.
    auto r = [](const auto& a) { return a.load(std::memory_order_relaxed); };
    for (const HostMetrics* h : hosts) {
        s.peers += r(h->peers), s.rooms += r(h->rooms);
        s.messagesIn += r(h->messagesIn), s.messagesOut += r(h->messagesOut);
        s.bytesIn += r(h->bytesIn), s.bytesOut += r(h->bytesOut);
        s.datagramsIn += r(h->datagramsIn), s.datagramsOut += r(h->datagramsOut);
        s.sendCalls += r(h->sendCalls), s.resent += r(h->resent), s.refused += r(h->refused);
        for (size_t i = 0; i < kBatchBuckets; ++i) s.batchSizes[i] += r(h->batchSizes[i]);
        for (size_t i = 0; i < kCauses; ++i) s.disconnects[i] += r(h->disconnects[i]);
        for (size_t i = 0; i < kHandlingBuckets; ++i) s.handling[i] += r(h->handling[i]);
    }
    return s;
}

std::string PrometheusText(const MetricsSnapshot& m) {
    std::string out;
    auto metric = [&](const char* name, const char* type, const char* help) {
        out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, type);
    };
    metric("rivetfall_relay_peers", "gauge", "Connected peers.");
    out += fmt::format("rivetfall_relay_peers {}\n", m.peers);
    metric("rivetfall_relay_rooms", "gauge", "Open rooms.");
    out += fmt::format("rivetfall_relay_rooms {}\n", m.rooms);
    metric("rivetfall_relay_messages_total", "counter", "Messages taken in and handed out.");
    out += fmt::format("rivetfall_relay_messages_total{{direction=\"in\"}} {}\n", m.messagesIn);
    out += fmt::format("rivetfall_relay_messages_total{{direction=\"out\"}} {}\n", m.messagesOut);
    metric("rivetfall_relay_bytes_total", "counter", "UDP payload bytes received and sent.");
    out += fmt::format("rivetfall_relay_bytes_total{{direction=\"in\"}} {}\n", m.bytesIn);
    out += fmt::format("rivetfall_relay_bytes_total{{direction=\"out\"}} {}\n", m.bytesOut);
    metric("rivetfall_relay_datagrams_total", "counter", "UDP datagrams received and sent.");
    out += fmt::format("rivetfall_relay_datagrams_total{{direction=\"in\"}} {}\n", m.datagramsIn);
    out += fmt::format("rivetfall_relay_datagrams_total{{direction=\"out\"}} {}\n", m.datagramsOut);
    metric("rivetfall_relay_resent_total", "counter", "Reliable segments sent again.");
    out += fmt::format("rivetfall_relay_resent_total {}\n", m.resent);
    metric("rivetfall_relay_refused_datagrams_total", "counter",
           "Datagrams refused as malformed or unknown.");
    out += fmt::format("rivetfall_relay_refused_datagrams_total {}\n", m.refused);
    metric("rivetfall_relay_send_batch_size", "histogram", "Datagrams per send system call.");
    uint64_t calls = 0, total = 0;
    for (size_t i = 0; i < kBatchBuckets; ++i) {
        // Prometheus buckets are cumulative, so each line repeats the calls of the smaller sizes.
        calls += m.batchSizes[i];
        // Bucket i ends at 2^(i+1) - 1 datagrams: 1, 3, 7 and so on up to 127, then +Inf for the
        // last.
        std::string le = i + 1 == kBatchBuckets ? "+Inf" : std::to_string((1u << (i + 1)) - 1);
        out += fmt::format("rivetfall_relay_send_batch_size_bucket{{le=\"{}\"}} {}\n", le, calls);
    }
    // The datagrams sent serve as the histogram's sum. Its count is taken from the buckets, not
    // from sendCalls, so it matches the +Inf line.
    total = m.datagramsOut;
    out += fmt::format("rivetfall_relay_send_batch_size_sum {}\nrivetfall_relay_send_batch_size_count {}\n",
                       total, calls);
    metric("rivetfall_relay_disconnects_total", "counter", "Peers that left, by cause.");
    // A cause gets a line only once it has occurred.
    for (size_t i = 0; i < kCauses; ++i)
        if (m.disconnects[i] > 0)
            out += fmt::format("rivetfall_relay_disconnects_total{{cause=\"{}\"}} {}\n", Label(i),
                               m.disconnects[i]);
    metric("rivetfall_relay_handling_seconds", "summary",
           "Time the relay takes over one pass of traffic (taking in to handing out).");
    out += fmt::format("rivetfall_relay_handling_seconds{{quantile=\"0.5\"}} {}\n", m.HandlingQuantile(0.5));
    out +=
        fmt::format("rivetfall_relay_handling_seconds{{quantile=\"0.99\"}} {}\n", m.HandlingQuantile(0.99));
    uint64_t passes = 0;
    for (auto n : m.handling) passes += n;
    out += fmt::format("rivetfall_relay_handling_seconds_count {}\n", passes);
    return out;
}

std::string StatisticsLine(const MetricsSnapshot& d, double seconds) {
    std::string drops;
    // Starts at 1, so whatever Disconnected filed under slot 0 is left out here, though
    // PrometheusText shows it.
    for (size_t i = 1; i < kCauses; ++i)
        if (d.disconnects[i] > 0)
            drops += fmt::format("{}{}={}", drops.empty() ? "" : ",", Label(i), d.disconnects[i]);
    // Guards the rates against division by zero; 1200 messages over 60 seconds print as 20/s.
    double s = seconds > 0 ? seconds : 1;
    return fmt::format(
        "statistics: peers={} rooms={} messages_in={} messages_out={} ({:.0f}/s in, {:.0f}/s out) "
        "datagrams_out={} refused={} disconnects={} handling_p50={:.3f}ms handling_p99={:.3f}ms",
        d.peers, d.rooms, d.messagesIn, d.messagesOut, d.messagesIn / s, d.messagesOut / s, d.datagramsOut,
        d.refused, drops.empty() ? "none" : drops, d.HandlingQuantile(0.5) * 1000,
        d.HandlingQuantile(0.99) * 1000);
}

}  // namespace relay
