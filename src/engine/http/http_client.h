// The engine's asynchronous HTTP client over libcurl's multi interface. Network work advances
// in Pump(), which the engine calls once per frame on the main thread (an HttpSystem at
// FrameStart); completions run there too. Every request ends with a connection error when it is
// not complete within the client's time-out (a request may set its own).
#pragma once

#include "engine/core/system.h"
#include "engine/http/http_request.h"

#include <memory>
#include <vector>

namespace engine {

class App;
struct HttpTransfer;

class HttpClient {
  public:
    HttpClient();
    ~HttpClient();  // unfinished requests end with a connection error
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the request; it stays alive until done.
    void Send(const std::shared_ptr<HttpRequest>& request);
    // Stops a request in flight; it ends with a connection error "aborted".
    void Abort(const std::shared_ptr<HttpRequest>& request);
    // Advances transfers and completes the finished ones.
    void Pump();
    std::size_t inFlight() const { return transfers_.size(); }
    // The longest a whole request may take, connection included, in seconds (0: no limit).
    void SetTimeout(double seconds) { timeoutSeconds_ = seconds > 0 ? seconds : 0; }
    double timeout() const { return timeoutSeconds_; }
    static constexpr double kDefaultTimeoutSeconds = 15;

    // The App's client, installed with its frame system on first use; its time-out is the
    // setting "http.timeout_seconds".
    static HttpClient& Of(App& app);

  private:
    void Finish(HttpTransfer& transfer, int curlCode);

    void* multi_;
    double timeoutSeconds_ = kDefaultTimeoutSeconds;
    std::vector<std::unique_ptr<HttpTransfer>> transfers_;
};

// Pumps the App's HTTP client at the start of every frame.
class HttpSystem : public System {
  public:
    explicit HttpSystem(HttpClient& client) : client_(client) {}
    void OnPhase(Phase phase) override {
        if (phase == Phase::FrameStart) client_.Pump();
    }

  private:
    HttpClient& client_;
};

}  // namespace engine
