// In-memory guards against abuse: sealed requests seen before, sign-in attempts with back-off,
// and counted actions per key in a sliding hour. All are safe to use from several threads and
// hold a bounded number of keys.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace api {

// Remembers each sealed request's MAC until its time window has passed, so a captured request is
// accepted once.
class ReplayGuard {
  public:
    ReplayGuard(std::int64_t keepSeconds, std::size_t maxEntries);
    enum class Verdict { First, Repeated, Full };
    Verdict Check(const std::string& mac, std::int64_t nowSeconds);

  private:
    std::mutex mutex_;
    std::int64_t keepSeconds_;
    std::size_t maxEntries_;
    std::unordered_set<std::uint64_t> seen_;                     // hashes of the MACs
    std::deque<std::pair<std::int64_t, std::uint64_t>> expiry_;  // in insertion (and so expiry) order
};

// Attempts per key (an account, an address): `freeFailures` failures in a row are allowed, then
// each further attempt waits twice as long as the one before (from `baseDelayMs` up to
// `maxDelayMs`) after the last failure. Attempts in flight count as failures until they end, so
// parallel guessers are held to the same number.
class AttemptLimiter {
  public:
    struct Policy {
        int freeFailures = 5;
        std::int64_t baseDelayMs = 1000;
        std::int64_t maxDelayMs = 15 * 60 * 1000;
    };
    explicit AttemptLimiter(Policy policy, std::size_t maxKeys = 200000);

    // 0 when the attempt may go ahead (and is then in flight), else milliseconds to wait.
    std::int64_t Begin(const std::string& key, std::int64_t nowMs);
    void End(const std::string& key, bool success, std::int64_t nowMs);

  private:
    struct Entry {
        int failures = 0;
        int inFlight = 0;
        std::int64_t lastFailureMs = 0;
    };
    std::int64_t WaitFor(const Entry& e, std::int64_t nowMs) const;
    void Prune(std::int64_t nowMs);

    Policy policy_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

// At most `limit` actions per key in any hour.
class HourlyQuota {
  public:
    HourlyQuota(std::int64_t limit, std::size_t maxKeys = 200000);
    bool Take(const std::string& key, std::int64_t nowSeconds);

  private:
    std::int64_t limit_;
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> times_;
};

// At most `perSecond` log lines a second for each reason, so a flood of refusals cannot flood
// the log (the metrics still count every one).
class LogThrottle {
  public:
    explicit LogThrottle(int perSecond = 10) : perSecond_(perSecond) {}
    bool Allow(const char* reason, std::int64_t nowSeconds);

  private:
    int perSecond_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::pair<std::int64_t, int>> lines_;  // reason -> (second, lines)
};

}  // namespace api
