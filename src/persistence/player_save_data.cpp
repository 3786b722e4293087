/*
 * Converts the progress record to and from JSON and looks after its list of skins. Values stay
 * scrambled in the members and in the text alike, so saving and loading copy them unchanged, and
 * only the accessors translate. The field-list macros drive both directions, which keeps writer
 * and reader on the same keys.
 */
#include "persistence/player_save_data.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "crypto/bit_shifting.h"

namespace game {

// The overloads differ by width; unscramble a value with the same width that scrambled it.
std::int32_t Scramble(std::int32_t v) {
    return BitShifting::ShiftInt(v);
}
std::int64_t Scramble(std::int64_t v) {
    return BitShifting::ShiftLong(v);
}
std::int32_t Unscramble(std::int32_t v) {
    return BitShifting::UnShiftInt(v);
}
std::int64_t Unscramble(std::int64_t v) {
    return BitShifting::UnShiftLong(v);
}

bool PlayerSaveData::HadSkin(std::int32_t id) const {
    return std::any_of(_skinUnlocked.begin(), _skinUnlocked.end(),
                       [id](std::int32_t s) { return Unscramble(s) == id; });
}

void PlayerSaveData::AddNewSkin(std::int32_t id) {
    _skinUnlocked.push_back(Scramble(id));
}

std::vector<std::int32_t> PlayerSaveData::SkinUnlocked() const {
    std::vector<std::int32_t> out;
    for (std::int32_t s : _skinUnlocked) out.push_back(Unscramble(s));
    return out;
}

std::string ToJson(const PlayerSavePack& pack) {
    const PlayerSaveData& d = pack.SaveData;
    nlohmann::ordered_json j;
// The member's name doubles as its JSON key, so renaming a member makes values already stored
// under the old name load as defaults.
#define RF_SAVE_WRITE(key, Prop, T, def) j[#key] = d.key;
    RF_SAVE_FIELDS_HEAD(RF_SAVE_WRITE)
    j["_skinUnlocked"] = d._skinUnlocked;
    // ordered_json keeps insertion order, so the skins land between the head and tail fields.
    RF_SAVE_FIELDS_TAIL(RF_SAVE_WRITE)
#undef RF_SAVE_WRITE
    nlohmann::ordered_json root;
    root["SaveData"] = std::move(j);
    return root.dump();
}

namespace {

template <class T>
void Read(const nlohmann::json& d, const char* key, T& out) {
    auto it = d.find(key);
    // Leaves the default in place, so records saved before a field existed still load.
    if (it == d.end()) return;
    if (!it->is_number_integer())
        throw SavePackError(std::string("saved progress: ") + key + " is not a whole number");
    const auto v = it->get<std::int64_t>();
    // Rejects instead of truncating: 3000000000 for a 32-bit field throws.
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw SavePackError(std::string("saved progress: ") + key + " is out of range");
    out = static_cast<T>(v);
}

}  // namespace

PlayerSavePack ParsePlayerSavePack(std::string_view json) {
    // The false turns off the parser's exceptions; bad text comes back as a discarded value and is
    // reported as SavePackError like other malformed input.
    const auto root = nlohmann::json::parse(json, nullptr, false);
    if (root.is_discarded() || !root.is_object()) throw SavePackError("saved progress is not a JSON object");
    auto it = root.find("SaveData");
    if (it == root.end() || !it->is_object()) throw SavePackError("saved progress has no SaveData object");
    const auto& d = *it;
    PlayerSavePack pack;
    PlayerSaveData& s = pack.SaveData;
#define RF_SAVE_READ(key, Prop, T, def) Read(d, #key, s.key);
    RF_SAVE_FIELDS_HEAD(RF_SAVE_READ)
    RF_SAVE_FIELDS_TAIL(RF_SAVE_READ)
#undef RF_SAVE_READ
    if (auto skins = d.find("_skinUnlocked"); skins != d.end()) {
        if (!skins->is_array()) throw SavePackError("saved progress: _skinUnlocked is not a list");
        // Drops the default skin 0, which would otherwise be added again on every load.
        s._skinUnlocked.clear();
        for (const auto& v : *skins) {
            if (!v.is_number_integer())
                throw SavePackError("saved progress: a skin id is not a whole number");
            std::int32_t id = 0;
            // Wraps the element in a one-key object to reuse Read's range check. The id is still
            // scrambled, so it is stored without calling Scramble.
            Read(nlohmann::json{{"v", v}}, "v", id);
            s._skinUnlocked.push_back(id);
        }
    }
    return pack;
}

}  // namespace game
