/*
 * Keeps the guards' keyed records behind two operations, either in a map under a mutex or by
 * passing each call on to the AccountStore. In memory, both operations go through Find, which
 * gives a live or blank record, or null when the map is full. Its pointer may be used only while
 * the caller holds the mutex.
 */
#include "api/guard_store.h"

#include "api/account_store.h"

namespace api {

GuardRecord* MemoryGuardStore::Find(const std::string& key, std::int64_t nowMs) {
    auto it = records_.find(key);
    if (it != records_.end()) {
        // The expiry instant itself counts as expired: a record kept until 5000 is live at 4999
        // and blank at 5000.
        if (it->second.expiresMs <= nowMs) it->second = GuardRecord{};
        return &it->second;
    }
    // Expired records go at most once a second, so a flood at the bound costs no scan per request.
    if (records_.size() >= maxKeys_ && nowMs - lastPruneMs_ >= 1000) {
        lastPruneMs_ = nowMs;
        std::erase_if(records_, [nowMs](const auto& kv) { return kv.second.expiresMs <= nowMs; });
    }
    if (records_.size() >= maxKeys_) return nullptr;
    return &records_.emplace(key, GuardRecord{}).first->second;
}

std::optional<std::int64_t> MemoryGuardStore::Update(const std::string& key, std::int64_t nowMs,
                                                     const Change& change) {
    std::lock_guard lock(mutex_);
    GuardRecord* r = Find(key, nowMs);
    if (!r) return std::nullopt;
    const std::int64_t out = change(*r);
    // A change that leaves an expiry of 0 or in the past gives its slot back at once.
    if (r->expiresMs <= nowMs) records_.erase(key);
    return out;
}

std::optional<bool> MemoryGuardStore::FirstUse(const std::string& key, std::int64_t nowMs,
                                               std::int64_t expiresMs) {
    std::lock_guard lock(mutex_);
    GuardRecord* r = Find(key, nowMs);
    if (!r) return std::nullopt;
    if (r->expiresMs > nowMs) return false;
    r->expiresMs = expiresMs;
    return true;
}

void DatabaseGuardStore::PruneNowAndThen(std::int64_t nowMs) {
    {
        std::lock_guard lock(mutex_);
        if (nowMs - lastPruneMs_ < 10000) return;
        lastPruneMs_ = nowMs;
    }
    // The time was noted under the lock first, so other threads skip this prune while it runs
    // unlocked.
    store_.PruneGuards(nowMs);
}

std::optional<std::int64_t> DatabaseGuardStore::Update(const std::string& key, std::int64_t nowMs,
                                                       const Change& change) {
    PruneNowAndThen(nowMs);
    return store_.UpdateGuard(key, nowMs, change);
}

std::optional<bool> DatabaseGuardStore::FirstUse(const std::string& key, std::int64_t nowMs,
                                                 std::int64_t expiresMs) {
    PruneNowAndThen(nowMs);
    return store_.FirstGuardUse(key, nowMs, expiresMs);
}

}  // namespace api
