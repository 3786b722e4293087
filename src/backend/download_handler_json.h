// Collects a response body while it streams in and decodes it as text once, at completion.
#pragma once

#include "backend/json_fields.h"
#include "engine/http/download_handler.h"
#include "engine/http/http_request.h"

#include <optional>
#include <string>
#include <vector>

namespace game {

class DownloadHandlerJson : public engine::DownloadHandlerScript {
  public:
    DownloadHandlerJson() = default;
    explicit DownloadHandlerJson(std::vector<std::uint8_t> preallocatedBuffer)
        : engine::DownloadHandlerScript(std::move(preallocatedBuffer)) {}

    std::optional<std::vector<std::uint8_t>> GetData() const override { return std::nullopt; }
    std::optional<std::string> GetText() const override { return jsonString; }
    bool ReceiveData(const std::uint8_t* data, int dataLength) override;
    void ReceiveContentLength(std::uint64_t contentLength) override;
    void CompleteContent() override;

    template <class T>
    T GetJson() const {
        return FromJson<T>(jsonString.value_or(""));
    }

    // The body text of a finished request; throws engine::HttpAccessError when the request is
    // absent, unfinished, ended with a transport error or has another kind of handler.
    static std::optional<std::string> GetContent(const engine::HttpRequest* request);

    std::optional<std::string> jsonString;
    std::optional<std::vector<std::uint8_t>> buffer;
};

}  // namespace game
