// The client address of a request: the connection's peer, or behind a trusted proxy the address
// the proxy names in X-Forwarded-For, Forwarded or X-Real-IP. Headers from any other sender are
// ignored, so a client cannot choose the address its limits are counted under.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace api {

struct Cidr {
    std::array<std::uint8_t, 16> bytes{};  // IPv4 as IPv4-mapped IPv6
    int prefix = 0;                        // of the 128 bits
};

// "10.0.0.0/8", "::1/128" or a bare address. Throws std::invalid_argument.
Cidr ParseCidr(std::string_view text);

class TrustedProxies {
  public:
    TrustedProxies() = default;
    explicit TrustedProxies(const std::vector<std::string>& cidrs);  // throws std::invalid_argument
    bool empty() const { return cidrs_.empty(); }
    bool Contains(std::string_view address) const;

    // The client behind `peer`: from the right of X-Forwarded-For the first address that is not
    // a trusted proxy, else Forwarded's for=, else X-Real-IP; the peer itself when it is not
    // trusted or names no valid address.
    std::string ClientOf(const std::string& peer, std::string_view forwardedFor, std::string_view forwarded,
                         std::string_view realIp) const;

  private:
    std::vector<Cidr> cidrs_;
};

}  // namespace api
