// rivetfall-api: the reference game API server, and its operator commands.
#include "api/account_store.h"
#include "api/api_routes.h"
#include "api/game_api.h"
#include "api/http_server.h"
#include "api/key_file.h"
#include "api/password.h"
#include "api/registration.h"
#include "api/server_settings.h"

#include <spdlog/pattern_formatter.h>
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

std::int64_t SystemNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The server's clock: the system's, or "YYYY-MM-DDTHH:MM:SSZ" at start-up running on from there
// (--utc-now, so a run can be set to any day and hour). Empty when the text is not such a time.
api::GameApi::Clock MakeClock(const std::string& start) {
    if (start.empty()) return SystemNow;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(start.c_str(), "%4d-%2d-%2dT%2d:%2d:%2dZ%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used != static_cast<int>(start.size()) || h > 23 || mi > 59 || s > 59)
        return {};
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    if (!day.ok()) return {};
    const std::int64_t at =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::sys_days(day).time_since_epoch())
            .count() +
        h * 3600 + mi * 60 + s;
    const auto began = std::chrono::steady_clock::now();
    return [at, began] {
        return at + std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began)
                        .count();
    };
}

std::string BesideDatabase(const std::string& db, const std::string& name) {
    if (api::IsPostgresUrl(db)) return name;
    const std::filesystem::path dir = std::filesystem::path(db).parent_path();
    return (dir.empty() ? std::filesystem::path(name) : dir / name).string();
}

// %v as the contents of a JSON string, for --log-format json.
class JsonEscapedMessage final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        for (char c : msg.payload) {
            switch (c) {
                case '"':
                    dest.append(std::string_view("\\\""));
                    break;
                case '\\':
                    dest.append(std::string_view("\\\\"));
                    break;
                case '\n':
                    dest.append(std::string_view("\\n"));
                    break;
                default:
                    if (static_cast<unsigned char>(c) < 0x20) {
                        char esc[8];
                        std::snprintf(esc, sizeof esc, "\\u%04x", c);
                        dest.append(std::string_view(esc));
                    } else {
                        dest.push_back(c);
                    }
            }
        }
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<JsonEscapedMessage>();
    }
};

void SetUpLogging(const std::string& level, const std::string& format) {
    // Log lines go to stderr; stdout carries only the "listening on" lines.
    auto logger = spdlog::stderr_logger_mt("rivetfall-api");
    spdlog::set_default_logger(logger);
    const auto parsed = spdlog::level::from_str(level);
    if (parsed == spdlog::level::off && level != "off")
        throw std::runtime_error("--log-level must be trace, debug, info, warning, error, critical or off");
    spdlog::set_level(parsed);
    spdlog::flush_on(spdlog::level::info);
    if (format == "json") {
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        formatter->add_flag<JsonEscapedMessage>('*').set_pattern(
            R"({"time":"%Y-%m-%dT%H:%M:%S.%e%z","level":"%l","message":"%*"})");
        spdlog::set_formatter(std::move(formatter));
    } else if (format != "text") {
        throw std::runtime_error("--log-format must be text or json");
    }
}

// The password of `account add`, from standard input (without echo on a terminal).
std::string ReadPassword() {
    const bool tty = isatty(STDIN_FILENO);
    termios old{};
    if (tty) {
        std::fprintf(stderr, "password: ");
        tcgetattr(STDIN_FILENO, &old);
        termios quiet = old;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &old);
        std::fprintf(stderr, "\n");
    }
    if (!password.empty() && password.back() == '\r') password.pop_back();
    return password;
}

// As many connections as descriptors allow: the soft limit is raised to the hard one.
std::size_t DescriptorBudget() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        getrlimit(RLIMIT_NOFILE, &limit);
    }
    return limit.rlim_cur > 128 ? static_cast<std::size_t>(limit.rlim_cur) - 64 : 64;
}

