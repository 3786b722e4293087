/*
 * Maps region codes to relay addresses; the defaults share one address, and an unknown code gives
 * an empty string.
 */
#include "net/region_table.h"

namespace net {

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
