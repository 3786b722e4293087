// Signed identity statements of the local sign-in provider: the provider signs who signed in, and
// the game API server checks the signature before it trusts a social sign-in.
// Token text: Base64(JSON claims) "." lower-case hex HMAC-SHA-256 of the Base64 part.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game {

struct IdentityClaims {
    int provider = 0;  // LoginServiceType value of the provider
    std::string id;
    std::string username;
    std::string email;
    std::int64_t expiresAt = 0;  // seconds since 1970-01-01 UTC
};

std::string SignIdentity(const IdentityClaims& claims, std::string_view secret);
// The claims when the signature matches and the statement has not expired at `now`.
std::optional<IdentityClaims> VerifyIdentity(std::string_view token, std::string_view secret,
                                             std::int64_t now);

}  // namespace game
