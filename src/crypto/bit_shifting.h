// Scrambles numbers and short texts by a fixed bit shift, as they are kept in memory and in
// the saved record. One shift count for all data (see kShiftCount).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

class BitShifting {
  public:
    // One bit: an ASCII byte has exactly one spare high bit, so ASCII texts round-trip.
    static constexpr int kShiftCount = 1;

    static std::int32_t ShiftInt(std::int32_t value);
    static std::int32_t UnShiftInt(std::int32_t value);
    static std::int64_t ShiftLong(std::int64_t value);
    static std::int64_t UnShiftLong(std::int64_t value);
    static std::vector<std::uint8_t> ShiftString(std::string_view value);
    static std::string UnShiftString(std::span<const std::uint8_t> value);
    static std::uint8_t ShiftLeft(std::uint8_t byteValue);
    static std::uint8_t ShiftRight(std::uint8_t byteValue);
};

}  // namespace game
