// Region codes to relay addresses, read from the client's settings.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace net {

class RegionTable {
  public:
    // One local relay serving "eu", "asia" and "us".
    static RegionTable Default();
    void Set(const std::string& code, const std::string& address) { addresses_[code] = address; }
    // Empty when the code is unknown.
    std::string AddressOf(const std::string& code) const;
    const std::map<std::string, std::string>& all() const { return addresses_; }

  private:
    std::map<std::string, std::string> addresses_;
};

inline constexpr const char* kDefaultRelayAddress = "127.0.0.1:5055";

// Splits "host:port"; false when the text is not of that form.
bool ParseAddress(const std::string& text, std::string& host, uint16_t& port);

}  // namespace net
