#include "api/abuse_guards.h"

#include <algorithm>
#include <functional>

namespace api {
namespace {

// An attempt that began this long ago has ended, whatever became of its process.
constexpr std::int64_t kAttemptLifeMs = 60000;

// A record of AttemptLimiter: a failures, b attempts in flight, c last failure, d last begin.
struct Attempts {
    GuardRecord& r;
    std::int64_t& failures() { return r.a; }
    std::int64_t& inFlight() { return r.b; }
    std::int64_t& lastFailureMs() { return r.c; }
    std::int64_t& lastBeginMs() { return r.d; }
};

}  // namespace

ReplayGuard::Verdict ReplayGuard::Check(const std::string& mac, std::int64_t nowMs) {
    // A MAC is the server's own HMAC, out of a sender's choosing, so 64 bits of it tell requests
    // apart (a false repeat among millions is about 1 in 10^13) at a fraction of the memory.
    // The key in 12 characters, within a short string's own storage.
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    std::uint64_t hash = std::hash<std::string>{}(mac);
    std::string key = "r";
    for (int i = 0; i < 11; ++i, hash >>= 6) key.push_back(kDigits[hash & 63]);
    const auto first = store_.FirstUse(key, nowMs, nowMs + keepMs_);
    if (!first) return Verdict::Full;
    return *first ? Verdict::First : Verdict::Repeated;
}

std::int64_t AttemptLimiter::Begin(const std::string& key, std::int64_t nowMs) {
    const auto wait = store_.Update(prefix_ + key, nowMs, [&](GuardRecord& record) -> std::int64_t {
        Attempts e{record};
        if (nowMs - e.lastBeginMs() > kAttemptLifeMs) e.inFlight() = 0;
        const std::int64_t counted = e.failures() + e.inFlight();
        std::int64_t wait = 0;
        if (counted >= policy_.freeFailures) {
            if (e.inFlight() > 0) {
                wait = policy_.baseDelayMs;  // one attempt at a time past the free ones
            } else {
                const int doublings =
                    static_cast<int>(std::min<std::int64_t>(e.failures() - policy_.freeFailures, 30));
                const std::int64_t delay =
                    std::min(policy_.maxDelayMs, policy_.baseDelayMs << std::max(0, doublings));
                wait = std::max<std::int64_t>(0, e.lastFailureMs() + delay - nowMs);
            }
        }
        if (wait == 0) {
            ++e.inFlight();
            e.lastBeginMs() = nowMs;
        }
        record.expiresMs = std::max(record.expiresMs, nowMs + kAttemptLifeMs);
        return wait;
    });
    return wait ? *wait : policy_.baseDelayMs;  // under a flood of keys: wait
}

void AttemptLimiter::End(const std::string& key, bool success, std::int64_t nowMs) {
    store_.Update(prefix_ + key, nowMs, [&](GuardRecord& record) -> std::int64_t {
        Attempts e{record};
        e.inFlight() = std::max<std::int64_t>(0, e.inFlight() - 1);
        if (success) {
            if (policy_.successClears) e.failures() = 0;
        } else {
            ++e.failures();
            e.lastFailureMs() = nowMs;
        }
        if (e.failures() == 0 && e.inFlight() == 0)
            record.expiresMs = 0;
        else
            record.expiresMs = std::max(
                {record.expiresMs, e.lastFailureMs() + policy_.maxDelayMs, e.lastBeginMs() + kAttemptLifeMs});
        return 0;
    });
}

void AttemptLimiter::Cancel(const std::string& key, std::int64_t nowMs) {
    store_.Update(prefix_ + key, nowMs, [&](GuardRecord& record) -> std::int64_t {
        Attempts e{record};
        e.inFlight() = std::max<std::int64_t>(0, e.inFlight() - 1);
        if (e.failures() == 0 && e.inFlight() == 0) record.expiresMs = 0;
        return 0;
    });
}

bool HourlyQuota::Take(const std::string& key, std::int64_t nowMs) {
    constexpr std::int64_t kHour = 3600 * 1000;
    // a: start of the current fixed hour, b: actions in it, c: actions in the hour before.
    const auto taken = store_.Update(prefix_ + key, nowMs, [&](GuardRecord& r) -> std::int64_t {
        const std::int64_t hour = nowMs / kHour * kHour;
        if (r.a != hour) {
            r.c = r.a == hour - kHour ? r.b : 0;
            r.a = hour;
            r.b = 0;
        }
        const std::int64_t earlier = r.c * (kHour - (nowMs - hour)) / kHour;
        if (earlier + r.b >= limit_) return 0;
        ++r.b;
        r.expiresMs = hour + 2 * kHour;
        return 1;
    });
    return taken && *taken == 1;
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
