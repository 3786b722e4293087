// A multipart form body: fields added in order, encoded with a random boundary.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace game {

class WebForm {
  public:
    WebForm();
    void AddField(const std::string& name, const std::string& value);
    // The encoded body; empty when no field was added.
    std::vector<std::uint8_t> data() const;
    // The content type with the boundary.
    std::map<std::string, std::string> headers() const;

  private:
    std::string boundary_;
    std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace game
