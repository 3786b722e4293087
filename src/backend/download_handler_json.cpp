/*
 * Gathers a response body in buffer chunk by chunk and turns it into jsonString at completion.
 * ReceiveContentLength starts the buffer afresh, ReceiveData fills it, and CompleteContent
 * converts and releases it.
 */
#include "backend/download_handler_json.h"

#include "engine/core/app.h"

namespace game {

void DownloadHandlerJson::ReceiveContentLength(std::uint64_t contentLength) {
    engine::DownloadHandlerScript::ReceiveContentLength(contentLength);
    buffer.emplace();
    // The announced length only sizes the reservation, capped at 67108864 bytes; a longer body
    // still grows through insert.
    buffer->reserve(static_cast<std::size_t>(std::min<std::uint64_t>(contentLength, 64u << 20)));
}

bool DownloadHandlerJson::ReceiveData(const std::uint8_t* data, int dataLength) {
    if (!data || dataLength <= 0) {
        if (engine::App* app = engine::App::Current())
            app->log().Warning("ReceiveData - received a null/empty buffer");
        return false;
    }
    // Reached when no length was announced before the first chunk.
    if (!buffer) {
        buffer.emplace();
        buffer->reserve(static_cast<std::size_t>(dataLength));
    }
    buffer->insert(buffer->end(), data, data + dataLength);
    return true;
}

// When no byte arrived (even with an announced length of 0) the text stays absent.
void DownloadHandlerJson::CompleteContent() {
    engine::DownloadHandlerScript::CompleteContent();
    if (buffer && !buffer->empty()) {
        jsonString = std::string(buffer->begin(), buffer->end());
    }
    buffer.reset();
}

std::optional<std::string> DownloadHandlerJson::GetContent(const engine::HttpRequest* request) {
    return engine::DownloadHandlerOf<DownloadHandlerJson>(request).jsonString;
}

}  // namespace game
