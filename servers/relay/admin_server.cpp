/*
 * Binds an HTTP listener in the constructor and serves health and metrics from a background thread
 * until destruction. Both callbacks run on the server's pool threads, so they must tolerate
 * concurrent calls and stay usable until the destructor returns.
 */
#include "admin_server.h"

#include <httplib.h>

#include <stdexcept>

#include "net/region_table.h"

namespace relay {

AdminServer::AdminServer(const std::string& address, std::function<std::string()> metrics,
                         std::function<bool()> healthy)
    : server_(std::make_unique<httplib::Server>()) {
    std::string host;
    uint16_t port = 0;
    if (!net::ParseAddress(address, host, port)) throw std::runtime_error("bad admin address " + address);
    server_->new_task_queue = [] { return new httplib::ThreadPool(2); };
    server_->Get("/healthz", [healthy](const httplib::Request&, httplib::Response& res) {
        bool ok = healthy();
        res.status = ok ? 200 : 503;
        res.set_content(ok ? "ok\n" : "unavailable\n", "text/plain");
    });
    server_->Get("/metrics", [metrics](const httplib::Request&, httplib::Response& res) {
        res.set_content(metrics(), "text/plain; version=0.0.4");
    });
    // Port 0 takes any free port, and bound then holds the one chosen.
    int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) throw std::runtime_error("cannot bind admin address " + address);
    port_ = static_cast<uint16_t>(bound);
    // Binding came first, so failure throws before a thread exists and port_ is already final.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
}

AdminServer::~AdminServer() {
    // Stopping makes the listen call return; without it the join would wait forever.
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

}  // namespace relay
