// rivetfall-api: the reference game API server, and its operator commands.
#include "api/account_store.h"
#include "api/api_routes.h"
#include "api/client_address.h"
#include "api/game_api.h"
#include "api/http_server.h"
#include "api/key_file.h"
#include "api/password.h"
#include "api/registration.h"
#include "api/server_settings.h"

#include "common/server_log.h"
#include "common/settings_table.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

// Whole seconds since 1970, the unit in which MakeClock's other clock counts too, so callers need
// not know which of the two they hold.
std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The server's clock: the system's, or "YYYY-MM-DDTHH:MM:SSZ" at start-up running on from there
// (--utc-now, so a run can be set to any day and hour). Empty when the text is not such a time.
api::GameApi::Clock MakeClock(const std::string& start) {
    // No text means the option was not given, so an empty function is returned only for text that
    // fails the checks below.
    if (start.empty()) return SystemNow;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    // %n stores how many characters were read and does not count towards the 6. A missing Z leaves
    // `used` at 0, and trailing text makes it smaller than the length: "2024-01-02T03:04:05Zx"
    // gives 20 against 21. Both are refused.
    if (std::sscanf(start.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != static_cast<int>(start.size()) || h > 23 || mi > 59 || s > 59)
        return {};
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    // Catches dates that have the right form but are not in the calendar, such as 2024-02-30.
    if (!day.ok()) return {};
    // For "2024-01-02T03:04:05Z" this is 19724 days * 86400 + 11045 = 1704164645.
    const std::int64_t at =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::sys_days(day).time_since_epoch())
            .count() +
        h * 3600 + mi * 60 + s;
    // Elapsed time comes from the steady clock, so a correction of the system's time neither moves
    // this clock nor turns it back.
    const auto began = std::chrono::steady_clock::now();
    return [at, began] {
        return at + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began)
                        .count();
    };
}

// Places a key file in the database file's folder: "data/game.db" and "api.key" give
// "data/api.key", while a bare "game.db" gives "api.key". A PostgreSQL URL has no folder, so the
// name stays relative to the working directory.
std::string BesideDatabase(const std::string& db, const std::string& name) {
    if (api::IsPostgresUrl(db)) return name;
    const std::filesystem::path dir = std::filesystem::path(db).parent_path();
    return (dir.empty() ? std::filesystem::path(name) : dir / name).string();
}

// The password of `account add`, from standard input (without echo on a terminal).
std::string ReadPassword() {
    // With piped input there is no prompt and no terminal setting to change; the password is then
    // simply the first line.
    const bool tty = isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        // The prompt goes to stderr, which leaves stdout to the command's result.
        std::fprintf(stderr, "password: ");
        tcgetattr(STDIN_FILENO, &old);
        // Only a copy is changed; `old` must stay as read, because it is what restores the
        // terminal below.
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        // With echo off the user's Enter is not shown either, so the line is ended here.
        std::fprintf(stderr, "\n");
    }
    // getline drops only the '\n'. Input with CRLF line ends would otherwise leave a '\r' in the
    // password, and the hash would never match what the player types.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// As many connections as descriptors allow: the soft limit is raised to the hard one.
std::size_t DescriptorBudget() {
    rlimit limit{};
    // When the limit cannot be read, a budget of 1024 is assumed.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        // Read again because setrlimit may fail; the budget must follow the limit really in force.
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    // 64 descriptors are kept back for everything that is not a client connection: a limit of 1024
    // gives 960. At 128 or below the answer is a flat 64, so the subtraction can never wrap
    // around.
    return limit.rlim_cur > 128 ? static_cast<std::size_t>(limit.rlim_cur) - 64 : 64;
}

// Loopback and private (RFC 1918, unique local) addresses, and localhost.
bool IsPrivateHost(const std::string& host) {
    if (host == "localhost") return true;
    return api::TrustedProxies({"127.0.0.0/8", "10.0.0.0/8", "172.16.0.0/12", "192.168.0.0/16", "::1/128",
                                "fc00::/7", "fe80::/10"})
        .Contains(host);
}

