// Decode only: a settings file (TOML). Whatever loads must read back through every getter.
#include <cstdint>
#include <string>

#include "engine/core/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    engine::Settings settings;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (!settings.LoadText(text, "fuzz.toml").empty()) return 0;
    for (const char* key : {"api.base_url", "net.region", "device.offline", "a", "a.b"}) {
        (void)settings.GetString(key);
        (void)settings.GetInt(key);
        (void)settings.GetDouble(key);
        (void)settings.GetBool(key);
    }
    return 0;
}
