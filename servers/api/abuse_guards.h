// Guards against abuse, over a GuardStore (this process's memory, or the database that every
// process of a deployment shares): sealed requests seen before, sign-in attempts with back-off,
// and counted actions per key in a sliding hour. All are safe to use from several threads.
#pragma once

#include "api/guard_store.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace api {

// Remembers each sealed request's MAC until its time window has passed, so a captured request is
// accepted once.
class ReplayGuard {
  public:
    ReplayGuard(GuardStore& store, std::int64_t keepSeconds) : store_(store), keepMs_(keepSeconds * 1000) {}
    enum class Verdict { First, Repeated, Full };
    Verdict Check(const std::string& mac, std::int64_t nowMs);

  private:
    GuardStore& store_;
    std::int64_t keepMs_;
};

// Attempts per key (an account and address, an address): `freeFailures` failures are allowed,
// then each further attempt waits twice as long as the one before (from `baseDelayMs` up to
// `maxDelayMs`) after the last failure. Attempts in flight count as failures until they end, so
// parallel guessers are held to the same number. A key is forgotten `maxDelayMs` after its last
// failure; with `successClears` a success forgets it at once.
class AttemptLimiter {
  public:
    struct Policy {
        int freeFailures = 5;
        std::int64_t baseDelayMs = 1000;
        std::int64_t maxDelayMs = 15 * 60 * 1000;
        bool successClears = true;
    };
    AttemptLimiter(GuardStore& store, std::string prefix, Policy policy)
        : store_(store), prefix_(std::move(prefix)), policy_(policy) {}

    // 0 when the attempt may go ahead (and is then in flight), else milliseconds to wait.
    std::int64_t Begin(const std::string& key, std::int64_t nowMs);
    void End(const std::string& key, bool success, std::int64_t nowMs);
    // An attempt begun here that did not happen after all (another key refused it).
    void Cancel(const std::string& key, std::int64_t nowMs);

  private:
    GuardStore& store_;
    std::string prefix_;
    Policy policy_;
};

// At most `limit` actions per key in any hour (a sliding window of two fixed hours, the earlier
// one weighed by how much of it is still inside the hour).
class HourlyQuota {
  public:
    HourlyQuota(GuardStore& store, std::string prefix, std::int64_t limit)
        : store_(store), prefix_(std::move(prefix)), limit_(limit) {}
    bool Take(const std::string& key, std::int64_t nowMs);

  private:
    GuardStore& store_;
    std::string prefix_;
    std::int64_t limit_;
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
