// Where the abuse guards keep their state: this process's memory (one server on a SQLite file),
// or the database's guard_state table, which every process on one PostgreSQL database shares (a
// fleet behind a load balancer then holds one replay window and one set of limits).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace api {

class AccountStore;

// Four numbers per key, kept until `expiresMs` (wall-clock milliseconds); 0 drops the record.
struct GuardRecord {
    std::int64_t a = 0, b = 0, c = 0, d = 0;
    std::int64_t expiresMs = 0;
};

class GuardStore {
  public:
    virtual ~GuardStore() = default;
    using Change = std::function<std::int64_t(GuardRecord&)>;
    // Runs `change` on the record of `key` (all zero when absent or expired) as one atomic step
    // across every process sharing the store, keeps what it leaves, and returns what it returns;
    // nullopt when the store is full.
    virtual std::optional<std::int64_t> Update(const std::string& key, std::int64_t nowMs,
                                               const Change& change) = 0;
    // True the first time `key` is used while it is remembered (until `expiresMs`); nullopt
    // when the store is full.
    virtual std::optional<bool> FirstUse(const std::string& key, std::int64_t nowMs,
                                         std::int64_t expiresMs) = 0;
};

class MemoryGuardStore final : public GuardStore {
  public:
    explicit MemoryGuardStore(std::size_t maxKeys) : maxKeys_(maxKeys) {}
    std::optional<std::int64_t> Update(const std::string& key, std::int64_t nowMs,
                                       const Change& change) override;
    std::optional<bool> FirstUse(const std::string& key, std::int64_t nowMs, std::int64_t expiresMs) override;

  private:
    // Finds or makes the live record of `key`; null when full.
    GuardRecord* Find(const std::string& key, std::int64_t nowMs);
    std::size_t maxKeys_;
    std::mutex mutex_;
    std::unordered_map<std::string, GuardRecord> records_;
    std::int64_t lastPruneMs_ = 0;
};

class DatabaseGuardStore final : public GuardStore {
  public:
    explicit DatabaseGuardStore(AccountStore& store) : store_(store) {}
    std::optional<std::int64_t> Update(const std::string& key, std::int64_t nowMs,
                                       const Change& change) override;
    std::optional<bool> FirstUse(const std::string& key, std::int64_t nowMs, std::int64_t expiresMs) override;

  private:
    void PruneNowAndThen(std::int64_t nowMs);
    AccountStore& store_;
    std::mutex mutex_;
    std::int64_t lastPruneMs_ = 0;
};

}  // namespace api
