// The game API over HTTP: routes (also reached with a doubled leading slash), the body size
// cap, a "date" header on every answer and one log line per request without any secret.
#pragma once

#include "api/game_api.h"
#include "api/registration.h"

#include <cstddef>
#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace api {

class HttpServer {
  public:
    // `threads` serve connections; a kept-alive connection holds its thread while it lasts.
    HttpServer(GameApi& api, Registration& registration, std::size_t maxBodyBytes, std::size_t threads = 64);
    ~HttpServer();

    // Binds; port 0 picks a free port. Returns the bound port, or -1.
    int Bind(const std::string& host, int port);
    void Run();  // serves until Stop()
    void Stop();

  private:
    std::unique_ptr<httplib::Server> server_;
};

std::string HttpDate(std::int64_t seconds);

}  // namespace api
