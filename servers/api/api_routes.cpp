/*
 * Turns HTTP requests into calls on the game API, the registration pages and the admin checks, and
 * their answers back into HTTP responses. ApiRoutes and AdminRoutes each return a handler that
 * keeps references to the objects it was given, so those must outlive the handler. Game and
 * registration calls run inside Guarded, which turns an exception into a reply, and form text goes
 * through DecodeForm before registration sees it.
 */
#include "api/api_routes.h"

#include <spdlog/spdlog.h>

namespace api {
namespace {

HttpResponse FromReply(ApiReply reply) {
    return {reply.status, std::move(reply.body), std::move(reply.contentType), std::move(reply.event)};
}

HttpResponse Error(int status, const std::string& message, const char* event) {
    return {status, SoftError(INVALID_REQUEST, message), "application/json; charset=utf-8", event};
}

// Runs a handler, turning bad input into 400 and faults into 500.
template <class Fn>
HttpResponse Guarded(const char* event, Fn&& fn) {
    try {
        return FromReply(fn());
    } catch (const BadRequest& e) {
        // The exception's own text goes to the log only; the client gets a fixed message. The
        // event passed to Guarded is used just on these error paths, otherwise it comes from the
        // handler's reply.
        spdlog::info("refused a request: {}", e.what());
        return Error(400, "Bad request", event);
    } catch (const std::exception& e) {
        spdlog::error("request failed: {}", e.what());
        return Error(500, "Internal error", event);
    }
}

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string Unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            // An escape needs two characters after the percent sign: in "%41" i is 0 and the size
            // 3, so the last digit at index 2 is in range and the result is 4 * 16 + 1 = 65, 'A'.
            // A text ending in "%4" is refused.
            if (i + 2 >= text.size()) throw BadRequest("bad escape in a form");
            const int hi = Hex(text[i + 1]);
            const int lo = Hex(text[i + 2]);
            if (hi < 0 || lo < 0) throw BadRequest("bad escape in a form");
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

bool IsForm(const std::string& contentType) {
    return contentType.starts_with("application/x-www-form-urlencoded") ||
           contentType.starts_with("multipart/form-data");
}

}  // namespace

FormFields DecodeForm(std::string_view text) {
    FormFields fields;
    while (!text.empty()) {
        const auto amp = text.find('&');
        // The text is split on '&' and on the first '=' before unescaping, so an escaped %26 or
        // %3D stays part of a value. "a=b=c&&d" gives a with "b=c", skips the empty pair and gives
        // d with an empty value.
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
        if (pair.empty()) continue;
        const auto eq = pair.find('=');
        fields.emplace(Unescape(pair.substr(0, eq)),
                       eq == std::string_view::npos ? std::string() : Unescape(pair.substr(eq + 1)));
    }
    return fields;
}

HttpHandler ApiRoutes(GameApi& api, Registration& registration) {
    return [&api, &registration](const HttpRequest& req) -> HttpResponse {
        // The client joins its base URL (ending in "/") and paths (starting with "/").
        std::string_view path = req.path;
        // One slash is dropped, so "//api/auth/rivetfall" matches below; of three slashes two
        // remain and the answer is 404.
        if (path.starts_with("//")) path.remove_prefix(1);
        const Caller caller{req.clientAddress};
        if (path == "/api/auth/rivetfall" || path == "/api/game/rivetfall" ||
            path == "/api/game/rivetfall-guest") {
            if (req.method != "POST") return Error(405, "Use POST", "method");
            if (IsForm(req.contentType)) return Error(415, "The body must be JSON", "content_type");
            if (path == "/api/auth/rivetfall")
                return Guarded("EmailLogin", [&] { return api.Auth(req.body, caller); });
            if (path == "/api/game/rivetfall")
                return Guarded("game", [&] { return api.Game(req.authorization, req.body, caller); });
            return Guarded("GetLeaderboard", [&] { return api.Guest(req.body, caller); });
        }
        for (const char* kind : {"register", "google", "facebook", "twitter"}) {
            if (path != std::string("/auth/") + kind) continue;
            // DecodeForm is called inside the guarded lambda, so a bad escape becomes a 400 and
            // does not leave the handler as an exception.
            if (req.method == "GET")
                return Guarded("register_page",
                               [&] { return registration.Page(kind, DecodeForm(req.query)); });
            if (req.method == "POST") {
                return Guarded("register", [&] {
                    ApiReply r = registration.Submit(kind, DecodeForm(req.body), caller);
                    if (r.event.empty()) r.event = "register";
                    return r;
                });
            }
            return Error(405, "Use GET or POST", "method");
        }
        return Error(404, "Not found", "not_found");
    };
}

HttpHandler AdminRoutes(AccountStore& store, const Metrics& metrics) {
    return [&store, &metrics](const HttpRequest& req) -> HttpResponse {
        if (req.method != "GET") return {405, "use GET\n", "text/plain; charset=utf-8", "admin"};
        if (req.path == "/healthz") {
            try {
                // Ping throws when the database cannot be reached; the cause goes to the log and
                // the 503 body does not tell it.
                store.Ping();
                return {200, "ok\n", "text/plain; charset=utf-8", "healthz"};
            } catch (const std::exception& e) {
                spdlog::error("health check: {}", e.what());
                return {503, "database unreachable\n", "text/plain; charset=utf-8", "healthz"};
            }
        }
        if (req.path == "/metrics") return {200, metrics.Render(), "text/plain; version=0.0.4", "metrics"};
        return {404, "not found\n", "text/plain; charset=utf-8", "admin"};
    };
}

}  // namespace api
