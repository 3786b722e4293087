/*
 * Runs an HTTP server on Boost.Asio and Beast: I/O threads move the bytes and a worker pool runs
 * the handler. Bind opens the port, Start begins the accept loop, and OnAccept applies the
 * connection limits before giving a connection its Session. A Session reads a request, hands it to
 * a worker and takes the answer back on its own strand to write it. Sessions live through the
 * shared pointers in their pending operations; Impl holds weak ones, with the counts and the idle
 * list under one mutex. Shutdown sets `draining`, which sessions check between steps.
 */
#include "api/http_server.h"

#include "api/client_address.h"
#include "common/server_log.h"

#include <spdlog/spdlog.h>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <charconv>
#include <condition_variable>
#include <ctime>
#include <list>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>

namespace api {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The names come from fixed English tables, since strftime's would follow the process locale. 0
// gives "Thu, 01 Jan 1970 00:00:00 GMT".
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

// Splits at the bracket for IPv6 and at the last colon otherwise: in [::1]:8080 the bracket closes
// at index 4, so the host is the 3 characters from index 1 and the port starts at index 6. Throws
// invalid_argument on anything else; no name but localhost is accepted.
ListenAddress ParseListenAddress(const std::string& text) {
    ListenAddress out;
    std::string port;
    if (text.starts_with("[")) {
        const auto close = text.find(']');
        // The size test must come before text[close + 1] is read, as nothing may follow the
        // bracket.
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            throw std::invalid_argument("'" + text + "' is not [IPv6]:PORT");
        out.host = text.substr(1, close - 1);
        port = text.substr(close + 2);
        boost::system::error_code ec;
        asio::ip::make_address_v6(out.host, ec);
        if (ec) throw std::invalid_argument("'" + out.host + "' is not an IPv6 address");
    } else {
        const auto colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0)
            throw std::invalid_argument("'" + text + "' is not HOST:PORT");
        out.host = text.substr(0, colon);
        port = text.substr(colon + 1);
        boost::system::error_code ec;
        asio::ip::make_address_v4(out.host, ec);
        if (ec && out.host != "localhost")
            throw std::invalid_argument("'" + out.host +
                                        "' is not an IPv4 address or localhost (IPv6 goes in [])");
    }
    // from_chars accepts no plus sign or leading blank, and 80x fails because `end` stops at the
    // x. The length limit also turns away 000080, although it would parse as 80.
    int value = -1;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (port.empty() || port.size() > 5 || ec != std::errc() || end != port.data() + port.size() ||
        value < 0 || value > 65535)
        throw std::invalid_argument("'" + port + "' is not a port (1-65535, or 0 for a free one)");
    out.port = value;
    return out;
}

namespace {

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Every value of a header, joined by commas (a proxy chain may send several lines).
std::string Joined(const http::request<http::string_body>& req, std::string_view name) {
    std::string out;
    for (auto [it, end] = req.equal_range(name); it != end; ++it) {
        if (!out.empty()) out += ',';
        out.append(it->value().data(), it->value().size());
    }
    return out;
}

}  // namespace

class Session;

// State shared by the accept loop, the sessions and Shutdown. `mutex` guards perAddress, sessions,
// idle and each session's idleAt_; the atomics are read without it. Members are built in the order
// declared, so `limits` must stay above `ioc`, which takes its thread count from there.
struct HttpServer::Impl {
    Impl(std::string n, HttpHandler h, HttpLimits l, Metrics& m)
        : name(std::move(n)),
          handler(std::move(h)),
          limits(l),
          metrics(m),
          proxies(l.trustedProxies),
          workers(l.workers) {}

    // Declared before the io_context: sessions it still holds when it goes away use these.
    std::string name;
    HttpHandler handler;
    HttpLimits limits;
    Metrics& metrics;
    TrustedProxies proxies;
    std::mutex mutex;
    std::condition_variable allClosed;
    std::unordered_map<std::string, std::size_t> perAddress;
    // Weak, so that a connection ends when its last pending operation lets go of it; ~Session then
    // removes the entry.
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    // Connections waiting for a request, the longest waiting first (guarded by `mutex`).
    std::list<Session*> idle;
    std::atomic<bool> draining{false};
    // Requests given to the pool whose handler has not returned yet, whether waiting or running.
    std::atomic<std::size_t> queued{0};

