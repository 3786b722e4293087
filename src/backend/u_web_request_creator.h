// Factory of the engine's HTTP requests for the game: GET and POST with raw, text, form or JSON
// bodies, optional bearer token and the caller's download handler. Requests are not started.
#pragma once

#include "backend/web_form.h"
#include "engine/http/http_request.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {

using RequestPtr = std::shared_ptr<engine::HttpRequest>;
using DownloaderPtr = std::shared_ptr<engine::DownloadHandler>;

// `base` followed by `path` with exactly one "/" between them, whether the base ends in one
// and the path begins with one or not ("http://host/" + "/api/x" is "http://host/api/x").
std::string JoinUrl(const std::string& base, const std::string& path);

class UWebRequestCreator {
  public:
    static constexpr const char* kJsonContentType = "application/json; charset=utf-8";

    static RequestPtr GetRequest(const std::string& uri);
    static RequestPtr GetRequest(const std::string& uri, DownloaderPtr downloader);
    static RequestPtr GetRequest(const std::string& uri, DownloaderPtr downloader,
                                 const std::optional<std::string>& authToken);
    static RequestPtr PostRequest(const std::string& uri,
                                  const std::optional<std::vector<std::uint8_t>>& data,
                                  DownloaderPtr downloader);
    static RequestPtr PostRequest(const std::string& uri, const std::optional<std::string>& postData,
                                  DownloaderPtr downloader);
    static RequestPtr PostRequest(const std::string& uri, const WebForm* formData, DownloaderPtr downloader);
    static RequestPtr PostJson(const std::string& uri, const std::optional<std::string>& jsonString,
                               DownloaderPtr downloader);
    static RequestPtr PostJson(const std::string& uri, const std::optional<std::string>& jsonString,
                               DownloaderPtr downloader, const std::optional<std::string>& authToken);

    // The form's bytes; absent when the form is absent or encodes to nothing.
    static std::optional<std::vector<std::uint8_t>> FormDataToByte(const WebForm* formData);
    // Sets every pair in the map's order; a later pair of the same name replaces the earlier one.
    static void SetupRequestHeaders(engine::HttpRequest& request,
                                    const std::map<std::string, std::string>& headers);
};

}  // namespace game
