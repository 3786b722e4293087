// A request body held in memory, with its content type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class UploadHandlerRaw {
  public:
    // No data (absent) sends a body of zero bytes.
    explicit UploadHandlerRaw(std::optional<std::vector<std::uint8_t>> data)
        : data_(data ? std::move(*data) : std::vector<std::uint8_t>()) {}

    const std::vector<std::uint8_t>& data() const { return data_; }
    std::string contentType;

  private:
    std::vector<std::uint8_t> data_;
};

}  // namespace engine
