/*
 * Fills a ServerSettings from a TOML file, section by section. The file is parsed whole, then a
 * reader for the top level and one for each of the "http" and "trust" tables present copies the
 * values it is asked for into the caller's struct. Each reader ends by refusing keys nobody asked
 * for, so the list of calls is also the list of accepted settings. Settings the file leaves out
 * keep the value the struct came with.
 */
#include "api/server_settings.h"

#include <fmt/format.h>
#include <toml++/toml.h>

#include <set>
#include <stdexcept>

namespace api {
namespace {

// Reads one table and remembers each key requested. It holds references to the path and the table,
// so both must outlive it; the prefix ("http.") only serves error texts.
class Reader {
  public:
    Reader(const std::string& path, const toml::table& table, std::string prefix)
        : path_(path), table_(table), prefix_(std::move(prefix)) {}
    // Every key of the table must have been read.
    void Finish() const {
        // Must run after the last read, since a key not yet asked for counts as unknown: a
        // misspelt "backlogs" under http is reported as "http.backlogs".
        for (const auto& [key, node] : table_) {
            if (!known_.contains(std::string(key.str())))
                throw std::runtime_error(fmt::format("{}: unknown setting {}{}", path_, prefix_, key.str()));
        }
    }
    // An absent key leaves `out` untouched, which is how defaults survive. Whatever is not a
    // std::string is read as a TOML integer: 0 passes, -1 is refused, and 5.0 or true is the wrong
    // type.
    template <class T>
    void operator()(const char* key, T& out) {
        known_.insert(key);
        if (!table_.contains(key)) return;
        if constexpr (std::is_same_v<T, std::string>) {
            auto v = table_[key].value<std::string>();
            if (!v) Wrong(key, "a string");
            out = *v;
        } else {
            const toml::node& node = *table_.get(key);
            if (!node.is_integer()) Wrong(key, "an integer");
            const std::int64_t v = *node.value<std::int64_t>();
            if (v < 0)
                throw std::runtime_error(fmt::format("{}: {}{} must not be negative", path_, prefix_, key));
            out = static_cast<T>(v);
        }
    }
    // Marks a subtable's name as known so that Finish accepts it; its contents are checked by a
    // reader of their own.
    void Table(const char* key) { known_.insert(key); }

  private:
    [[noreturn]] void Wrong(const char* key, const char* what) {
        throw std::runtime_error(fmt::format("{}: {}{} must be {}", path_, prefix_, key, what));
    }
    const std::string& path_;
    const toml::table& table_;
    std::string prefix_;
    std::set<std::string> known_;
};

// Null means the section is absent and its defaults stand. The result points into `t`, which must
// stay alive while it is read.
const toml::table* SubTable(const std::string& path, const toml::table& t, const char* key) {
    if (!t.contains(key)) return nullptr;
    if (!t[key].is_table()) throw std::runtime_error(fmt::format("{}: {} must be a table", path, key));
    return t[key].as_table();
}

}  // namespace

// Values are written as they are read, so an error in "trust" leaves `out` with the top-level and
// http values already changed.
void LoadSettingsFile(const std::string& path, ServerSettings& out) {
    toml::table t;
    try {
        t = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw std::runtime_error(fmt::format("{}: {}", path, e.description()));
    }
    {
        Reader r(path, t, "");
        r("listen", out.listen);
        r("admin", out.admin);
        r("db", out.db);
        r("api_key_file", out.apiKeyFile);
        r("identity_key_file", out.identityKeyFile);
        r("log_level", out.logLevel);
        r("log_format", out.logFormat);
        r("min_game_version", out.api.minGameVersion);
        r("time_show_ads", out.api.timeShowAds);
        r("tax_per_kill", out.api.taxPerKill);
        r("public_url", out.api.publicUrl);
        r("token_days", out.tokenDays);
        r.Table("http");
        r.Table("trust");
        r.Finish();
    }
    if (const auto* h = SubTable(path, t, "http")) {
        Reader r(path, *h, "http.");
        r("max_body_bytes", out.http.maxBodyBytes);
        r("max_header_bytes", out.http.maxHeaderBytes);
        // The reader cannot fill a duration, so plain integers stand in; they start from the
        // current timeouts so that an absent key writes the same value back.
        std::int64_t requestMs = out.http.requestTimeout.count(), idleMs = out.http.idleTimeout.count();
        r("request_timeout_ms", requestMs);
        r("idle_timeout_ms", idleMs);
        out.http.requestTimeout = std::chrono::milliseconds(requestMs);
        out.http.idleTimeout = std::chrono::milliseconds(idleMs);
        r("connections_per_address", out.http.connectionsPerAddress);
        r("max_connections", out.http.maxConnections);
        r("backlog", out.http.backlog);
        r("io_threads", out.http.ioThreads);
        r("threads", out.http.workers);
        r("max_queued", out.http.maxQueued);
        r("grace_ms", out.graceMs);
        r.Finish();
    }
    if (const auto* tr = SubTable(path, t, "trust")) {
        Reader r(path, *tr, "trust.");
        TrustSettings& s = out.api.trust;
        r("event_time_window_s", s.eventTimeWindowSeconds);
        r("max_token_gain_per_update", s.maxTokenGainPerUpdate);
        r("max_heart_gain_per_update", s.maxHeartGainPerUpdate);
        r("max_token_gain_per_hour", s.perHour.tokensPerHour);
        r("max_heart_gain_per_hour", s.perHour.heartsPerHour);
        r("sign_in_failures_per_account", s.signInFailuresPerAccount);
        r("sign_in_failures_per_address", s.signInFailuresPerAddress);
        r("sign_in_backoff_ms", s.signInBackoffMs);
        r("sign_in_max_backoff_ms", s.signInMaxBackoffMs);
        r("registrations_per_address_per_hour", s.registrationsPerAddressPerHour);
        r("analytics_per_day", s.analyticsPerDay);
        r("analytics_max_bytes", s.analyticsMaxBytes);
        r("memo_max_bytes", s.memoMaxBytes);
        r.Finish();
    }
}

}  // namespace api
