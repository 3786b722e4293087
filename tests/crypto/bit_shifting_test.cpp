/*
 * Checks that shifting numbers and texts left by kShiftCount and back restores them while the high
 * bits are spare, and loses data when they are not.
 */
#include "crypto/bit_shifting.h"

#include <gtest/gtest.h>

#include <limits>

namespace game {
namespace {

TEST(BitShifting, NumbersWellInsideTheirRangeRoundTripKeepingTheSign) {
    // The largest value, 1 << 29, still leaves bit 30 free below the sign.
    for (std::int32_t v : {0, 1, -1, 10, -10, 123456, -123456, (1 << 29), -(1 << 29)}) {
        EXPECT_EQ(BitShifting::UnShiftInt(BitShifting::ShiftInt(v)), v);
    }
    for (std::int64_t v : {0LL, -1LL, 638400000000000000LL, -(1LL << 61)}) {
        EXPECT_EQ(BitShifting::UnShiftLong(BitShifting::ShiftLong(v)), v);
    }
    EXPECT_EQ(BitShifting::ShiftInt(3), 3 << BitShifting::kShiftCount);
    EXPECT_LT(BitShifting::ShiftInt(-5), 0);
}

TEST(BitShifting, ValuesWithoutSpareHighBitsLoseThem) {
    const std::int32_t top = std::numeric_limits<std::int32_t>::max();
    // The maximum has bits 0 to 30 set, so a left shift pushes the top ones out and the way back
    // cannot restore them. "é" fares the same: its UTF-8 bytes, C3 and A9, both use their highest
    // bit.
    EXPECT_NE(BitShifting::UnShiftInt(BitShifting::ShiftInt(top)), top);
    EXPECT_NE(BitShifting::UnShiftString(BitShifting::ShiftString("é")), "é");
}

TEST(BitShifting, TextsScrambleBytewise) {
    EXPECT_TRUE(BitShifting::ShiftString("").empty());
    EXPECT_EQ(BitShifting::UnShiftString({}), "");
    const std::string text = "abc123XYZ-_:2026-12-23T09:30:00Z";
    const auto shifted = BitShifting::ShiftString(text);
    ASSERT_EQ(shifted.size(), text.size());
    EXPECT_EQ(shifted[0], static_cast<std::uint8_t>('a' << BitShifting::kShiftCount));
    EXPECT_EQ(BitShifting::UnShiftString(shifted), text);
    EXPECT_EQ(BitShifting::ShiftLeft(0xff), static_cast<std::uint8_t>(0xff << BitShifting::kShiftCount));
    EXPECT_EQ(BitShifting::ShiftRight(0x80), 0x80 >> BitShifting::kShiftCount);
}

}  // namespace
}  // namespace game
