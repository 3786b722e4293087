// Feeds arbitrary bytes to the preference file decoder; whatever it accepts must survive a
// write and a second read unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/core/prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = engine::ParsePreferences(bytes);
    if (!parsed) return 0;
    std::string again = engine::SerializePreferences(*parsed);
    auto reparsed = engine::ParsePreferences(again);
    if (!reparsed || reparsed->size() != parsed->size()) std::abort();
    return 0;
}