    asio::io_context ioc{static_cast<int>(limits.ioThreads)};
    asio::strand<asio::io_context::executor_type> acceptStrand{ioc.get_executor()};
    tcp::acceptor acceptor{acceptStrand};
    asio::steady_timer acceptRetry{acceptStrand};
    std::vector<std::thread> threads;
    // Keeps the I/O threads running while only workers hold requests (after the acceptor closed,
    // a request in a worker is no work of the io_context, and its answer must still be written).
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    // Declared last and so destroyed first: requests left in its queue hold sessions, whose
    // sockets need the io_context to be alive.
    asio::thread_pool workers;

    void Accept();
    void OnAccept(tcp::socket socket);
    void Unregister(Session* s, const std::string& address);
    // Marks a session as waiting for a request (or not); `where` is its place in `idle`.
    void SetIdle(Session* s, std::optional<std::list<Session*>::iterator>& where, bool idle);
    // When full: closes the longest idle connection; false when none is idle.
    bool EvictIdle();
};

// One connection: waits for a request (idle deadline), reads it whole (request deadline), hands
// it to a worker, writes the answer, and either waits for the next one or closes.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(HttpServer::Impl& server, tcp::socket socket, std::string address)
        : server_(server), stream_(std::move(socket)), address_(std::move(address)) {}
    // Leaves the idle list first, while the members still exist. EvictIdle may hold a raw pointer
    // to this session under the mutex, and SetIdle cannot get past that mutex until EvictIdle is
    // done with it.
    ~Session() {
        server_.SetIdle(this, idleAt_, false);
        server_.Unregister(this, address_);
    }

    void Start() {
        // Moves onto the connection's strand, where the stream and the flags are used. This cannot
        // be done in the constructor, as shared_from_this works only once a shared_ptr owns the
        // session.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->WaitForRequest(); });
    }
    // On shutdown: a connection waiting for (or in the middle of reading) a request is closed;
    // one whose request is being handled answers first.
    void Drain() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            if (!self->busy_) self->Close();
        });
    }
    // Closes the connection if it still waits for a request (it was the longest idle one).
    void Evict() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] {
            // Asked again on the strand, because a request may have begun to arrive between the
            // choice of this session and this call.
            if (self->busy_ || self->reading_) return;
            self->server_.metrics.Refused("idle_evicted");
            self->Close();
        });
    }

    // Called under the server's mutex when the server took it off the idle list.
    void ForgetIdlePlace() { idleAt_.reset(); }

  private:
    void WaitForRequest() {
        if (server_.draining) return Close();
        // Bytes read past the end of the previous request already belong to the next one, so
        // waiting on the socket could stall a client that has sent everything.
        if (buffer_.size() > 0) return ReadRequest();
        reading_ = false;
        server_.SetIdle(this, idleAt_, true);
        stream_.expires_after(server_.limits.idleTimeout);
        // Reads raw bytes without parsing, only to learn that a request has begun. This lets the
        // idle deadline end here and the request deadline start in ReadRequest.
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->server_.SetIdle(self.get(), self->idleAt_, false);
                                    if (ec) {
                                        if (ec == beast::error::timeout)
                                            self->server_.metrics.Refused("idle_timeout");
                                        return self->Close();
                                    }
                                    self->buffer_.commit(n);
                                    self->ReadRequest();
                                });
    }

    void ReadRequest() {
        reading_ = true;
        if (server_.draining) return Close();  // not taken yet: the client may send it again
        started_ = std::chrono::steady_clock::now();
        // A parser serves one message only, so each request gets a new one, and the limits must be
        // set again before the read.
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_.limits.maxHeaderBytes));
        parser_->body_limit(server_.limits.maxBodyBytes);
        // One deadline for the whole header and body; a client that sends a byte now and then does
        // not push it back.
        stream_.expires_after(server_.limits.requestTimeout);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        // Closed while the read completed (shutdown, eviction): the request is not taken.
        if (closed_) return;
        // The client has gone or the socket was closed here, so there is nobody to answer and
        // nothing is counted as refused.
        if (ec == http::error::end_of_stream || ec == asio::error::eof ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset)
            return Close();
        if (ec == beast::error::timeout) {
            server_.metrics.Refused("request_timeout");
            spdlog::info("{} request not complete within {} ms: closed", address_,
                         server_.limits.requestTimeout.count());
            return Close();
        }
        if (ec == http::error::body_limit) return Refuse(413, "The body is too large", "body_limit");
        if (ec == http::error::header_limit) return Refuse(431, "The header is too large", "header_limit");
        if (ec) return Refuse(400, "Malformed request", "framing");
        const auto& req = parser_->get();
        // One length only, and never a length beside a transfer coding.
        const bool hasLength = req.count(http::field::content_length) > 0;
        const bool hasCoding = req.count(http::field::transfer_encoding) > 0;
        // A transfer coding that does not end in chunked leaves the end of the body unknown, and
        // the bytes after it could be taken for another request.
        if (req.count(http::field::content_length) > 1 || (hasLength && hasCoding) ||
            (hasCoding && !parser_->chunked()))
            return Refuse(400, "Malformed request", "framing");
        Dispatch();
    }

    void Dispatch() {
        auto& req = parser_->get();
        keepAlive_ = req.keep_alive();
        HttpRequest r;
        r.method = std::string(req.method_string());
        // A view into the parser's request, so path and query must be copied out before
        // parser_.reset(). For /a?b=1 the path is /a and the query b=1; without a question mark
        // the path is the whole target.
        const std::string_view target = req.target();
        const auto q = target.find('?');
        r.path = std::string(target.substr(0, q));
        if (q != std::string_view::npos) r.query = std::string(target.substr(q + 1));
        r.contentType = std::string(req[http::field::content_type]);
        r.authorization = std::string(req[http::field::authorization]);
        r.body = std::move(req.body());
        // With no trusted proxies configured the forwarding headers are not looked at, and the
        // peer's address is the client's.
        r.clientAddress = server_.proxies.empty()
                              ? address_
                              : server_.proxies.ClientOf(address_, Joined(req, "X-Forwarded-For"),
                                                         Joined(req, "Forwarded"), req["X-Real-IP"]);
        client_ = r.clientAddress;
        method_ = r.method;
        path_ = r.path;
        parser_.reset();
        // Answered here without a worker, so a full pool still gives a quick 503. The connection
        // is not closed for it, and the client may try again on it.
        if (server_.queued.load() >= server_.limits.maxQueued) {
            server_.metrics.Refused("queue_full");
            return Write({503, R"({"status":"error","message":"The server is busy","data":{"error_type":2}})",
                          "application/json; charset=utf-8", "busy"},
                         false);
        }
        // Set on the strand before the hand-over, so a Drain or Evict that runs while the worker
        // is busy leaves the connection open for the answer.
        busy_ = true;
        reading_ = false;
        ++server_.queued;
        server_.metrics.QueueChanged(+1);
        asio::post(server_.workers, [self = shared_from_this(), r = std::move(r)] {
            HttpResponse response;
            try {
                response = self->server_.handler(r);
            } catch (const std::exception& e) {
                spdlog::error("request failed: {}", e.what());
                response = HttpResponse{
                    500, R"({"status":"error","message":"Internal error","data":{"error_type":2}})",
                    "application/json; charset=utf-8", "error"};
            }
            // Reached after a normal return and after a caught exception alike, so the place in
            // the queue is given back in both cases.
            --self->server_.queued;
            self->server_.metrics.QueueChanged(-1);
            // The worker must not touch the stream, which belongs to the strand; it only posts the
            // finished answer there.
            asio::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
                self->Write(std::move(response), false);
            });
        });
    }

    // Answers a request that cannot be read on, then closes.
    void Refuse(int status, const char* message, const char* reason) {
        server_.metrics.Refused(reason);
        // If reading failed before the header was complete, there is no whole request line to rely
        // on, and the log shows a dash.
        method_ = parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string()) : "-";
        path_ = parser_ && parser_->is_header_done() ? std::string(parser_->get().target()) : "-";
        parser_.reset();
        Write({status,
               std::string(R"({"status":"error","message":")") + message + R"(","data":{"error_type":2}})",
               "application/json; charset=utf-8", reason},
              true);
    }

    // Sends an answer and then chooses what the connection does next. The response is kept in res_
    // because async_write refers to it until it completes, so only one write may be under way.
    void Write(HttpResponse response, bool close) {
        busy_ = true;
        res_ = {};
        res_.version(11);
        res_.result(static_cast<unsigned>(response.status));
        res_.set(http::field::content_type, response.contentType);
        res_.set(http::field::date, HttpDate(server_.limits.clock ? server_.limits.clock() : NowSeconds()));
        res_.body() = std::move(response.body);
        // Decided once, so the header sent to the client and the step taken after the write agree
        // even if draining starts in between.
        const bool keep = !close && keepAlive_ && !server_.draining;
        res_.keep_alive(keep);
        res_.prepare_payload();
        event_ = std::move(response.event);
        // A new deadline is needed here: the one set for reading may have run out while the
        // handler worked, and would fail the write at once.
        stream_.expires_after(server_.limits.requestTimeout);
        http::async_write(stream_, res_,
                          [self = shared_from_this(), keep](beast::error_code ec, std::size_t) {
                              // Cleared before the next step. A Drain that came during the write
                              // did nothing, but WaitForRequest checks `draining` again and
                              // closes.
                              self->busy_ = false;
                              self->Finished();
                              if (ec) return self->Close();
                              if (!keep) return self->CloseAfterAnswer();
                              self->WaitForRequest();
                          });
    }

    // Counts and logs the request, also when the write failed, with the status that was meant to
    // be sent. The time runs from the start of reading to the end of the write, so idle waiting is
    // not in it.
    void Finished() {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        const int status = static_cast<int>(res_.result_int());
        server_.metrics.Request(event_, status, seconds);
        if (server_.limits.logRequests) {
            const std::string& client = client_.empty() ? address_ : client_;
            const common::ScopedLogFields fields{
                {"address", client},
                {"method", method_},
                {"path", path_},
                {"event", event_.empty() ? "-" : event_},
                {"status", std::to_string(status), true},
                {"duration_ms", fmt::format("{:.3f}", seconds * 1000), true}};
            spdlog::info("{} {} {} {} {} {:.2f}ms", client, method_, path_, event_.empty() ? "-" : event_,
                         status, seconds * 1000);
        }
    }

    // Half-closes, then reads and drops what the client still sends (up to 8 bodies, 2 s) so it
    // can read the answer before the connection goes.
    void CloseAfterAnswer() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // Set once for all the reads that follow, so a client that keeps sending cannot extend it.
        // It is shorter while draining, to use up less of the shutdown's grace.
        stream_.expires_after(server_.draining ? std::chrono::milliseconds(200)
                                               : std::chrono::milliseconds(2000));
        DropInput();
    }
    void DropInput() {
        // What is read is never committed to the buffer, so it stays empty however much is
        // dropped.
        buffer_.consume(buffer_.size());
        stream_.async_read_some(buffer_.prepare(16384),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->dropped_ += n;
                                    // With maxBodyBytes at 1000, the connection closes once more
                                    // than 8000 bytes have been dropped.
                                    if (ec || self->dropped_ > 8 * self->server_.limits.maxBodyBytes)
                                        return self->Close();
                                    self->DropInput();
                                });
    }

    // May be called more than once, as errors from a closed socket are ignored. A pending
    // operation then completes with an error and releases its hold on the session, while closed_
    // stops OnRead from taking a request that had already been read.
    void Close() {
        closed_ = true;
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

    HttpServer::Impl& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    http::response<http::string_body> res_;
    // The peer's own address, which the connection count uses even behind a proxy; Unregister must
    // get the same text that OnAccept counted.
    std::string address_;
    std::string client_;  // the address the request was counted under (behind a proxy, the client's)
    std::string method_, path_, event_;
    // Place in the server's idle list, empty when not in it; read and changed only under the
    // server's mutex.
    std::optional<std::list<Session*>::iterator> idleAt_;
    bool reading_ = false;  // bytes of a request have arrived, not yet all of it
    bool closed_ = false;
    std::chrono::steady_clock::time_point started_;
    std::size_t dropped_ = 0;
    bool keepAlive_ = true;
    // True from the hand-over to a worker until the answer is written; used only on the strand.
    bool busy_ = false;
};

