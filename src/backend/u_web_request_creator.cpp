/*
 * Builds GET and POST requests and hands them back unstarted. The POST overloads turn their input
 * into optional bytes and all end in Post, which attaches the upload and download handlers. The
 * JSON variants then set the content type, and the token variants add the authorization header
 * last. No state is kept between calls, so each request belongs to whoever holds the returned
 * pointer.
 */
#include "backend/u_web_request_creator.h"

namespace game {

std::string JoinUrl(const std::string& base, const std::string& path) {
    // With one side empty no slash is added, so a base without a path keeps its exact form and
    // front() and back() are never called on an empty string.
    if (base.empty() || path.empty()) return base + path;
    const bool slashEnd = base.back() == '/', slashStart = path.front() == '/';
    if (slashEnd && slashStart) return base + path.substr(1);
    if (!slashEnd && !slashStart) return base + "/" + path;
    return base + path;
}

namespace {

RequestPtr Post(const std::string& uri, std::optional<std::vector<std::uint8_t>> body,
                DownloaderPtr downloader) {
    auto request = std::make_shared<engine::HttpRequest>(uri, "POST");
    if (body && body->empty()) body.reset();  // an empty body is always passed as absent
    // The upload handler is created even when the body is absent, which PostJson relies on when it
    // sets the content type.
    request->uploadHandler = std::make_unique<engine::UploadHandlerRaw>(std::move(body));
    request->downloadHandler = std::move(downloader);
    return request;
}

void SetBearer(engine::HttpRequest& request, const std::optional<std::string>& authToken) {
    // An absent or empty token leaves the header out altogether, rather than sending "Bearer "
    // with nothing after it.
    if (authToken && !authToken->empty()) request.SetRequestHeader("authorization", "Bearer " + *authToken);
}

}  // namespace

RequestPtr UWebRequestCreator::GetRequest(const std::string& uri) {
    // Without a handler from the caller, the answer is collected in a new buffer handler.
    return GetRequest(uri, std::make_shared<engine::DownloadHandlerBuffer>());
}

RequestPtr UWebRequestCreator::GetRequest(const std::string& uri, DownloaderPtr downloader) {
    auto request = std::make_shared<engine::HttpRequest>(uri, "GET");
    request->downloadHandler = std::move(downloader);
    return request;
}

RequestPtr UWebRequestCreator::GetRequest(const std::string& uri, DownloaderPtr downloader,
                                          const std::optional<std::string>& authToken) {
    auto request = GetRequest(uri, std::move(downloader));
    SetBearer(*request, authToken);
    return request;
}

RequestPtr UWebRequestCreator::PostRequest(const std::string& uri,
                                           const std::optional<std::vector<std::uint8_t>>& data,
                                           DownloaderPtr downloader) {
    return Post(uri, data, std::move(downloader));
}

RequestPtr UWebRequestCreator::PostRequest(const std::string& uri, const std::optional<std::string>& postData,
                                           DownloaderPtr downloader) {
    std::optional<std::vector<std::uint8_t>> body;
    // The characters are copied as raw bytes with no conversion, so the text must already be in
    // the encoding the receiver expects.
    if (postData && !postData->empty()) body.emplace(postData->begin(), postData->end());
    return Post(uri, std::move(body), std::move(downloader));
}

RequestPtr UWebRequestCreator::PostRequest(const std::string& uri, const WebForm* formData,
                                           DownloaderPtr downloader) {
    auto request = Post(uri, FormDataToByte(formData), std::move(downloader));
    // A null form still yields a POST, with no body and no form headers. The headers come from the
    // form itself because its content type has to match how its bytes were encoded.
    if (formData) SetupRequestHeaders(*request, formData->headers());
    return request;
}

RequestPtr UWebRequestCreator::PostJson(const std::string& uri, const std::optional<std::string>& jsonString,
                                        DownloaderPtr downloader) {
    auto request = PostRequest(uri, jsonString, std::move(downloader));
    // Set after the request is built, because the upload handler exists only from then on. It
    // applies to an empty JSON text too.
    request->uploadHandler->contentType = kJsonContentType;
    return request;
}

RequestPtr UWebRequestCreator::PostJson(const std::string& uri, const std::optional<std::string>& jsonString,
                                        DownloaderPtr downloader,
                                        const std::optional<std::string>& authToken) {
    auto request = PostJson(uri, jsonString, std::move(downloader));
    SetBearer(*request, authToken);
    return request;
}

std::optional<std::vector<std::uint8_t>> UWebRequestCreator::FormDataToByte(const WebForm* formData) {
    if (!formData) return std::nullopt;
    auto bytes = formData->data();
    // Empty bytes are reported as absent, so callers have one case for "nothing to send".
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

void UWebRequestCreator::SetupRequestHeaders(engine::HttpRequest& request,
                                             const std::map<std::string, std::string>& headers) {
    for (const auto& [name, value] : headers) request.SetRequestHeader(name, value);
}

}  // namespace game
