/*
 * Issues and checks signed claims: SignIdentity encodes the claims as JSON in Base64 and appends
 * an HMAC of that text, and VerifyIdentity recomputes the HMAC before it decodes the body. Both
 * need the same secret. A refused token gives nullopt without a reason.
 */
#include "crypto/identity_token.h"

#include "crypto/base64.h"
#include "crypto/crypt_util.h"

#include <openssl/crypto.h>
#include <nlohmann/json.hpp>

namespace game {

std::string SignIdentity(const IdentityClaims& claims, std::string_view secret) {
    const nlohmann::ordered_json j{{"provider", claims.provider},
                                   {"id", claims.id},
                                   {"username", claims.username},
                                   {"email", claims.email},
                                   {"exp", claims.expiresAt}};
    const std::string body = Base64Encode(j.dump());
    return body + "." + HexLower(CryptUtil::HmacSHA256(body, secret));
}

std::optional<IdentityClaims> VerifyIdentity(std::string_view token, std::string_view secret,
                                             std::int64_t now) {
    // With an empty secret anyone could compute a matching code.
    if (secret.empty()) return std::nullopt;
    // The Base64 alphabet has no dot, so the first one ends the body.
    const auto dot = token.find('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view body = token.substr(0, dot);
    const std::string_view mac = token.substr(dot + 1);
    const std::string expected = HexLower(CryptUtil::HmacSHA256(body, secret));
    if (mac.size() != expected.size() || CRYPTO_memcmp(mac.data(), expected.data(), expected.size()) != 0) {
        return std::nullopt;
    }
    const auto bytes = Base64Decode(body);
    if (!bytes) return std::nullopt;
    // With exceptions switched off, malformed JSON gives a discarded value, which is not an
    // object.
    const auto j = nlohmann::json::parse(bytes->begin(), bytes->end(), nullptr, false);
    if (!j.is_object()) return std::nullopt;
    try {
        IdentityClaims c;
        // A missing field or a wrong type throws here, and the catch below turns that into
        // nullopt.
        c.provider = j.at("provider").get<int>();
        c.id = j.at("id").get<std::string>();
        c.username = j.at("username").get<std::string>();
        c.email = j.at("email").get<std::string>();
        c.expiresAt = j.at("exp").get<std::int64_t>();
        // The expiry second itself is too late: a token with exp 1000 passes at 999 and is refused
        // at 1000.
        if (c.expiresAt <= now) return std::nullopt;
        return c;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace game