// Keeps one accept pending at a time and starts the next from its completion. Each socket gets a
// strand of its own, so a connection's handlers never run at the same time although several
// threads serve the io_context.
void HttpServer::Impl::Accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec) {
            // Shutdown closed the acceptor: the loop ends here by not starting another accept.
            if (!acceptor.is_open() || ec == asio::error::operation_aborted) return;
            // Out of descriptors, for example: try again shortly rather than spin.
            spdlog::warn("{}: accept failed: {}", name, ec.message());
            metrics.Refused("accept_failed");
            acceptRetry.expires_after(std::chrono::milliseconds(50));
            acceptRetry.async_wait([this](beast::error_code e) {
                if (!e) Accept();
            });
            return;
        }
        OnAccept(std::move(socket));
        Accept();
    });
}

// Admits or refuses a new connection. It runs on the accept strand, so two arrivals are never
// judged at the same time.
void HttpServer::Impl::OnAccept(tcp::socket socket) {
    beast::error_code ec;
    const auto remote = socket.remote_endpoint(ec);
    // The client has already gone; the socket closes as it leaves scope.
    if (ec) return;
    std::string address = remote.address().to_string();
    const char* refused = nullptr;
    // A trusted proxy carries many clients over one address, so the limit per address does not
    // apply to it. For others, a limit of 2 refuses the third connection while two are open.
    const bool proxy = proxies.Contains(address);
    // Only noted under the lock and acted on after it, since EvictIdle takes the same mutex, which
    // cannot be locked twice by one thread.
    bool full = false;
    {
        std::lock_guard lock(mutex);
        if (draining)
            refused = "shutting_down";
        else if (const auto it = perAddress.find(address);
                 !proxy && it != perAddress.end() && it->second >= limits.connectionsPerAddress)
            refused = "connections_per_address";
        else if (sessions.size() >= limits.maxConnections)
            full = true;
    }
    // Full: the longest idle connection makes room, and only when none waits is the new one refused.
    if (full && !EvictIdle()) refused = "max_connections";
    if (refused) {
        metrics.Refused(refused);
        static constexpr std::string_view kBusy =
            "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        // Without this, a client that does not read could hold up the accept loop; the short
        // answer is sent if the socket takes it at once.
        socket.non_blocking(true, ec);
        socket.write_some(asio::buffer(kBusy), ec);
        socket.close(ec);
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    auto session = std::make_shared<Session>(*this, std::move(socket), address);
    {
        std::lock_guard lock(mutex);
        ++perAddress[address];
        sessions.emplace(session.get(), session);
    }
    // Counted while `session` still holds a reference, so ConnectionClosed cannot come before it.
    metrics.ConnectionOpened();
    // If Shutdown listed the sessions before this one was added, it still closes, because
    // WaitForRequest looks at `draining` first.
    session->Start();
}

// Does nothing when the session is already in the state asked for, so callers need not check. New
// entries go to the end, which keeps the longest waiting at the front.
void HttpServer::Impl::SetIdle(Session* s, std::optional<std::list<Session*>::iterator>& where, bool isIdle) {
    std::lock_guard lock(mutex);
    if (isIdle && !where) {
        where = idle.insert(idle.end(), s);
    } else if (!isIdle && where) {
        idle.erase(*where);
        where.reset();
    }
}

bool HttpServer::Impl::EvictIdle() {
    // Declared outside the lock on purpose: if this turns out to be the last reference, ~Session
    // runs on release and needs the mutex itself.
    std::shared_ptr<Session> oldest;
    {
        std::lock_guard lock(mutex);
        while (!idle.empty() && !oldest) {
            Session* s = idle.front();
            idle.pop_front();
            // The list node is gone, so the session must drop its iterator, or its next SetIdle
            // would erase the node a second time.
            s->ForgetIdlePlace();
            if (auto it = sessions.find(s); it != sessions.end()) oldest = it->second.lock();
        }
    }
    if (!oldest) return false;
    // The close is only posted to the session's strand, so the session stays in `sessions` until
    // it is destroyed.
    oldest->Evict();
    return true;
}

void HttpServer::Impl::Unregister(Session* s, const std::string& address) {
    std::lock_guard lock(mutex);
    // A session that was never registered changes no count.
    if (sessions.erase(s) == 0) return;
    metrics.ConnectionClosed();
    auto it = perAddress.find(address);
    // Dropping the entry at zero keeps the map from growing with every address ever seen.
    if (it != perAddress.end() && --it->second == 0) perAddress.erase(it);
    if (sessions.empty()) allClosed.notify_all();
}

HttpServer::HttpServer(std::string name, HttpHandler handler, HttpLimits limits, Metrics& metrics)
    : impl_(std::make_unique<Impl>(std::move(name), std::move(handler), limits, metrics)) {}

// The threads exist only between Start and Shutdown. They must be joined before they are
// destroyed, as destroying a running std::thread ends the process.
HttpServer::~HttpServer() {
    if (!impl_->threads.empty()) Shutdown(std::chrono::milliseconds(0));
}

// Opens the listening socket and returns the port in use, which for port 0 is the one the system
// picked. Throws runtime_error on failure, and must come before Start, whose accept loop ends at
// once on a socket that is not open.
int HttpServer::Bind(const ListenAddress& address) {
    beast::error_code ec;
    const auto ip = address.host == "localhost" ? asio::ip::address(asio::ip::address_v4::loopback())
                                                : asio::ip::make_address(address.host, ec);
    if (ec) throw std::runtime_error(address.host + " is not an address");
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(address.port));
    const std::string where =
        (ip.is_v6() ? "[" + address.host + "]" : address.host) + ":" + std::to_string(address.port);
    auto& a = impl_->acceptor;
    a.open(endpoint.protocol(), ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    // Address reuse only lets a restarted server bind past old connections; without port reuse a
    // second server on the same port fails here.
    a.set_option(tcp::acceptor::reuse_address(true), ec);
    // Keeps an IPv6 listener to IPv6, so a second server can take the same port on IPv4.
    if (ip.is_v6()) a.set_option(asio::ip::v6_only(true), ec);
    a.bind(endpoint, ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    a.listen(impl_->limits.backlog, ec);
    if (ec) throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    return a.local_endpoint().port();
}

// The work guard is made before the threads, so that run() does not return while there is nothing
// to do.
void HttpServer::Start() {
    impl_->keepRunning.emplace(impl_->ioc.get_executor());
    asio::dispatch(impl_->acceptStrand, [impl = impl_.get()] { impl->Accept(); });
    for (std::size_t i = 0; i < impl_->limits.ioThreads; ++i)
        impl_->threads.emplace_back([impl = impl_.get()] { impl->ioc.run(); });
}

// Stops accepting, lets requests in hand finish within `grace`, then stops the workers and the I/O
// threads in that order. Returns true if every connection closed in time. Call it from neither a
// worker nor an I/O thread, since it joins both.
bool HttpServer::Shutdown(std::chrono::milliseconds grace) {
    Impl& s = *impl_;
    s.draining = true;
    // The acceptor is used on its strand only, so it is closed there too. Cancelling the retry
    // keeps a failed accept from starting again.
    asio::dispatch(s.acceptStrand, [&s] {
        beast::error_code ec;
        s.acceptor.close(ec);
        s.acceptRetry.cancel();
    });
    // Holds the sessions past the lock, because releasing a last reference under it would make
    // ~Session wait for a mutex this thread owns.
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [ptr, weak] : s.sessions)
            if (auto session = weak.lock()) open.push_back(std::move(session));
    }
    for (auto& session : open) session->Drain();
    // Needed before the wait: references held here would keep the sessions alive, and `sessions`
    // could not become empty.
    open.clear();
    bool answered = false;
    std::size_t left = 0;
    {
        std::unique_lock lock(s.mutex);
        // The wait gives up the mutex, which ~Session needs to unregister.
        answered = s.allClosed.wait_for(lock, grace, [&s] { return s.sessions.empty(); });
        left = s.sessions.size();
    }
    if (!answered)
        spdlog::warn("{}: the grace of {} ms ran out with {} connections open", s.name, grace.count(), left);
    // Drops requests no worker has begun, while join waits for handlers already running, so the
    // whole call can take longer than the grace.
    s.workers.stop();
    s.workers.join();
    // Only after the workers are joined, since they post their answers here. stop() makes run()
    // return although the work guard is still held.
    s.ioc.stop();
    for (auto& t : s.threads) t.join();
    s.threads.clear();
    return answered;
}

}  // namespace api
