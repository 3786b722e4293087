// Counters of the server in the Prometheus text format: requests by event and status, a latency
// histogram, open connections, what was refused by a limit, the worker queue, the database's
// statements (latency and errors) and the process's memory, descriptors and CPU time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace api {

class Metrics {
  public:
    void Request(std::string_view event, int status, double seconds);
    void Refused(std::string_view reason);
    void ConnectionOpened() { ++open_; }
    void ConnectionClosed() { --open_; }
    std::int64_t openConnections() const { return open_.load(); }
    void QueueChanged(int by) { queued_ += by; }
    std::string Render() const;

  private:
    static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                        0.1,   0.25,   0.5,   1,    2.5,   10};
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, std::uint64_t> refused_;
    std::array<std::uint64_t, kBuckets.size() + 1> buckets_{};
    double latencySum_ = 0;
    std::uint64_t latencyCount_ = 0;
    std::atomic<std::int64_t> open_{0};
    std::atomic<std::int64_t> queued_{0};
};

// Every database statement of the process: its time and whether it failed.
struct DatabaseTimings {
    static void Statement(double seconds, bool failed);
    static std::string Render();
};

}  // namespace api
