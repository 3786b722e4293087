// Any bytes as a stored progress record: read or refused with SavePackError, and a record that
// reads writes back to one that reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "persistence/player_save_data.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const game::PlayerSavePack pack = game::ParsePlayerSavePack(text);
        const std::string again = game::ToJson(pack);
        if (game::ToJson(game::ParsePlayerSavePack(again)) != again) std::abort();
    } catch (const game::SavePackError&) {
    }
    return 0;
}
