// rivetfall-relay: serves one or more regions over UDP until SIGTERM or SIGINT; SIGHUP reopens the log file.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include "admin_server.h"
#include "datagram_relay_host.h"
#include "log_file_sink.h"
#include "memory_listing.h"
#include "redis_listing.h"
#include "relay_log.h"
#include "relay_settings.h"

// Reads the settings, binds the relay hosts, then serves until SIGTERM or SIGINT. Regions are
// grouped by address, each group gets one host per worker, and each host runs on a thread of its
// own. The main thread handles no relay traffic: it waits for signals, logs statistics and finally
// sets the stop flag the host threads share. Hosts are all bound before the first one runs, so a
// failed start serves nobody. Bad settings exit with 2, a failed start with 1.
int main(int argc, char** argv) {
    // Log lines go to stderr; stdout carries only the "listening on" lines.
    spdlog::set_default_logger(spdlog::stderr_logger_mt("rivetfall-relay"));
    relay::RelaySettings settings;
    std::string help;
    std::shared_ptr<relay::LogFileSink> logFile;
    try {
        if (!relay::ParseSettings(argc, argv, settings, help)) {
            std::fputs(help.c_str(), stdout);
            return 0;
        }
        if (!settings.logFile.empty()) {
            logFile = std::make_shared<relay::LogFileSink>(settings.logFile);
            // The logger and logFile share one sink, so SIGHUP can reopen the file under the
            // running logger.
            spdlog::set_default_logger(std::make_shared<spdlog::logger>("rivetfall-relay", logFile));
        }
        // After the logger is chosen: level and format apply to it.
        relay::SetUpLogging(settings.logLevel, settings.logFormat);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rivetfall-relay: %s\n", e.what());
        return 2;
    }

    // Signals are taken by sigtimedwait below; every serving thread inherits the blocked mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    // Must come before the hosts and the admin server are made: a thread with SIGTERM unblocked
    // could take its default action and end the process without telling the peers. A signal sent
    // during start-up stays pending until the loop below takes it.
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
    std::vector<std::unique_ptr<net::RoomListing>> listings;  // one per host thread (a Redis connection)
    relay::MemoryListing workerListing;                       // the workers' own, without Redis
    std::vector<std::unique_ptr<relay::RelayHost>> hosts;
    std::unique_ptr<relay::AdminServer> admin;
    // Reads hosts by reference, also for the admin endpoint, so the vector must not change while
    // the admin server exists.
    auto snapshot = [&hosts] {
        std::vector<const relay::HostMetrics*> all;
        for (auto& h : hosts) all.push_back(&h->metrics());
        return relay::Sum(all);
    };
    try {
        for (auto& [address, codes] : byAddress) {
            const auto colon = address.rfind(':');
            const std::string bound = address.substr(0, colon);
            std::string shared = address;  // with workers: the address they share
            for (int worker = 0; worker < settings.workers; ++worker) {
                net::RelayConfig config = settings.core;
                config.regions = codes;
                if (!settings.listing.empty()) {
                    listings.push_back(
                        std::make_unique<relay::RedisListing>(settings.listing, settings.leaseSeconds));
                    // A plain pointer: it stays valid when the vector grows, since only the
                    // unique_ptr moves, and the listing must outlive the host.
                    config.listing = listings.back().get();
                } else if (settings.workers > 1) {
                    listings.push_back(workerListing.Open());
                    config.listing = listings.back().get();
                }
                net::DatagramConfig transport;
                transport.maxPeers = settings.maxPeersPerHost;
                transport.sendWindow = settings.sendWindowSeconds;
                // Each worker has a port of its own (named in the listing) and shares the address's.
                if (settings.workers > 1) transport.sharedAddress = shared;
                auto made = std::make_unique<relay::DatagramRelayHost>(
                    settings.workers > 1 ? bound + ":0" : address, config, transport, settings.tickSeconds);
                if (worker == 0 && made->sharedPort() != 0)
                    shared = fmt::format("{}:{}", bound, made->sharedPort());
                hosts.push_back(std::move(made));
                std::string host = settings.advertiseHost.empty() ? bound : settings.advertiseHost;
                if (config.listing && (host == "0.0.0.0" || host.empty()))
                    throw std::runtime_error(
                        "a shared listing or several workers need --advertise-host when bound to every "
                        "interface");
                // Read back from the bound host, because a port asked for as 0 is known only now.
                // With several workers this is the worker's own port, not the shared one.
                hosts.back()->core().SetAddress(fmt::format("{}:{}", host, hosts.back()->port()));
                for (auto& code : codes) {
                    if (worker == 0)
                        std::printf("region %s listening on %s\n", code.c_str(),
                                    settings.workers > 1
                                        ? shared.c_str()
                                        : fmt::format("{}:{}", bound, hosts.back()->port()).c_str());
                    if (settings.workers > 1)
                        std::printf("region %s worker %d listening on %s:%u\n", code.c_str(), worker,
                                    bound.c_str(), hosts.back()->port());
                }
            }
        }
        if (!settings.admin.empty()) {
            admin = std::make_unique<relay::AdminServer>(
                settings.admin, [&] { return relay::PrometheusText(snapshot()); }, [] { return true; });
            auto colon = settings.admin.rfind(':');
            std::printf("admin listening on %s:%u\n", settings.admin.substr(0, colon).c_str(), admin->port());
        }
    } catch (const std::exception& e) {
        spdlog::error("{}", e.what());
        return 1;
    }
    // Output to a pipe or file is fully buffered: without the flush, a process waiting for the
    // listening lines would not see them yet.
    std::fflush(stdout);
    spdlog::info("serving {} region(s) on {} host(s)", settings.regions.size(), hosts.size());

    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (auto& h : hosts) threads.emplace_back([&h, &stop] { h->Run(stop); });
    // A statistics line per interval until a signal ends the process.
    auto last = snapshot();
    auto lastAt = std::chrono::steady_clock::now();
    int sig = 0;
    while (sig <= 0) {
        timespec wait{1, 0};
        // Gives -1 after a second without a signal, which keeps the loop going. SIGHUP sets sig
        // back to 0 for the same reason, so only SIGTERM and SIGINT leave it.
        sig = sigtimedwait(&signals, nullptr, &wait);
        if (sig == SIGHUP) {
            // Log rotation: the old file has been moved away; the relay goes on serving.
            if (!logFile)
                spdlog::info("SIGHUP: logging to standard error, nothing to reopen");
            else if (logFile->Reopen())
                spdlog::info("SIGHUP: log file reopened");
            else
                spdlog::error("SIGHUP: cannot reopen {}, still writing to the old file", settings.logFile);
            sig = 0;
            continue;
        }
        auto now = std::chrono::steady_clock::now();
        double elapsed = std::chrono::duration<double>(now - lastAt).count();
        // Tested about once a second, so a line can come somewhat late; the measured time is
        // passed on rather than the configured interval.
        if (sig <= 0 && elapsed >= settings.statsSeconds) {
            auto current = snapshot();
            spdlog::info("{}", relay::StatisticsLine(current.Since(last), elapsed));
            last = current;
            lastAt = now;
        }
    }
    spdlog::info("signal {}: shutting down", sig);
    stop = true;
    // Run returns after its peers have been told of the shutdown, so the hosts must not be
    // destroyed before the joins.
    for (auto& t : threads) t.join();
    // Users go before what they use: the admin callback reads the hosts' metrics, and the hosts
    // hold pointers to the listings.
    admin.reset();
    hosts.clear();
    listings.clear();
    spdlog::info("stopped");
    return 0;
}
