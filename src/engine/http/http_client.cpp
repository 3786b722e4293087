#include "engine/http/http_client.h"

#include "engine/core/app.h"

#include <curl/curl.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <mutex>

namespace engine {

// One request in flight and its libcurl state.
struct HttpTransfer {
    // Shared ownership keeps the request alive while libcurl works with its data, even if the
    // caller lets go.
    std::shared_ptr<HttpRequest> request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};
    std::string statusLine;
    long status = 0;
    std::optional<std::uint64_t> contentLength;
    // Tells a refusal by the handler from a network failure, since libcurl reports both as error
    // codes.
    bool handlerRefused = false;

    ~HttpTransfer() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(easy);
    }

    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto& t = *static_cast<HttpTransfer*>(self);
        // The data isn't zero-terminated, so the length has to be passed.
        std::string line(data, size * count);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.rfind("HTTP/", 0) == 0) {
            // A new header block (after 100 Continue or an interim answer) replaces the previous one.
            t.statusLine = line;
            t.request->responseHeaders_.clear();
            t.contentLength.reset();
            const auto space = line.find(' ');
            // In "HTTP/1.1 404 Not Found" the space is at 8 and atol reads 404.
            t.status = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
        } else if (line.empty()) {
            // The blank line ends a header block; the status test keeps an interim 1xx answer from
            // announcing a length.
            if (t.status >= 200 && t.contentLength && t.request->downloadHandler) {
                t.request->downloadHandler->ReceiveContentLength(*t.contentLength);
            }
        } else if (const auto colon = line.find(':'); colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            // Names are stored in lower case, so lookups in responseHeaders_ have to use it too.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            const auto begin = value.find_first_not_of(" \t");
            value = begin == std::string::npos ? std::string() : value.substr(begin);
            if (name == "content-length") {
                char* end = nullptr;
                const unsigned long long n = std::strtoull(value.c_str(), &end, 10);
                // The length counts only if the whole value is a number.
                if (end && *end == '\0' && !value.empty()) t.contentLength = n;
            }
            auto& slot = t.request->responseHeaders_[name];
            // A repeated header is joined into one value: "a" and then "b" give "a, b".
            slot = slot.empty() ? value : slot + ", " + value;
        }
        return size * count;
    }

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto& t = *static_cast<HttpTransfer*>(self);
        const std::size_t n = size * count;
        if (!t.request->downloadHandler) return n;
        if (!t.request->downloadHandler->ReceiveData(reinterpret_cast<const std::uint8_t*>(data),
                                                     static_cast<int>(n))) {
            t.handlerRefused = true;
            // Reporting fewer bytes than were delivered makes libcurl end the transfer with a
            // write error.
            return 0;
        }
        return n;
    }
};

HttpClient::HttpClient() {
    static std::once_flag once;
    // Global setup has to precede other libcurl use and is done once, however many clients are
    // created.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    for (auto& t : transfers_) {
        // Handles leave the multi handle before they are freed, and the multi handle goes last.
        // Requests still in flight are marked as aborted, but their onComplete isn't called.
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        t->request->error_ = "aborted";
        t->request->result_ = HttpRequest::Result::ConnectionError;
    }
    transfers_.clear();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void HttpClient::Send(const std::shared_ptr<HttpRequest>& request) {
    auto t = std::make_unique<HttpTransfer>();
    t->request = request;
    request->result_ = HttpRequest::Result::InProgress;
    request->responseCode_ = 0;
    request->error_.clear();
    request->responseHeaders_.clear();
    t->easy = curl_easy_init();
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    const double timeout = request->timeoutSeconds.value_or(timeoutSeconds_);
    if (timeout > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>(timeout * 1000)));
    const std::string& method = request->method();
    if (request->uploadHandler) {
        const auto& body = request->uploadHandler->data();
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                         body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
    }
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (method != "GET" && !(method == "POST" && request->uploadHandler)) {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    bool hasContentType = false;
    for (const auto& [name, value] : request->requestHeaders()) {
        if (strcasecmp(name.c_str(), "content-type") == 0) hasContentType = true;
        t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
    }
    if (request->uploadHandler && !hasContentType) {
        const std::string& type = request->uploadHandler->contentType;
        t->headers =
            curl_slist_append(t->headers, type.empty() ? "Content-Type:" : ("Content-Type: " + type).c_str());
    }
    t->headers = curl_slist_append(t->headers, "Expect:");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_multi_add_handle(static_cast<CURLM*>(multi_), e);
    transfers_.push_back(std::move(t));
}

void HttpClient::Abort(const std::shared_ptr<HttpRequest>& request) {
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
        if ((*it)->request == request) {
            curl_multi_remove_handle(static_cast<CURLM*>(multi_), (*it)->easy);
            // Taken out of the list before onComplete runs, so the callback may send or abort
            // requests itself. A request that isn't in flight is left alone, without a callback.
            auto transfer = std::move(*it);
            transfers_.erase(it);
            request->error_ = "aborted";
            request->result_ = HttpRequest::Result::ConnectionError;
            if (request->onComplete) request->onComplete(*request);
            return;
        }
    }
}

void HttpClient::Finish(HttpTransfer& t, int curlCode) {
    HttpRequest& r = *t.request;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.responseCode_);
    // Tested first, because a refusal also arrives with a failing curlCode.
    if (t.handlerRefused) {
        r.result_ = HttpRequest::Result::DataProcessingError;
        r.error_ = "the download handler refused the data";
    } else if (curlCode != CURLE_OK) {
        r.result_ = HttpRequest::Result::ConnectionError;
        r.error_ = t.errorText[0] ? t.errorText : curl_easy_strerror(static_cast<CURLcode>(curlCode));
    } else {
        // An error answer such as 404 has a complete body too, so the handler is told before the
        // status is judged.
        if (r.downloadHandler) r.downloadHandler->CompleteContent();
        if (r.responseCode_ >= 400) {
            r.result_ = HttpRequest::Result::ProtocolError;
            r.error_ = t.statusLine.empty() ? "HTTP error " + std::to_string(r.responseCode_) : t.statusLine;
        } else {
            r.result_ = HttpRequest::Result::Success;
        }
    }
}

void HttpClient::Pump() {
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    // Callbacks wait until the loop is over, as they may call Send or Abort and so change
    // transfers_ in the middle of it.
    std::vector<std::shared_ptr<HttpRequest>> done;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
        if (msg->msg != CURLMSG_DONE) continue;
        HttpTransfer* t = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
        // Read now, because msg is no longer valid once its handle is removed.
        const int code = msg->data.result;
        curl_multi_remove_handle(multi, msg->easy_handle);
        Finish(*t, code);
        done.push_back(t->request);
        // Destroys the transfer, so t must not be used afterwards; `done` keeps the request.
        transfers_.erase(
            std::find_if(transfers_.begin(), transfers_.end(), [t](const auto& p) { return p.get() == t; }));
    }
    for (auto& r : done) {
        if (r->onComplete) r->onComplete(*r);
    }
}

HttpClient& HttpClient::Of(App& app) {
    if (auto* client = app.Service<HttpClient>()) return *client;
    auto* client = app.SetService(std::make_unique<HttpClient>());
    client->SetTimeout(app.settings().GetDouble("http.timeout_seconds", kDefaultTimeoutSeconds));
    app.AddSystem(std::make_unique<HttpSystem>(*client));
    return *client;
}

}  // namespace engine
