/*
 * Keeps four in-memory guards, each with one mutex held for a whole call, so checking and
 * recording are one step for other threads. Callers pass in the current time, and old entries are
 * dropped during later calls, with no timer. AttemptLimiter needs a pair of calls: a Begin that
 * returns 0 must be followed by End for the same key.
 */
#include "api/abuse_guards.h"

#include <algorithm>
#include <functional>

namespace api {

ReplayGuard::ReplayGuard(std::int64_t keepSeconds, std::size_t maxEntries)
    : keepSeconds_(keepSeconds), maxEntries_(maxEntries) {}

ReplayGuard::Verdict ReplayGuard::Check(const std::string& mac, std::int64_t nowSeconds) {
    // A MAC is the server's own HMAC, out of a sender's choosing, so 64 bits of it tell requests
    // apart (a false repeat among millions is about 1 in 10^13) at a fraction of the memory.
    const std::uint64_t key = std::hash<std::string>{}(mac);
    std::lock_guard lock(mutex_);
    // Stops at the first unexpired entry, which relies on insertion order. With keepSeconds 60, a
    // MAC seen at 100 is forgotten at 160.
    while (!expiry_.empty() && expiry_.front().first <= nowSeconds) {
        seen_.erase(expiry_.front().second);
        expiry_.pop_front();
    }
    if (seen_.contains(key)) return Verdict::Repeated;
    // A full guard records nothing, so the same MAC may be tried again once older ones expire.
    if (seen_.size() >= maxEntries_) return Verdict::Full;
    seen_.insert(key);
    expiry_.emplace_back(nowSeconds + keepSeconds_, key);
    return Verdict::First;
}

AttemptLimiter::AttemptLimiter(Policy policy, std::size_t maxKeys) : policy_(policy), maxKeys_(maxKeys) {}

std::int64_t AttemptLimiter::WaitFor(const Entry& e, std::int64_t nowMs) const {
    const int counted = e.failures + e.inFlight;
    if (counted < policy_.freeFailures) return 0;
    if (e.inFlight > 0) return policy_.baseDelayMs;  // one attempt at a time past the free ones
    // Nothing is in flight here, so the difference is not negative. With the default policy 5
    // failures wait 1000 ms, 7 wait 4000, and 15 reach the 900000 cap.
    const int doublings = std::min(e.failures - policy_.freeFailures, 30);
    const std::int64_t delay = std::min(policy_.maxDelayMs, policy_.baseDelayMs << doublings);
    return std::max<std::int64_t>(0, e.lastFailureMs + delay - nowMs);
}

void AttemptLimiter::Prune(std::int64_t nowMs) {
    for (auto it = entries_.begin(); it != entries_.end();) {
        // Entries in flight stay, because End must still find them.
        const bool stale = it->second.inFlight == 0 && nowMs - it->second.lastFailureMs > policy_.maxDelayMs;
        it = stale ? entries_.erase(it) : std::next(it);
    }
}

std::int64_t AttemptLimiter::Begin(const std::string& key, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= maxKeys_) Prune(nowMs);
        if (entries_.size() >= maxKeys_) return policy_.baseDelayMs;  // under a flood of keys: wait
        it = entries_.emplace(key, Entry{}).first;
    }
    const std::int64_t wait = WaitFor(it->second, nowMs);
    if (wait > 0) return wait;
    ++it->second.inFlight;
    return 0;
}

void AttemptLimiter::End(const std::string& key, bool success, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return;
    Entry& e = it->second;
    e.inFlight = std::max(0, e.inFlight - 1);
    if (success) {
        e.failures = 0;
        // The entry must outlive other attempts in flight.
        if (e.inFlight == 0) entries_.erase(it);
        return;
    }
    ++e.failures;
    e.lastFailureMs = nowMs;
}

HourlyQuota::HourlyQuota(std::int64_t limit, std::size_t maxKeys) : limit_(limit), maxKeys_(maxKeys) {}

bool HourlyQuota::Take(const std::string& key, std::int64_t nowSeconds) {
    std::lock_guard lock(mutex_);
    auto it = times_.find(key);
    if (it == times_.end()) {
        if (times_.size() >= maxKeys_) {
            // A key whose newest action is an hour old has nothing left to count.
            std::erase_if(times_, [&](const auto& kv) { return kv.second.back() <= nowSeconds - 3600; });
            if (times_.size() >= maxKeys_) return false;
        }
        it = times_.emplace(key, std::deque<std::int64_t>{}).first;
    }
    auto& times = it->second;
    while (!times.empty() && times.front() <= nowSeconds - 3600) times.pop_front();
    if (static_cast<std::int64_t>(times.size()) >= limit_) return false;
    times.push_back(nowSeconds);
    return true;
}

bool LogThrottle::Allow(const char* reason, std::int64_t nowSeconds) {
    std::lock_guard lock(mutex_);
    // Keys are the text of the reason, and a new one starts at zero lines.
    auto& [second, lines] = lines_[reason];
    if (second != nowSeconds) {
        second = nowSeconds;
        lines = 0;
    }
    return ++lines <= perSecond_;
}

}  // namespace api
