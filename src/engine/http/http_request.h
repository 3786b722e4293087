// One HTTP request of the engine's client: method, URL, headers, upload and download handlers,
// and once done the response code, headers and error text. Routines wait for it as an
// AsyncOperation; the client completes it on the main thread.
#pragma once

#include "engine/core/async_operation.h"
#include "engine/http/download_handler.h"
#include "engine/http/upload_handler.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class HttpClient;

class HttpRequest : public AsyncOperation {
  public:
    enum class Result { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

    HttpRequest(std::string url, std::string method) : url_(std::move(url)), method_(std::move(method)) {}

    const std::string& url() const { return url_; }
    const std::string& method() const { return method_; }

    // A later header of the same name (case-insensitive) replaces the earlier one.
    void SetRequestHeader(const std::string& name, const std::string& value);
    std::string GetRequestHeader(const std::string& name) const;
    const std::vector<std::pair<std::string, std::string>>& requestHeaders() const { return requestHeaders_; }

    std::unique_ptr<UploadHandlerRaw> uploadHandler;
    std::shared_ptr<DownloadHandler> downloadHandler;
    // This request's own time-out in seconds, instead of the client's (0: no limit).
    std::optional<double> timeoutSeconds;
    // Called on the main thread when the request is done.
    std::function<void(HttpRequest&)> onComplete;

    bool isDone() const override { return result_ != Result::InProgress; }
    Result result() const { return result_; }
    long responseCode() const { return responseCode_; }
    const std::string& error() const { return error_; }
    // Response header by name, case-insensitive; "" when absent.
    std::string GetResponseHeader(const std::string& name) const;
    const std::map<std::string, std::string>& GetResponseHeaders() const { return responseHeaders_; }

  private:
    friend class HttpClient;
    friend struct HttpTransfer;

    std::string url_;
    std::string method_;
    std::vector<std::pair<std::string, std::string>> requestHeaders_;
    Result result_ = Result::InProgress;
    long responseCode_ = 0;
    std::string error_;
    std::map<std::string, std::string> responseHeaders_;  // names lower-cased
};

class HttpAccessError : public std::runtime_error {
  public:
    explicit HttpAccessError(const std::string& message) : std::runtime_error(message) {}
};

// Guarded access to a finished request's download handler of type T: fails when the request is
// absent, not done, ended with a transport error, or has no handler of that type.
template <class T>
T& DownloadHandlerOf(const HttpRequest* request) {
    if (!request) throw HttpAccessError("the request is absent");
    if (!request->isDone()) throw HttpAccessError("the request is not done");
    if (request->result() == HttpRequest::Result::ConnectionError ||
        request->result() == HttpRequest::Result::DataProcessingError) {
        throw HttpAccessError("the request failed: " + request->error());
    }
    auto* handler = dynamic_cast<T*>(request->downloadHandler.get());
    if (!handler) throw HttpAccessError("the request has no download handler of that kind");
    return *handler;
}

}  // namespace engine
