// The relay's operator endpoint on its own port: GET /healthz and GET /metrics (Prometheus text).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace relay {

class AdminServer {
  public:
    // `metrics` renders the /metrics body; `healthy` answers /healthz. Throws when the address
    // cannot be bound.
    AdminServer(const std::string& address, std::function<std::string()> metrics,
                std::function<bool()> healthy);
    ~AdminServer();
    uint16_t port() const { return port_; }

  private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    uint16_t port_ = 0;
};

}  // namespace relay
