/*
 * Shifts integers and the bytes of texts left by kShiftCount to scramble them and right by the
 * same count to restore them, with no key or state.
 */
#include "crypto/bit_shifting.h"

namespace game {

// The detour through unsigned avoids shifting a negative value directly. The top bit is lost, so
// values from -2^30 to 2^30 - 1 come back: -3 becomes -6, then -3 again.
std::int32_t BitShifting::ShiftInt(std::int32_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << kShiftCount);
}

std::int32_t BitShifting::UnShiftInt(std::int32_t value) {
    return value >> kShiftCount;
}

std::int64_t BitShifting::ShiftLong(std::int64_t value) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) << kShiftCount);
}

std::int64_t BitShifting::UnShiftLong(std::int64_t value) {
    return value >> kShiftCount;
}

// The cast drops the bit pushed past the eighth: 65 is stored as 130 and comes back, while 200 is
// stored as 144 and returns as 72.
std::uint8_t BitShifting::ShiftLeft(std::uint8_t byteValue) {
    return static_cast<std::uint8_t>(byteValue << kShiftCount);
}

std::uint8_t BitShifting::ShiftRight(std::uint8_t byteValue) {
    return static_cast<std::uint8_t>(byteValue >> kShiftCount);
}

std::vector<std::uint8_t> BitShifting::ShiftString(std::string_view value) {
    std::vector<std::uint8_t> out;
    out.reserve(value.size());
    for (char c : value) out.push_back(ShiftLeft(static_cast<std::uint8_t>(c)));
    return out;
}

std::string BitShifting::UnShiftString(std::span<const std::uint8_t> value) {
    std::string out;
    out.reserve(value.size());
    for (std::uint8_t b : value) out.push_back(static_cast<char>(ShiftRight(b)));
    return out;
}

}  // namespace game