// Finds the settings file before the real parsing, since the file has to be loaded first for
// options to override it. The first occurrence wins. A final "--config" without a value yields an
// empty string here and is left for the parser to report.
std::string ConfigArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--config" && i + 1 < argc) return argv[i + 1];
        // 9 is the length of "--config=".
        if (a.starts_with("--config=")) return a.substr(9);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    ::umask(077);  // database, journal and key files are the owner's alone
    api::ServerSettings settings;
    // Left empty unless a setting fills it; an empty value after Bind means the URL is built from
    // the bound address.
    settings.api.publicUrl.clear();
    common::SettingsTable table;
    api::DeclareSettings(table, settings);
    const std::string configFile = ConfigArgument(argc, argv);
    if (!configFile.empty()) {
        try {
            // Must come before app.parse: both write to the same settings, and the later write
            // wins.
            table.LoadFile(configFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "rivetfall-api: %s\n", e.what());
            return 2;
        }
    }
    CLI::App app{"rivetfall-api: the game API server"};
    // The file is already loaded by now. The option is declared so that the parser accepts it and
    // --help lists it.
    std::string config = configFile;
    app.add_option("--config", config, "TOML settings file; options given here override it");
    table.AddOptions(app);
    std::string utcNow;
    app.add_option("--utc-now", utcNow,
                   "the clock's date and time at start-up, YYYY-MM-DDTHH:MM:SSZ (default: the system's)");

    auto* account = app.add_subcommand("account", "manage accounts")->fallthrough();
    auto* add = account->add_subcommand("add", "create an e-mail account; the password is read from stdin")
                    ->fallthrough();
    std::string email, name, tierExpired;
    add->add_option("--email", email)->required();
    add->add_option("--name", name, "display name (default: the part of the e-mail before '@')");
    std::int64_t supporterLevel = 0;
    add->add_option("--supporter-level", supporterLevel, "supporter tier: 0 free, 3 casual, 4 hardcore")
        ->check(CLI::IsMember({0, 3, 4}));
    add->add_option("--tier-expired", tierExpired, "end of the supporter tier, as shown to the player");
    auto* revoke = account->add_subcommand("revoke", "sign an account out everywhere (its access tokens)")
                       ->fallthrough();
    std::string revokeEmail;
    revoke->add_option("--email", revokeEmail)->required();
    // Plain "account" without add or revoke is a usage error.
    account->require_subcommand(1);
    // Usage errors exit with 2, as every refusal of the settings does.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help arrives here as an exception too, with exit code 0; app.exit prints the help or
        // the error and returns its code.
        return app.exit(e) == 0 ? 0 : 2;
    }
    const api::GameApi::Clock Now = MakeClock(utcNow);
    if (!Now) {
        std::fprintf(stderr, "rivetfall-api: --utc-now: '%s' is not YYYY-MM-DDTHH:MM:SSZ\n", utcNow.c_str());
        return 2;
    }
    // The Date header then follows --utc-now like the game itself. It has to be set before
    // settings.http is handed to the server.
    settings.http.clock = Now;
    try {
        // Log lines go to stderr; stdout carries only the "listening on" lines.
        spdlog::set_default_logger(spdlog::stderr_logger_mt("rivetfall-api"));
        common::SetUpLogging(settings.logLevel, settings.logFormat);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rivetfall-api: %s\n", e.what());
        return 2;
    }
    try {
        // Done after parsing, because the default place depends on the final database setting.
        if (settings.apiKeyFile.empty()) settings.apiKeyFile = BesideDatabase(settings.db, "api.key");
        if (settings.identityKeyFile.empty())
            settings.identityKeyFile = BesideDatabase(settings.db, "identity.key");
        api::AccountStore store(settings.db);

        if (add->parsed()) {
            // Checked before the password is asked for, so a mistyped address fails without a
            // prompt.
            if (email.find('@') == std::string::npos)
                throw std::runtime_error("--email needs an e-mail address");
            const std::string password = ReadPassword();
            if (password.size() < 8) throw std::runtime_error("the password needs at least 8 characters");
            api::NewAccount a;
            a.email = email;
            a.passwordHash = api::HashPassword(password);
            a.name = name.empty() ? email.substr(0, email.find('@')) : name;
            a.supporterLevel = supporterLevel;
            a.tierExpired = tierExpired;
            const auto id = store.Create(a, Now());
            std::cout << "account " << id << " created\n";
            return 0;
        }
        if (revoke->parsed()) {
            const auto found = store.FindEmail(revokeEmail);
            if (!found) throw std::runtime_error("no account has the e-mail " + revokeEmail);
            const auto count = store.RevokeAllAccessTokens(found->first);
            std::cout << "account " << found->first << ": " << count << " access tokens revoked\n";
            return 0;
        }

        // Placed after the account commands, which return earlier, so running those never creates
        // key files.
        settings.api.apiKey = api::LoadOrCreateKey(settings.apiKeyFile);
        settings.api.identitySecret = api::LoadOrCreateKey(settings.identityKeyFile);
        // Days to seconds: 7 days give 604800.
        settings.api.tokenLifetimeSeconds = settings.tokenDays * 24 * 3600;
        api::ListenAddress listen, admin;
        try {
            listen = api::ParseListenAddress(settings.listen);
            if (!settings.admin.empty()) admin = api::ParseListenAddress(settings.admin);
            // Refused up front: a bad proxy CIDR is a bad setting.
            (void)api::TrustedProxies(settings.http.trustedProxies);
        } catch (const std::invalid_argument& e) {
            // A bad address is a settings error and exits with 2; what reaches the outer catch
            // exits with 1.
            std::fprintf(stderr, "rivetfall-api: --listen/--admin/--trusted-proxy: %s\n", e.what());
            return 2;
        }
        // This only warns; the admin listener still starts on the address given.
        if (!settings.admin.empty() && !IsPrivateHost(admin.host))
            spdlog::warn(
                "the admin listener on {} is reachable from other machines: /metrics and /healthz "
                "belong on a loopback or private address",
                settings.admin);
        const std::size_t budget = DescriptorBudget();
        if (settings.http.maxConnections > budget) {
            spdlog::warn("at most {} connections fit the descriptor limit", budget);
            settings.http.maxConnections = budget;
        }

        // A client that goes away mid-answer must not end the server.
        std::signal(SIGPIPE, SIG_IGN);
        // SIGINT and SIGTERM are taken by sigwait below; every thread inherits the blocked mask.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        // Has to happen before the servers start their threads. A thread with these signals
        // unblocked could receive SIGTERM itself, and the default action would end the process
        // without the orderly shutdown below.
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        // The order of declaration matters: locals are destroyed in reverse, so the server goes
        // before the API, registration and metrics its handlers refer to.
        api::Metrics metrics;
        api::GameApi gameApi(store, settings.api, Now);
        gameApi.OnRefused([&metrics](const char* reason) { metrics.Refused(reason); });
        api::Registration registration(store, gameApi, Now);
        api::HttpServer server("api", api::ApiRoutes(gameApi, registration), settings.http, metrics);
        // Binding comes before Start, so a port in use ends the program before any request is
        // served. The result is the real port, also when 0 was asked for.
        const int bound = server.Bind(listen);
        // An IPv6 host needs brackets before ":port": "::1" is shown as "[::1]".
        const std::string shown =
            listen.host.find(':') != std::string::npos ? "[" + listen.host + "]" : listen.host;
        if (settings.api.publicUrl.empty())
            gameApi.SetPublicUrl("http://" + shown + ":" + std::to_string(bound) + "/");
        std::unique_ptr<api::HttpServer> adminServer;
        int adminPort = 0;
        if (!settings.admin.empty()) {
            // Starts from the defaults, not from settings.http, so the limits set for the public
            // listener do not apply here.
            api::HttpLimits limits;
            limits.ioThreads = 1;
            limits.workers = 1;
            limits.connectionsPerAddress = 16;
            limits.maxConnections = 64;
            limits.logRequests = false;
            static api::Metrics adminMetrics;  // the admin listener's own traffic is not the API's
            adminServer = std::make_unique<api::HttpServer>("admin", api::AdminRoutes(store, metrics), limits,
                                                            adminMetrics);
            adminPort = adminServer->Bind(admin);
        }
        // Both ports are bound by now; a failure on the admin port has already ended the program
        // before the API serves anything.
        server.Start();
        if (adminServer) adminServer->Start();
        std::printf("listening on %s:%d\n", shown.c_str(), bound);
        if (adminServer) {
            const std::string adminShown =
                admin.host.find(':') != std::string::npos ? "[" + admin.host + "]" : admin.host;
            std::printf("admin listening on %s:%d\n", adminShown.c_str(), adminPort);
        }
        // stdout is fully buffered when it is a pipe; without the flush a program waiting for
        // these lines would not see them.
        std::fflush(stdout);
        // For PostgreSQL only the word is logged, since a database URL can contain a password.
        spdlog::info("serving on {}:{} with {} I/O and {} worker threads, database {}", shown, bound,
                     settings.http.ioThreads, settings.http.workers,
                     api::IsPostgresUrl(settings.db) ? "PostgreSQL" : settings.db);

        int signal = 0;
        // The main thread waits here for as long as the server runs.
        sigwait(&stopSignals, &signal);
        spdlog::info("signal {}: finishing requests in flight (grace {} ms)", signal, settings.graceMs);
        // A second signal ends the process at once.
        std::thread([stopSignals] {
            int again = 0;
            sigwait(&stopSignals, &again);
            spdlog::warn("signal {} again: exiting now", again);
            // _Exit runs no destructors, so nothing still in flight can hold up the exit.
            std::_Exit(1);
        }).detach();
        // The API drains first while the admin listener keeps answering, so the metrics can be
        // watched during the grace; the admin listener is then closed without any grace.
        const bool answered = server.Shutdown(std::chrono::milliseconds(settings.graceMs));
        if (adminServer) adminServer->Shutdown(std::chrono::milliseconds(0));
        spdlog::info(answered ? "stopped: every request taken was answered"
                              : "stopped at the end of the grace");
        return 0;
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
}
