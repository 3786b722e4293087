/*
 * Creates and checks the codes that name private rooms. A new code starts with the region's letter
 * and is filled up from an alphabet of 32 characters; typed text is normalised first, then tested
 * for length, region letter and alphabet.
 */
#include "session/private_room_code.h"

#include <cctype>

namespace game {
namespace {

// No 0/O, 1/I: read aloud or copied by hand, a code stays what it was.
constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

char RegionLetter(std::string_view region) {
    if (region == "asia") return 'A';
    if (region == "us") return 'U';
    // Any other region name, "eu" included, gets E.
    return 'E';
}

}  // namespace

std::string NewPrivateRoomCode(std::string_view region, engine::Random& random) {
    std::string code(1, RegionLetter(region));
    while (code.size() < PRIVATE_ROOM_CODE_LENGTH)
        code += kAlphabet[static_cast<std::size_t>(random.Range(0, static_cast<int>(kAlphabet.size())))];
    return code;
}

// Typing "eab-2cd" gives "EAB2CD", which belongs to "eu"; "EAB2C0" is refused because 0 is not in
// the alphabet.
std::optional<std::string> ParsePrivateRoomCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        code += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (code.size() != PRIVATE_ROOM_CODE_LENGTH || RegionOfPrivateRoomCode(code).empty()) return std::nullopt;
    for (std::size_t i = 1; i < code.size(); ++i)
        if (kAlphabet.find(code[i]) == std::string_view::npos) return std::nullopt;
    return code;
}

// Checks just the length and first letter, so the parser must test the remaining characters
// itself.
std::string RegionOfPrivateRoomCode(std::string_view code) {
    if (code.size() != PRIVATE_ROOM_CODE_LENGTH) return "";
    switch (code[0]) {
        case 'E':
            return "eu";
        case 'A':
            return "asia";
        case 'U':
            return "us";
        default:
            return "";
    }
}

}  // namespace game
