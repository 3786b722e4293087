// An event-driven HTTP/1.1 server (Boost.Beast over Asio): a few I/O threads hold thousands of
// connections, handlers run on a separate pool of workers. Every request must arrive whole
// (header and body) within a deadline, idle kept-alive connections are closed after a while,
// each address may hold a limited number of connections, and malformed framing closes the
// connection after a 400 so no byte of a refused request is ever read as a next request.
#pragma once

#include "api/metrics.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace api {

struct HttpRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // after '?', still encoded
    std::string contentType;
    std::string authorization;
    std::string body;
    std::string clientAddress;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::string event;  // for the log line and the metrics
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

struct HttpLimits {
    std::size_t maxBodyBytes = 2 * 1024 * 1024;
    std::size_t maxHeaderBytes = 16 * 1024;
    std::chrono::milliseconds requestTimeout{10000};  // whole request, from its first byte
    std::chrono::milliseconds idleTimeout{30000};     // kept-alive connection without a request
    std::size_t connectionsPerAddress = 64;           // trusted proxies are not held to it
    std::size_t maxConnections = 10000;               // when full, the longest idle connection makes room
    int backlog = 4096;
    std::size_t ioThreads = 2;
    std::size_t workers = 8;
    std::size_t maxQueued = 4096;  // requests waiting for a worker; more are answered 503
    bool logRequests = true;
    // CIDRs of proxies whose X-Forwarded-For, Forwarded and X-Real-IP name the client.
    std::vector<std::string> trustedProxies;
    std::function<std::int64_t()> clock;  // seconds since 1970 for the Date header; empty = the system's
};

// Host and port of --listen/--admin: "HOST:PORT" or "[IPv6]:PORT", the host an IP address or
// "localhost", the port 1-65535 (0 picks a free one). Throws std::invalid_argument.
struct ListenAddress {
    std::string host;
    int port = 0;
};
ListenAddress ParseListenAddress(const std::string& text);

class HttpServer {
  public:
    HttpServer(std::string name, HttpHandler handler, HttpLimits limits, Metrics& metrics);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;

    // Binds the port alone (a second server on it fails); returns the bound port. Throws
    // std::runtime_error with the cause.
    int Bind(const ListenAddress& address);
    void Start();
    // Stops accepting, closes connections that wait for a request or are still reading one,
    // lets every request taken answer (then closes its connection), and returns as soon as no
    // connection is left, or when `grace` has passed. True when nothing was cut by the grace.
    bool Shutdown(std::chrono::milliseconds grace);

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

std::string HttpDate(std::int64_t seconds);

}  // namespace api
