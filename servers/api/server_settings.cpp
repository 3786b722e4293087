/*
 * Binds the members of a ServerSettings to file keys, command line options and ranges, and fills
 * them from a TOML file. The SettingsTable keeps references to the members, so what it reads is
 * written straight into the struct, which must outlive the table. A member whose key is absent
 * from the file keeps the value it had. File and options write to the same members, so the source
 * applied last wins.
 */
#include "api/server_settings.h"

#include "api/client_address.h"

#include <limits>

namespace api {

// The aliases h and r end with this function, but the table's references bind to the members of s
// itself and stay valid after the return. A range must fit its member's type, since the table
// checks the value as a 64-bit integer and then casts it.
void DeclareSettings(common::SettingsTable& t, ServerSettings& s) {
    constexpr std::int64_t kInt32 = std::numeric_limits<std::int32_t>::max();
    // Texts without a choice list are stored as given: the table requires a string but does not
    // check the form that the help describes.
    t.Text("listen", "--listen", "HOST:PORT or [IPv6]:PORT to serve on (port 0 picks a free one)", s.listen);
    t.Text("admin", "--admin", "HOST:PORT of the admin listener (/healthz, /metrics)", s.admin);
    t.Text("db", "--db", "SQLite database file, or a postgresql:// URL", s.db);
    t.Text("api_key_file", "--api-key-file",
           "file with the envelope key text (default: api.key beside the database)", s.apiKeyFile);
    t.Text("identity_key_file", "--identity-key-file",
           "file with the local identity provider's secret (default: identity.key beside the database)",
           s.identityKeyFile);
    // Both "warning" and "warn" are accepted; spdlog reads them as the same level.
    t.Text("log_level", "--log-level", "trace, debug, info, warning, error, critical or off", s.logLevel,
           {"trace", "debug", "info", "warning", "warn", "error", "critical", "off"});
    t.Text("log_format", "--log-format", "text or json", s.logFormat, {"text", "json"});
    t.Text("min_game_version", "--min-game-version", "oldest game version served", s.api.minGameVersion);
    t.Integer("time_show_ads", "--time-show-ads", "interstitial spacing in seconds sent to the game",
              s.api.timeShowAds, 0, 86400);
    t.Integer("tax_per_kill", "--tax-per-kill", "percentage taken from match payouts", s.api.taxPerKill, 0,
              100);
    t.Text("public_url", "--public-url", "base URL of referral links (default: http://LISTEN/)",
           s.api.publicUrl);
    t.Integer("token_days", "--token-days", "lifetime of access tokens in days", s.tokenDays, 0, 3650);

    HttpLimits& h = s.http;
    // The bound is shifted as a 64-bit value and comes to 1073741824 bytes, 1 GiB.
    t.Integer("http.max_body_bytes", "--max-body-bytes", "largest request body accepted", h.maxBodyBytes, 64,
              std::int64_t{1} << 30);
    t.Integer("http.max_header_bytes", "--max-header-bytes", "largest request header accepted",
              h.maxHeaderBytes, 1024, std::int64_t{1} << 20);
    // The file gives a plain count of milliseconds, here from a tenth of a second to ten minutes.
    t.Milliseconds("http.request_timeout_ms", "--request-timeout-ms",
                   "time for a whole request, header and body", h.requestTimeout, 100, 600000);
    t.Milliseconds("http.idle_timeout_ms", "--idle-timeout-ms",
                   "kept-alive connections without a request are closed after this", h.idleTimeout, 100,
                   3600000);
    t.Integer("http.connections_per_address", "--connections-per-address",
              "open connections one client address may hold", h.connectionsPerAddress, 1, 1000000);
    t.Integer("http.max_connections", "--max-connections",
              "open connections in all; when full, the longest idle one is closed for a new one",
              h.maxConnections, 1, 1000000);
    t.Integer("http.backlog", "--backlog", "connections waiting to be accepted", h.backlog, 1, 65535);
    t.Integer("http.io_threads", "--io-threads", "threads holding the connections", h.ioThreads, 1, 64);
    t.Integer("http.threads", "--threads", "worker threads running requests", h.workers, 1, 1024);
    t.Integer("http.max_queued", "--max-queued", "requests waiting for a worker; more are answered 503",
              h.maxQueued, 1, 1000000);
    // graceMs is a plain integer in ServerSettings, not a duration in HttpLimits, so it goes
    // through Integer despite its "http." key.
    t.Integer("http.grace_ms", "--grace-ms", "on SIGTERM, longest time for requests in flight to finish",
              s.graceMs, 0, 600000);
    // The parse runs only to refuse a bad entry; its result is dropped and the list keeps the
    // text.
    t.List("http.trusted_proxies", "--trusted-proxy",
           "CIDR of a proxy whose X-Forwarded-For, Forwarded and X-Real-IP name the client (repeatable)",
           h.trustedProxies, [](const std::string& cidr) { (void)ParseCidr(cidr); });

    TrustSettings& r = s.api.trust;
    t.Integer("trust.event_time_window_s", "--event-time-window",
              "seconds an envelope's EventTime may differ from the server's clock", r.eventTimeWindowSeconds,
              1, 86400);
    // An empty flag keeps a setting off the command line, so these limits can be set from the file
    // only.
    t.Integer("trust.max_token_gain_per_update", "", "", r.maxTokenGainPerUpdate, 0, kInt32);
    t.Integer("trust.max_heart_gain_per_update", "", "", r.maxHeartGainPerUpdate, 0, kInt32);
    t.Integer("trust.max_token_gain_per_hour", "", "", r.perHour.tokensPerHour, 0, kInt32);
    t.Integer("trust.max_heart_gain_per_hour", "", "", r.perHour.heartsPerHour, 0, kInt32);
    t.Integer("trust.play_kills_per_minute", "", "", r.playKillsPerMinute, 1, 6000);
    t.Integer("trust.play_burst_minutes", "", "", r.playBurstMinutes, 1, 24 * 60);
    t.Integer("trust.sign_in_failures_per_account", "", "", r.signInFailuresPerAccount, 1, 1000);
    t.Integer("trust.sign_in_failures_per_address", "", "", r.signInFailuresPerAddress, 1, 1000000);
    t.Integer("trust.sign_in_backoff_ms", "", "", r.signInBackoffMs, 1, 3600000);
    t.Integer("trust.sign_in_max_backoff_ms", "", "", r.signInMaxBackoffMs, 1, 86400000);
    t.Integer("trust.known_address_days", "", "", r.knownAddressDays, 1, 3650);
    t.Integer("trust.registrations_per_address_per_hour", "", "", r.registrationsPerAddressPerHour, 0,
              1000000);
    t.Integer("trust.analytics_per_day", "", "", r.analyticsPerDay, 0, 1000000);
    t.Integer("trust.analytics_max_bytes", "", "", r.analyticsMaxBytes, 2, std::int64_t{1} << 20);
    t.Integer("trust.memo_max_bytes", "", "", r.memoMaxBytes, 0, 65536);
}

// The table lives only for this call. Values are assigned as their keys are read, so after an
// exception out may already hold part of the file.
void LoadSettingsFile(const std::string& path, ServerSettings& out) {
    common::SettingsTable table;
    DeclareSettings(table, out);
    table.LoadFile(path);
}

}  // namespace api
