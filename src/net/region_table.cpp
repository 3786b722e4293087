/*
 * Splits "host:port" texts and looks up relay addresses by region code, starting from one local
 * relay for each built-in code.
 */
#include "net/region_table.h"

#include <charconv>

namespace net {

// The last colon splits, so "::1:5055" gives host "::1"; "h:70000" and "h:50x" fail.
bool ParseAddress(const std::string& text, std::string& host, uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    return ec == std::errc() && ptr == end && begin != end;
}

RegionTable RegionTable::Default() {
    RegionTable t;
    for (const char* code : {"eu", "asia", "us"}) t.Set(code, kDefaultRelayAddress);
    return t;
}

std::string RegionTable::AddressOf(const std::string& code) const {
    auto it = addresses_.find(code);
    return it == addresses_.end() ? std::string() : it->second;
}

}  // namespace net
