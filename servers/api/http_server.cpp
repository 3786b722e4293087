#include "api/http_server.h"

#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <ctime>

namespace api {
namespace {

void Send(httplib::Response& res, const ApiReply& reply) {
    res.status = reply.status;
    res.set_content(reply.body, reply.contentType);
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs a handler of the game API, turning bad input into 400 and faults into 500.
template <class Fn>
void Guarded(httplib::Response& res, Fn&& fn) {
    try {
        Send(res, fn());
    } catch (const BadRequest& e) {
        spdlog::info("refused a request: {}", e.what());
        Send(res, {400, SoftError(INVALID_REQUEST, "Bad request"), "application/json; charset=utf-8"});
    } catch (const std::exception& e) {
        spdlog::error("request failed: {}", e.what());
        Send(res, {500, SoftError(INVALID_REQUEST, "Internal error"), "application/json; charset=utf-8"});
    }
}

// A handler that reads the body itself, whatever its transfer coding, and refuses one over the
// cap with 413. A body up to 8 times the cap is read to its end first, so the client can read
// the answer; a larger one closes the connection at once.
template <class Fn>
httplib::Server::HandlerWithContentReader Capped(std::size_t cap, Fn fn) {
    return [cap, fn](const httplib::Request& req, httplib::Response& res,
                     const httplib::ContentReader& reader) {
        const std::size_t drainLimit = cap * 8;
        auto refuse = [&res](bool close) {
            if (close) res.set_header("Connection", "close");
            Send(res, {413, SoftError(INVALID_REQUEST, "The body is too large"), "application/json"});
        };
        if (req.get_header_value<std::uint64_t>("Content-Length") > drainLimit) return refuse(true);
        // Form bodies would be taken apart by the library instead of reaching the handler.
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("application/x-www-form-urlencoded", 0) == 0 || req.is_multipart_form_data()) {
            res.set_header("Connection", "close");
            Send(res, {415, SoftError(INVALID_REQUEST, "The body must be JSON"), "application/json"});
            return;
        }
        std::string body;
        std::size_t total = 0;
        const bool complete = reader([&](const char* data, std::size_t length) {
            total += length;
            if (total > cap) {
                std::string().swap(body);
                return total <= drainLimit;
            }
            body.append(data, length);
            return true;
        });
        if (total > cap) return refuse(!complete);
        if (!complete) {
            res.set_header("Connection", "close");
            Send(res, {400, SoftError(INVALID_REQUEST, "The body could not be read"), "application/json"});
            return;
        }
        Guarded(res, [&] { return fn(req, body); });
    };
}

}  // namespace

std::string HttpDate(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

HttpServer::HttpServer(GameApi& api, Registration& registration, std::size_t maxBodyBytes,
                       std::size_t threads)
    : server_(std::make_unique<httplib::Server>()) {
    auto& s = *server_;
    s.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(100);  // answers go out at once instead of waiting for the peer's delayed ACK
    // The game API's bodies are held to the cap by Capped(); this bounds everything else.
    s.set_payload_max_length(maxBodyBytes * 8);
    // The game API reads its bodies itself, so chunked ones are held to the cap too; the
    // registration forms need a length.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Transfer-Encoding") && req.path.find("/api/") == std::string::npos) {
            res.status = 411;
            res.set_header("Connection", "close");  // the unread body must not be taken for a next request
            res.set_content(SoftError(INVALID_REQUEST, "A body needs a Content-Length"), "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_post_routing_handler(
        [](const httplib::Request&, httplib::Response& res) { res.set_header("date", HttpDate(Now())); });
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(
                SoftError(INVALID_REQUEST, "Request refused (" + std::to_string(res.status) + ")"),
                "application/json");
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content(SoftError(INVALID_REQUEST, "Internal error"), "application/json");
    });
    s.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        spdlog::info("{} {} {}", req.method, req.path, res.status);
    });

    for (const std::string prefix : {"", "/"}) {
        s.Post(prefix + "/api/auth/rivetfall",
               Capped(maxBodyBytes,
                      [&api](const httplib::Request&, const std::string& body) { return api.Auth(body); }));
        s.Post(prefix + "/api/game/rivetfall",
               Capped(maxBodyBytes, [&api](const httplib::Request& req, const std::string& body) {
                   return api.Game(req.get_header_value("authorization"), body);
               }));
        s.Post(prefix + "/api/game/rivetfall-guest",
               Capped(maxBodyBytes,
                      [&api](const httplib::Request&, const std::string& body) { return api.Guest(body); }));
        s.Get(prefix + R"(/auth/(register|google|facebook|twitter))",
              [&registration](const httplib::Request& req, httplib::Response& res) {
                  const FormFields query(req.params.begin(), req.params.end());
                  Guarded(res, [&] { return registration.Page(req.matches[1], query); });
              });
        s.Post(prefix + R"(/auth/(register|google|facebook|twitter))",
               [&registration](const httplib::Request& req, httplib::Response& res) {
                   const FormFields form(req.params.begin(), req.params.end());
                   Guarded(res, [&] { return registration.Submit(req.matches[1], form); });
               });
    }
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind(const std::string& host, int port) {
    if (port == 0) return server_->bind_to_any_port(host);
    return server_->bind_to_port(host, port) ? port : -1;
}

void HttpServer::Run() {
    server_->listen_after_bind();
}

void HttpServer::Stop() {
    server_->stop();
}

}  // namespace api
