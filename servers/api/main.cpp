// rivetfall-api: the reference game API server, and its operator commands.
#include "api/account_store.h"
#include "api/game_api.h"
#include "api/http_server.h"
#include "api/key_file.h"
#include "api/password.h"
#include "api/registration.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <pthread.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

namespace {

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string BesideDatabase(const std::string& db, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(db).parent_path();
    return (dir.empty() ? std::filesystem::path(name) : dir / name).string();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"rivetfall-api: the game API server"};
    std::string listen = "127.0.0.1:8080";
    std::string db = "rivetfall-api.sqlite";
    std::string keyFile;
    std::string identityFile;
    api::ApiConfig config;
    config.publicUrl.clear();
    std::size_t maxBody = 2 * 1024 * 1024;
    std::int64_t tokenDays = 30;
    std::size_t threads = 64;
    app.add_option("--listen", listen, "HOST:PORT to serve on (port 0 picks a free one)");
    app.add_option("--db", db, "SQLite database file");
    app.add_option("--api-key-file", keyFile,
                   "file with the envelope key text (default: api.key beside the database)");
    app.add_option(
        "--identity-key-file", identityFile,
        "file with the local identity provider's secret (default: identity.key beside the database)");
    app.add_option("--min-game-version", config.minGameVersion, "oldest game version served");
    app.add_option("--time-show-ads", config.timeShowAds, "interstitial spacing in seconds sent to the game");
    app.add_option("--tax-per-kill", config.taxPerKill, "percentage taken from match payouts");
    app.add_option("--public-url", config.publicUrl, "base URL of referral links (default: http://LISTEN/)");
    app.add_option("--max-body-bytes", maxBody, "largest request body accepted");
    app.add_option("--token-days", tokenDays, "lifetime of access tokens in days");
    app.add_option("--threads", threads, "threads serving connections")->check(CLI::Range(1, 1024));

    auto* account = app.add_subcommand("account", "manage accounts")->fallthrough();
    auto* add = account->add_subcommand("add", "create an e-mail account")->fallthrough();
    std::string email, password, name, tierExpired;
    add->add_option("--email", email)->required();
    add->add_option("--password", password)->required();
    add->add_option("--name", name, "display name (default: the part of the e-mail before '@')");
    std::int64_t supporterLevel = 0;
    add->add_option("--supporter-level", supporterLevel, "supporter tier: 0 free, 3 casual, 4 hardcore")
        ->check(CLI::IsMember({0, 3, 4}));
    add->add_option("--tier-expired", tierExpired, "end of the supporter tier, as shown to the player");
    account->require_subcommand(1);
    CLI11_PARSE(app, argc, argv);
    // Log lines go to stderr; stdout carries only the "listening on" line.
    spdlog::set_default_logger(spdlog::stderr_color_mt("rivetfall-api"));

    try {
        if (keyFile.empty()) keyFile = BesideDatabase(db, "api.key");
        if (identityFile.empty()) identityFile = BesideDatabase(db, "identity.key");
        api::AccountStore store(db);

        if (add->parsed()) {
            if (email.find('@') == std::string::npos)
                throw std::runtime_error("--email needs an e-mail address");
            if (password.size() < 8) throw std::runtime_error("--password needs at least 8 characters");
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

        config.apiKey = api::LoadOrCreateKey(keyFile);
        config.identitySecret = api::LoadOrCreateKey(identityFile);
        config.tokenLifetimeSeconds = tokenDays * 24 * 3600;
        const auto colon = listen.rfind(':');
        if (colon == std::string::npos) throw std::runtime_error("--listen needs HOST:PORT");
        const std::string host = listen.substr(0, colon);
        const int port = std::stoi(listen.substr(colon + 1));

        api::GameApi gameApi(store, config, Now);
        api::Registration registration(store, gameApi, Now);
        api::HttpServer server(gameApi, registration, maxBody, threads);
        const int bound = server.Bind(host, port);
        if (bound < 0) throw std::runtime_error("cannot listen on " + listen);
        if (config.publicUrl.empty())
            gameApi.SetPublicUrl("http://" + host + ":" + std::to_string(bound) + "/");
        // A client that goes away mid-answer must not end the server.
        std::signal(SIGPIPE, SIG_IGN);
        // SIGINT and SIGTERM are taken by one waiting thread, which stops the server.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.Stop();
        });
        waiter.detach();
        std::printf("listening on %s:%d\n", host.c_str(), bound);
        std::fflush(stdout);
        server.Run();
        return 0;
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
}
