// rivetfall-relay: serves one or more regions over UDP until SIGTERM or SIGINT; SIGHUP reopens the log file.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

#include <spdlog/spdlog.h>

#include "enet_relay_host.h"
#include "log_file_sink.h"
#include "relay_settings.h"

int main(int argc, char** argv) {
    spdlog::flush_on(spdlog::level::info);
    relay::RelaySettings settings;
    std::string help;
    try {
        if (!relay::ParseSettings(argc, argv, settings, help)) {
            std::fputs(help.c_str(), stdout);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rivetfall-relay: %s\n", e.what());
        return 2;
    }

    std::shared_ptr<relay::LogFileSink> logFile;
    if (!settings.logFile.empty()) {
        try {
            logFile = std::make_shared<relay::LogFileSink>(settings.logFile);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "rivetfall-relay: %s\n", e.what());
            return 2;
        }
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("relay", logFile));
        spdlog::flush_on(spdlog::level::info);
    }

    // Signals are taken by sigwait below; every serving thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Regions that share an address share one host; port 0 gives each region a free port of its own.
    std::vector<std::pair<std::string, std::vector<std::string>>> byAddress;
    for (auto& r : settings.regions) {
        bool anyPort = r.address.ends_with(":0");
        auto it =
            std::find_if(byAddress.begin(), byAddress.end(), [&](auto& b) { return b.first == r.address; });
        if (anyPort || it == byAddress.end())
            byAddress.push_back({r.address, {r.code}});
        else
            it->second.push_back(r.code);
    }
    std::vector<std::unique_ptr<relay::EnetRelayHost>> hosts;
    try {
        for (auto& [address, codes] : byAddress) {
            net::RelayConfig config = settings.core;
            config.regions = codes;
            hosts.push_back(std::make_unique<relay::EnetRelayHost>(
                address, config, settings.maxPeersPerHost, settings.tickSeconds, settings.pumpSeconds));
            auto colon = address.rfind(':');
            for (auto& code : codes)
                spdlog::info("region {} listening on {}:{}", code, address.substr(0, colon),
                             hosts.back()->port());
        }
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& h : hosts) threads.emplace_back([&h, &stop] { h->Run(stop); });
    int sig = 0;
    for (;;) {
        sigwait(&signals, &sig);
        if (sig != SIGHUP) break;
        // Log rotation: the old file has been moved away; the relay goes on serving.
        if (!logFile)
            spdlog::info("SIGHUP: logging to standard output, nothing to reopen");
        else if (logFile->Reopen())
            spdlog::info("SIGHUP: log file reopened");
        else
            spdlog::error("SIGHUP: cannot reopen {}, still writing to the old file", settings.logFile);
    }
    spdlog::info("signal {}: shutting down", sig);
    stop = true;
    for (auto& t : threads) t.join();
    hosts.clear();
    spdlog::info("stopped");
    return 0;
}
