// Receivers of a response body as it streams in. The HTTP client calls ReceiveContentLength when
// the length is announced, ReceiveData per chunk (false stops the download) and CompleteContent
// once the body is complete.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class DownloadHandler {
  public:
    virtual ~DownloadHandler() = default;

    virtual std::optional<std::vector<std::uint8_t>> GetData() const { return std::nullopt; }
    virtual std::optional<std::string> GetText() const { return std::nullopt; }
    virtual bool ReceiveData(const std::uint8_t* data, int dataLength) = 0;
    virtual void ReceiveContentLength(std::uint64_t contentLength) { contentLength_ = contentLength; }
    virtual void CompleteContent() { complete_ = true; }

    std::optional<std::uint64_t> contentLength() const { return contentLength_; }
    bool isComplete() const { return complete_; }

  private:
    std::optional<std::uint64_t> contentLength_;
    bool complete_ = false;
};

// Base of handlers written by the game: the game overrides the receiving operations.
// The second constructor hands a preallocated buffer that the game's handler may use.
class DownloadHandlerScript : public DownloadHandler {
  public:
    DownloadHandlerScript() = default;
    explicit DownloadHandlerScript(std::vector<std::uint8_t> preallocatedBuffer)
        : preallocated_(std::move(preallocatedBuffer)) {}

  protected:
    std::vector<std::uint8_t>& preallocatedBuffer() { return preallocated_; }

  private:
    std::vector<std::uint8_t> preallocated_;
};

// Keeps the whole body: bytes, and text decoded once at completion.
class DownloadHandlerBuffer : public DownloadHandler {
  public:
    std::optional<std::vector<std::uint8_t>> GetData() const override { return bytes_; }
    std::optional<std::string> GetText() const override;
    bool ReceiveData(const std::uint8_t* data, int dataLength) override;

  private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
