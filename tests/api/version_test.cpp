/*
 * Checks CompareVersions against a table of version pairs, each run in both orders, so the result
 * must be exactly -1, 0 or 1 and change sign on a swap.
 */
#include "api/version.h"

#include <gtest/gtest.h>

namespace api {
namespace {

TEST(CompareVersions, NumericPartsCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Missing parts count as zero, so 1.2 equals 1.2.0.
    for (const Case& c : {Case{"1.2.0", "1.2.0", 0}, Case{"1.2", "1.2.0", 0}, Case{"1.10", "1.9", 1},
                          Case{"1.1.9", "1.2.0", -1}, Case{"2", "10", -1}, Case{"", "0.0.1", -1},
                          Case{"1.02", "1.2", 0}, Case{"1.2b", "1.2a", 1}}) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

}  // namespace
}  // namespace api
