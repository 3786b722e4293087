#include "relay_settings.h"

#include <fmt/format.h>
#include <toml++/toml.h>
#include <CLI/CLI.hpp>
#include <set>
#include <stdexcept>

#include "net/region_table.h"

namespace relay {

RelaySettings DefaultSettings() {
    RelaySettings s;
    for (const char* code : {"eu", "asia", "us"}) s.regions.push_back({code, net::kDefaultRelayAddress});
    return s;
}

static RegionBinding ParseRegion(const std::string& text) {
    auto eq = text.find('=');
    RegionBinding b;
    std::string host;
    uint16_t port;
    if (eq == std::string::npos || eq == 0)
        throw std::runtime_error("region must read CODE=HOST:PORT: " + text);
    b.code = text.substr(0, eq);
    b.address = text.substr(eq + 1);
    if (!net::ParseAddress(b.address, host, port)) throw std::runtime_error("bad region address: " + text);
    return b;
}

// A present key of the wrong type is an error, not a silent default.
template <class T>
static void Read(const toml::table& t, const char* key, T& out) {
    if (!t.contains(key)) return;
    auto v = t[key].value<T>();
    if (!v) throw std::runtime_error(fmt::format("setting {} has the wrong type", key));
    out = *v;
}

void LoadSettingsFile(const std::string& path, RelaySettings& out) {
    toml::table t;
    try {
        t = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw std::runtime_error(fmt::format("{}: {}", path, e.description()));
    }
    Read(t, "app_id", out.core.appId);
    Read(t, "log_level", out.logLevel);
    Read(t, "log_format", out.logFormat);
    Read(t, "admin", out.admin);
    Read(t, "stats_interval_s", out.statsSeconds);
    Read(t, "listing", out.listing);
    Read(t, "listing_lease_s", out.leaseSeconds);
    Read(t, "advertise_host", out.advertiseHost);
    Read(t, "log_file", out.logFile);
    Read(t, "workers", out.workers);
    static const std::set<std::string> known = {
        "app_id",           "log_level", "log_format",      "admin",          "regions",  "limits",
        "stats_interval_s", "listing",   "listing_lease_s", "advertise_host", "log_file", "workers"};
    for (auto& [key, node] : t)
        if (!known.count(std::string(key.str())))
            throw std::runtime_error(fmt::format("{}: unknown setting {}", path, key.str()));
    if (t.contains("regions") && !t["regions"].is_table())
        throw std::runtime_error(path + ": regions must be a table of CODE = \"HOST:PORT\"");
    if (t.contains("limits") && !t["limits"].is_table())
        throw std::runtime_error(path + ": limits must be a table");
    if (auto* regions = t["regions"].as_table()) {
        out.regions.clear();
        for (auto& [code, address] : *regions) {
            auto a = address.value<std::string>();
            if (!a)
                throw std::runtime_error(
                    fmt::format("{}: region {} needs an address string", path, code.str()));
            out.regions.push_back(ParseRegion(std::string(code.str()) + "=" + *a));
        }
    }
    if (auto* limits = t["limits"].as_table()) {
        int64_t maxPeers = static_cast<int64_t>(out.maxPeersPerHost),
                maxRooms = static_cast<int64_t>(out.core.maxRooms);
        int64_t maxCached = static_cast<int64_t>(out.core.maxCachedEvents);
        Read(*limits, "max_peers_per_host", maxPeers);
        Read(*limits, "max_rooms", maxRooms);
        Read(*limits, "max_cached_events", maxCached);
        Read(*limits, "max_players_per_room", out.core.maxPlayersPerRoom);
        Read(*limits, "messages_per_second", out.core.messagesPerSecond);
        Read(*limits, "message_burst", out.core.messageBurst);
        Read(*limits, "address_share", out.core.addressShare);
        Read(*limits, "connects_per_second", out.core.connectsPerSecond);
        Read(*limits, "connect_burst", out.core.connectBurst);
        Read(*limits, "max_connections_per_address", out.core.maxConnectionsPerAddress);
        if (limits->contains("exempt_addresses")) {
            auto* list = (*limits)["exempt_addresses"].as_array();
            if (!list) throw std::runtime_error(path + ": exempt_addresses must be a list of addresses");
            for (auto& a : *list) {
                auto text = a.value<std::string>();
                if (!text) throw std::runtime_error(path + ": exempt_addresses must be a list of addresses");
                out.core.exemptAddresses.push_back(*text);
            }
        }
        double windowMs = out.sendWindowSeconds * 1000;
        Read(*limits, "send_window_ms", windowMs);
        out.sendWindowSeconds = windowMs / 1000.0;
        if (maxPeers <= 0 || maxRooms <= 0 || maxCached <= 0)
            throw std::runtime_error(path + ": limits must be positive");
        out.maxPeersPerHost = static_cast<size_t>(maxPeers);
        out.core.maxRooms = static_cast<size_t>(maxRooms);
        out.core.maxCachedEvents = static_cast<size_t>(maxCached);
    }
}

bool ParseSettings(int argc, char** argv, RelaySettings& out, std::string& helpText) {
    CLI::App app{"rivetfall-relay: rooms, properties, remote calls and state stream over UDP"};
    std::string config;
    std::vector<std::string> regions;
    std::optional<std::string> appId;
    std::optional<size_t> maxPeers, maxRooms;
    std::optional<int> maxPlayers, perAddress, workers;
    std::optional<double> rate, burst, windowMs, connectRate;
    std::optional<std::string> logLevel, logFormat, admin, listing, advertise, logFile;
    std::optional<double> statsSeconds, lease;
    std::vector<std::string> exempt;
    app.add_option("--config", config, "TOML settings file")->check(CLI::ExistingFile);
    app.add_option("--region", regions, "region served at an address, CODE=HOST:PORT (repeatable)");
    app.add_option("--app-id", appId, "only clients with this application id are served (empty: any)");
    app.add_option("--max-peers", maxPeers, "connections per host");
    app.add_option("--max-rooms", maxRooms, "rooms per process");
    app.add_option("--max-players", maxPlayers, "largest room capacity (at most 32)");
    app.add_option("--messages-per-second", rate,
                   "sustained messages per second before a peer counts as flooding");
    app.add_option("--message-burst", burst, "messages a peer may send at once");
    app.add_option("--send-window-ms", windowMs,
                   "how long a recipient's output may wait to share a datagram (0: not at all)");
    app.add_option("--log-level", logLevel,
                   "trace, debug, info (the default), warning, error, critical or off");
    app.add_option("--log-format", logFormat, "text (the default) or json: one object per line");
    app.add_option("--admin", admin, "HOST:PORT serving /healthz and /metrics (port 0 picks one)");
    app.add_option("--stats-interval", statsSeconds, "seconds between two statistics lines (60)");
    app.add_option("--listing", listing, "redis://HOST:PORT: room listing shared by the region's processes");
    app.add_option("--listing-lease", lease,
                   "seconds after which a silent process's rooms leave the listing (3)");
    app.add_option("--advertise-host", advertise,
                   "host name clients reach this process at (default: the bound one)");
    app.add_option("--connects-per-second", connectRate, "sustained new connections per client address");
    app.add_option("--max-connections-per-address", perAddress,
                   "connections one client address may hold at once (32)");
    app.add_option("--exempt-address", exempt,
                   "client address served without per-address limits, e.g. a load generator (repeatable)");
    app.add_option("--workers", workers,
                   "hosts per address, each on a thread and port of its own, sharing the address (1)");
    app.add_option("--log-file", logFile, "log to this file instead of standard error; SIGHUP reopens it");
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        helpText = app.help();
        return false;
    } catch (const CLI::ParseError& e) {
        throw std::runtime_error(e.what());
    }
    out = DefaultSettings();
    if (!config.empty()) LoadSettingsFile(config, out);
    if (!regions.empty()) {
        out.regions.clear();
        for (auto& r : regions) out.regions.push_back(ParseRegion(r));
    }
    if (appId) out.core.appId = *appId;
    if (maxPeers) out.maxPeersPerHost = *maxPeers;
    if (maxRooms) out.core.maxRooms = *maxRooms;
    if (maxPlayers) out.core.maxPlayersPerRoom = *maxPlayers;
    if (rate) out.core.messagesPerSecond = *rate;
    if (burst) out.core.messageBurst = *burst;
    if (windowMs) out.sendWindowSeconds = *windowMs / 1000.0;
    if (logLevel) out.logLevel = *logLevel;
    if (logFormat) out.logFormat = *logFormat;
    if (admin) out.admin = *admin;
    if (statsSeconds) out.statsSeconds = *statsSeconds;
    if (listing) out.listing = *listing;
    if (lease) out.leaseSeconds = *lease;
    if (advertise) out.advertiseHost = *advertise;
    if (out.leaseSeconds < 1 || out.leaseSeconds > 60)
        throw std::runtime_error("listing lease must be 1..60 s");
    if (out.statsSeconds < 1) throw std::runtime_error("statistics interval must be at least 1 s");
    if (out.sendWindowSeconds < 0 || out.sendWindowSeconds > 0.05)
        throw std::runtime_error("send window must be 0..50 ms");
    if (connectRate) out.core.connectsPerSecond = *connectRate;
    if (perAddress) out.core.maxConnectionsPerAddress = *perAddress;
    out.core.exemptAddresses.insert(out.core.exemptAddresses.end(), exempt.begin(), exempt.end());
    if (logFile) out.logFile = *logFile;
    if (workers) out.workers = *workers;
    if (out.workers < 1 || out.workers > 64) throw std::runtime_error("workers must be 1..64");
    if (out.core.addressShare < 1 || out.core.connectsPerSecond <= 0 || out.core.connectBurst < 1 ||
        out.core.maxConnectionsPerAddress < 1)
        throw std::runtime_error("address limits must be positive (share, burst and connections at least 1)");
    const size_t peerLimit = 100000;
    if (out.maxPeersPerHost == 0 || out.maxPeersPerHost > peerLimit)
        throw std::runtime_error(fmt::format("max peers per address must be 1..{}", peerLimit));
    if (out.core.maxPlayersPerRoom < 1 || out.core.maxPlayersPerRoom > net::kMaxActor)
        throw std::runtime_error("max players must be 1..32");
    if (out.regions.empty()) throw std::runtime_error("no region to serve");
    return true;
}

}  // namespace relay
