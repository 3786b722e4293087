/*
 * Builds the relay's settings in three layers: built-in defaults, then an optional TOML file, then
 * the command line, with later layers replacing earlier ones. The command line has to be parsed
 * first because it names the file, so its values wait in local variables until the file has been
 * loaded. The range checks at the end look at the merged result, whichever layer a value came
 * from. Regions from the file and from options go through the same parser. Exempt addresses are
 * the exception to replacing: those of the file and of the options add up.
 */
#include "relay_settings.h"

#include <fmt/format.h>
#include <toml++/toml.h>
#include <CLI/CLI.hpp>
#include <limits>
#include <stdexcept>

#include "common/settings_table.h"
#include "net/enet_transport.h"
#include "net/region_table.h"

namespace relay {

// The three region codes share one address, so a relay started without a file or options serves
// them all from a single endpoint. The other fields keep the initial values given in the struct.
RelaySettings DefaultSettings() {
    RelaySettings s;
    for (const char* code : {"eu", "asia", "us"}) s.regions.push_back({code, net::kDefaultRelayAddress});
    return s;
}

// Splits at the first '=': "eu=HOST:7000" gives code "eu" and address "HOST:7000". Both
// LoadSettingsFile and the --region option end up here, so the two sources accept the same form.
static RegionBinding ParseRegion(const std::string& text) {
    auto eq = text.find('=');
    RegionBinding b;
    std::string host;
    uint16_t port;
    // A position of 0 means there is nothing before the '=', and a region without a code is
    // refused just like text without any '='.
    if (eq == std::string::npos || eq == 0)
        throw std::runtime_error("region must read CODE=HOST:PORT: " + text);
    b.code = text.substr(0, eq);
    b.address = text.substr(eq + 1);
    // The parse serves as a check: host and port are dropped, and the binding keeps the address as
    // text.
    if (!net::ParseAddress(b.address, host, port)) throw std::runtime_error("bad region address: " + text);
    return b;
}

// The file's settings, each declared once with the type it must have.
void LoadSettingsFile(const std::string& path, RelaySettings& out) {
    // The calls below declare keys and their targets; LoadFile then reads the file against them.
    // The lambdas hold a reference to out, which is fine because the table does not outlive this
    // call. The checks that depend on several settings are in ParseSettings, so calling this
    // function alone does not run them.
    common::SettingsTable table;
    table.Text("app_id", "", "", out.core.appId);
    table.Text("transport", "", "", out.transport);
    table.Text("log_level", "", "", out.logLevel);
    table.Text("log_format", "", "", out.logFormat);
    table.Text("admin", "", "", out.admin);
    table.Real("stats_interval_s", "", "", [&out](double v) { out.statsSeconds = v; });
    table.Text("listing", "", "", out.listing);
    table.Real("listing_lease_s", "", "", [&out](double v) { out.leaseSeconds = v; });
    table.Text("advertise_host", "", "", out.advertiseHost);
    table.Text("log_file", "", "", out.logFile);
    table.Table("regions", [&out](const toml::node& node) {
        const auto* regions = node.as_table();
        if (!regions) throw std::runtime_error("must be a table of CODE = \"HOST:PORT\"");
        // A regions table in the file replaces the whole default list instead of adding to it. An
        // empty table therefore leaves no region, which ParseSettings refuses unless --region
        // supplies one.
        out.regions.clear();
        for (auto& [code, address] : *regions) {
            auto a = address.value<std::string>();
            if (!a) throw std::runtime_error(fmt::format("region {} needs an address string", code.str()));
            // The pair is joined back into CODE=HOST:PORT so that ParseRegion can check it and
            // word its errors as it does for the command line.
            out.regions.push_back(ParseRegion(std::string(code.str()) + "=" + *a));
        }
    });
    // The limits below with this bound have no practical maximum at this stage. The real maximum
    // of peers per host depends on the transport, which is known for certain only after the
    // command line has been applied.
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    table.Integer("limits.max_peers_per_host", "", "", out.maxPeersPerHost, 1, kMost);
    table.Integer("limits.max_rooms", "", "", out.core.maxRooms, 1, kMost);
    table.Integer("limits.max_cached_events", "", "", out.core.maxCachedEvents, 1, kMost);
    // The full int range is let through here because ParseSettings checks the capacity after the
    // merge. A file value that is too large can thus still be replaced with --max-players.
    table.Integer("limits.max_players_per_room", "", "", out.core.maxPlayersPerRoom,
                  std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    table.Real("limits.messages_per_second", "", "", [&out](double v) { out.core.messagesPerSecond = v; });
    table.Real("limits.message_burst", "", "", [&out](double v) { out.core.messageBurst = v; });
    table.Real("limits.address_share", "", "", [&out](double v) { out.core.addressShare = v; });
    table.Real("limits.connects_per_second", "", "", [&out](double v) { out.core.connectsPerSecond = v; });
    table.Real("limits.connect_burst", "", "", [&out](double v) { out.core.connectBurst = v; });
    // Gathered in a separate list and appended after the load, so addresses already in out are
    // kept.
    std::vector<std::string> exempt;
    table.List("limits.exempt_addresses", "", "", exempt);
    // The file gives milliseconds and the settings hold seconds: 5 becomes 0.005. The send window
    // below is converted the same way.
    table.Real("limits.pump_ms", "", "", [&out](double v) { out.pumpSeconds = v / 1000.0; });
    table.Real("limits.send_window_ms", "", "", [&out](double v) { out.sendWindowSeconds = v / 1000.0; });
    table.LoadFile(path);
    out.core.exemptAddresses.insert(out.core.exemptAddresses.end(), exempt.begin(), exempt.end());
}

// When help is asked for, helpText is filled and out is left untouched. A throw after the merge
// has begun leaves out partly filled, so its contents must not be used then.
bool ParseSettings(int argc, char** argv, RelaySettings& out, std::string& helpText) {
    CLI::App app{"rivetfall-relay: rooms, properties, remote calls and state stream over UDP"};
    std::string config;
    std::vector<std::string> regions;
    // An empty optional means the option was not given. This lets an explicit zero win over the
    // file: --send-window-ms 0 turns off a window the file had set, which a plain number with a
    // default of 0 could not express.
    std::optional<std::string> appId;
    std::optional<size_t> maxPeers, maxRooms;
    std::optional<int> maxPlayers;
    std::optional<double> rate, burst, pumpMs, windowMs, connectRate;
    std::optional<std::string> transport, logLevel, logFormat, admin, listing, advertise, logFile;
    std::optional<double> statsSeconds, lease;
    std::vector<std::string> exempt;
    // The existence check is part of parsing, so a wrong path is reported as a command-line error
    // before any setting is touched.
    app.add_option("--config", config, "TOML settings file")->check(CLI::ExistingFile);
    app.add_option("--region", regions, "region served at an address, CODE=HOST:PORT (repeatable)");
    app.add_option("--app-id", appId, "only clients with this application id are served (empty: any)");
    app.add_option("--max-peers", maxPeers, "connections per address (at most 4095 on ENet)");
    app.add_option("--max-rooms", maxRooms, "rooms per process");
    app.add_option("--max-players", maxPlayers, "largest room capacity (at most 32)");
    app.add_option("--messages-per-second", rate,
                   "sustained messages per second before a peer counts as flooding");
    app.add_option("--message-burst", burst, "messages a peer may send at once");
    app.add_option("--pump-ms", pumpMs, "ENet: shortest time between two passes over a host, milliseconds");
    app.add_option("--transport", transport, "datagram (batched, the default) or enet");
    app.add_option("--send-window-ms", windowMs,
                   "datagram: how long a recipient's output may wait to share a datagram (0: not at all)");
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
    app.add_option("--exempt-address", exempt,
                   "client address served without per-address limits, e.g. a load generator (repeatable)");
    app.add_option("--log-file", logFile, "log to this file instead of standard error; SIGHUP reopens it");
    try {
        // CallForHelp derives from ParseError in CLI11, so its handler must come first; in the
        // other order a request for help would be reported as an error. Other parse errors are
        // turned into std::runtime_error, the type the rest of this function throws.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        helpText = app.help();
        return false;
    } catch (const CLI::ParseError& e) {
        throw std::runtime_error(e.what());
    }
    // This order sets the precedence: defaults, file, options. Whatever out held before the call
    // is discarded.
    out = DefaultSettings();
    if (!config.empty()) LoadSettingsFile(config, out);
    if (!regions.empty()) {
        // Regions given as options replace the list as a whole. With eu and us in the file, a
        // single --region asia=HOST:PORT serves asia alone.
        out.regions.clear();
        for (auto& r : regions) out.regions.push_back(ParseRegion(r));
    }
    if (appId) out.core.appId = *appId;
    if (maxPeers) out.maxPeersPerHost = *maxPeers;
    if (maxRooms) out.core.maxRooms = *maxRooms;
    if (maxPlayers) out.core.maxPlayersPerRoom = *maxPlayers;
    if (rate) out.core.messagesPerSecond = *rate;
    if (burst) out.core.messageBurst = *burst;
    if (pumpMs) out.pumpSeconds = *pumpMs / 1000.0;
    if (windowMs) out.sendWindowSeconds = *windowMs / 1000.0;
    if (transport) out.transport = *transport;
    if (logLevel) out.logLevel = *logLevel;
    if (logFormat) out.logFormat = *logFormat;
    if (admin) out.admin = *admin;
    if (statsSeconds) out.statsSeconds = *statsSeconds;
    if (listing) out.listing = *listing;
    if (lease) out.leaseSeconds = *lease;
    if (advertise) out.advertiseHost = *advertise;
    // From here on the merged values are checked, so the limits hold for the file as well as for
    // the options.
    if (out.leaseSeconds < 1 || out.leaseSeconds > 60)
        throw std::runtime_error("listing lease must be 1..60 s");
    if (out.statsSeconds < 1) throw std::runtime_error("statistics interval must be at least 1 s");
    if (out.transport != "datagram" && out.transport != "enet")
        throw std::runtime_error("transport must be datagram or enet: " + out.transport);
    // Compared in seconds: 20 ms is stored as 0.02 and passes, 60 ms is stored as 0.06 and is
    // refused.
    if (out.sendWindowSeconds < 0 || out.sendWindowSeconds > 0.05)
        throw std::runtime_error("send window must be 0..50 ms");
    if (connectRate) out.core.connectsPerSecond = *connectRate;
    // Added to the file's addresses, unlike --region, which replaces them.
    out.core.exemptAddresses.insert(out.core.exemptAddresses.end(), exempt.begin(), exempt.end());
    if (logFile) out.logFile = *logFile;
    // The connection rate may be a fraction, such as 0.5 for one connection in two seconds, but a
    // share or burst below 1 is refused.
    if (out.core.addressShare < 1 || out.core.connectsPerSecond <= 0 || out.core.connectBurst < 1)
        throw std::runtime_error("address limits must be positive (share and burst at least 1)");
    if (out.pumpSeconds < 0 || out.pumpSeconds > 0.05)
        throw std::runtime_error("pump interval must be 0..50 ms");
    // The limit follows the transport finally chosen: 5000 peers are accepted with datagram and
    // refused with enet.
    const size_t peerLimit = out.transport == "enet" ? 4095 : 100000;
    if (out.maxPeersPerHost == 0 || out.maxPeersPerHost > peerLimit)
        throw std::runtime_error(fmt::format("max peers per address must be 1..{}", peerLimit));
    if (out.core.maxPlayersPerRoom < 1 || out.core.maxPlayersPerRoom > net::kMaxActor)
        throw std::runtime_error("max players must be 1..32");
    if (out.regions.empty()) throw std::runtime_error("no region to serve");
    return true;
}

}  // namespace relay