std::string ConfigArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--config" && i + 1 < argc) return argv[i + 1];
        if (a.starts_with("--config=")) return a.substr(9);
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    ::umask(077);  // database, journal and key files are the owner's alone
    api::ServerSettings settings;
    settings.api.publicUrl.clear();
    const std::string configFile = ConfigArgument(argc, argv);
    if (!configFile.empty()) {
        try {
            api::LoadSettingsFile(configFile, settings);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "rivetfall-api: %s\n", e.what());
            return 2;
        }
    }
    CLI::App app{"rivetfall-api: the game API server"};
    std::string config = configFile;
    std::int64_t requestMs = settings.http.requestTimeout.count(), idleMs = settings.http.idleTimeout.count();
    app.add_option("--config", config, "TOML settings file; options given here override it");
    app.add_option("--listen", settings.listen,
                   "HOST:PORT or [IPv6]:PORT to serve on (port 0 picks a free one)");
    app.add_option("--admin", settings.admin, "HOST:PORT of the admin listener (/healthz, /metrics)");
    app.add_option("--db", settings.db, "SQLite database file, or a postgresql:// URL");
    app.add_option("--api-key-file", settings.apiKeyFile,
                   "file with the envelope key text (default: api.key beside the database)");
    app.add_option(
        "--identity-key-file", settings.identityKeyFile,
        "file with the local identity provider's secret (default: identity.key beside the database)");
    app.add_option("--min-game-version", settings.api.minGameVersion, "oldest game version served");
    app.add_option("--time-show-ads", settings.api.timeShowAds,
                   "interstitial spacing in seconds sent to the game");
    app.add_option("--tax-per-kill", settings.api.taxPerKill, "percentage taken from match payouts");
    app.add_option("--public-url", settings.api.publicUrl,
                   "base URL of referral links (default: http://LISTEN/)");
    app.add_option("--max-body-bytes", settings.http.maxBodyBytes, "largest request body accepted")
        ->check(CLI::Range(std::size_t{64}, std::size_t{1} << 30));
    app.add_option("--token-days", settings.tokenDays, "lifetime of access tokens in days")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{3650}));
    app.add_option("--threads", settings.http.workers, "worker threads running requests")
        ->check(CLI::Range(1, 1024));
    app.add_option("--io-threads", settings.http.ioThreads, "threads holding the connections")
        ->check(CLI::Range(1, 64));
    app.add_option("--request-timeout-ms", requestMs, "time for a whole request, header and body")
        ->check(CLI::Range(100, 600000));
    app.add_option("--idle-timeout-ms", idleMs,
                   "kept-alive connections without a request are closed after this")
        ->check(CLI::Range(100, 3600000));
    app.add_option("--connections-per-address", settings.http.connectionsPerAddress,
                   "open connections one client address may hold")
        ->check(CLI::Range(1, 1000000));
    app.add_option("--event-time-window", settings.api.trust.eventTimeWindowSeconds,
                   "seconds an envelope's EventTime may differ from the server's clock")
        ->check(CLI::Range(1, 86400));
    app.add_option("--grace-ms", settings.graceMs, "on SIGTERM, time for requests in flight to finish")
        ->check(CLI::Range(0, 600000));
    std::string utcNow;
    app.add_option("--utc-now", utcNow,
                   "the clock's date and time at start-up, YYYY-MM-DDTHH:MM:SSZ (default: the system's)");
    app.add_option("--log-level", settings.logLevel, "trace, debug, info, warning, error, critical or off");
    app.add_option("--log-format", settings.logFormat, "text or json");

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
    account->require_subcommand(1);
    // Usage errors exit with 2, as every refusal of the settings does.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : 2;
    }
    settings.http.requestTimeout = std::chrono::milliseconds(requestMs);
    settings.http.idleTimeout = std::chrono::milliseconds(idleMs);
    if (settings.tokenDays < 0 || settings.tokenDays > 3650) {
        std::fprintf(stderr, "rivetfall-api: token_days must be 0 to 3650\n");
        return 2;
    }

    const api::GameApi::Clock Now = MakeClock(utcNow);
    if (!Now) {
        std::fprintf(stderr, "rivetfall-api: --utc-now: '%s' is not YYYY-MM-DDTHH:MM:SSZ\n", utcNow.c_str());
        return 2;
    }
    settings.http.clock = Now;
    try {
        SetUpLogging(settings.logLevel, settings.logFormat);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rivetfall-api: %s\n", e.what());
        return 2;
    }
    try {
        if (settings.apiKeyFile.empty()) settings.apiKeyFile = BesideDatabase(settings.db, "api.key");
        if (settings.identityKeyFile.empty())
            settings.identityKeyFile = BesideDatabase(settings.db, "identity.key");
        api::AccountStore store(settings.db);

        if (add->parsed()) {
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

        settings.api.apiKey = api::LoadOrCreateKey(settings.apiKeyFile);
        settings.api.identitySecret = api::LoadOrCreateKey(settings.identityKeyFile);
        settings.api.tokenLifetimeSeconds = settings.tokenDays * 24 * 3600;
        api::ListenAddress listen, admin;
        try {
            listen = api::ParseListenAddress(settings.listen);
            if (!settings.admin.empty()) admin = api::ParseListenAddress(settings.admin);
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "rivetfall-api: --listen/--admin: %s\n", e.what());
            return 2;
        }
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
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

        api::Metrics metrics;
        api::GameApi gameApi(store, settings.api, Now);
        gameApi.OnRefused([&metrics](const char* reason) { metrics.Refused(reason); });
        api::Registration registration(store, gameApi, Now);
        api::HttpServer server("api", api::ApiRoutes(gameApi, registration), settings.http, metrics);
        const int bound = server.Bind(listen);
        const std::string shown =
            listen.host.find(':') != std::string::npos ? "[" + listen.host + "]" : listen.host;
        if (settings.api.publicUrl.empty())
            gameApi.SetPublicUrl("http://" + shown + ":" + std::to_string(bound) + "/");
        std::unique_ptr<api::HttpServer> adminServer;
        int adminPort = 0;
        if (!settings.admin.empty()) {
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
        server.Start();
        if (adminServer) adminServer->Start();
        std::printf("listening on %s:%d\n", shown.c_str(), bound);
        if (adminServer) {
            const std::string adminShown =
                admin.host.find(':') != std::string::npos ? "[" + admin.host + "]" : admin.host;
            std::printf("admin listening on %s:%d\n", adminShown.c_str(), adminPort);
        }
        std::fflush(stdout);
        spdlog::info("serving on {}:{} with {} I/O and {} worker threads, database {}", shown, bound,
                     settings.http.ioThreads, settings.http.workers,
                     api::IsPostgresUrl(settings.db) ? "PostgreSQL" : settings.db);

        int signal = 0;
        sigwait(&stopSignals, &signal);
        spdlog::info("signal {}: finishing requests in flight (grace {} ms)", signal, settings.graceMs);
        // A second signal ends the process at once.
        std::thread([stopSignals] {
            int again = 0;
            sigwait(&stopSignals, &again);
            spdlog::warn("signal {} again: exiting now", again);
            std::_Exit(1);
        }).detach();
        server.Shutdown(std::chrono::milliseconds(settings.graceMs));
        if (adminServer) adminServer->Shutdown(std::chrono::milliseconds(0));
        spdlog::info("stopped");
        return 0;
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
}
