/*
 * Collects a response body in memory, chunk by chunk; a null or empty chunk is refused and GetText
 * copies the bytes unconverted.
 */
#include "engine/http/download_handler.h"

namespace engine {

std::optional<std::string> DownloadHandlerBuffer::GetText() const {
    return std::string(bytes_.begin(), bytes_.end());
}

bool DownloadHandlerBuffer::ReceiveData(const std::uint8_t* data, int dataLength) {
    if (!data || dataLength <= 0) return false;
    bytes_.insert(bytes_.end(), data, data + dataLength);
    return true;
}

}  // namespace engine
