/*
 * Checks that a signed identity statement gives its claims back, and that a changed token, another
 * or empty secret, a reached expiry or a malformed token gives none.
 */
#include "crypto/identity_token.h"

#include <gtest/gtest.h>

namespace game {
namespace {

TEST(IdentityToken, SignedStatementVerifiesOnlyUnchangedUnexpiredAndUnderTheSecret) {
    const IdentityClaims claims{1, "g-1234", "Ann", "ann@example.org", 2000};
    const std::string token = SignIdentity(claims, "provider secret");
    const auto ok = VerifyIdentity(token, "provider secret", 1999);
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(ok->provider, 1);
    EXPECT_EQ(ok->id, "g-1234");
    EXPECT_EQ(ok->email, "ann@example.org");

    std::string tampered = token;
    tampered[2] = tampered[2] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(VerifyIdentity(tampered, "provider secret", 1999));
    EXPECT_FALSE(VerifyIdentity(token, "other secret", 1999));
    EXPECT_FALSE(VerifyIdentity(token, "", 1999));
    // The claims expire at 2000: time 1999 is accepted, but 2000 itself is already too late.
    EXPECT_FALSE(VerifyIdentity(token, "provider secret", 2000));
    EXPECT_FALSE(VerifyIdentity("", "provider secret", 0));
    // Time 0 rules out expiry as the cause.
    EXPECT_FALSE(VerifyIdentity("no-dot", "provider secret", 0));
}

}  // namespace
}  // namespace game
