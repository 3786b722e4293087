/*
 * Turns passwords into self-describing Argon2id strings and checks passwords against them. The
 * salt and costs travel inside the string, so changing the constants affects new hashes while
 * stored ones still verify.
 */
#include "api/password.h"

#include "crypto/secure_random.h"

#include <argon2.h>

#include <stdexcept>
#include <vector>

namespace api {
namespace {
constexpr std::uint32_t kTimeCost = 2;
constexpr std::uint32_t kMemoryKiB = 19 * 1024;
constexpr std::uint32_t kLanes = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
}  // namespace

std::string HashPassword(const std::string& password) {
    const auto salt = game::SecureRandomBytes(kSaltBytes);
    // The length includes the terminating NUL, at which the returned string ends.
    const std::size_t length =
        argon2_encodedlen(kTimeCost, kMemoryKiB, kLanes, kSaltBytes, kHashBytes, Argon2_id);
    std::vector<char> encoded(length);
    const int rc =
        argon2id_hash_encoded(kTimeCost, kMemoryKiB, kLanes, password.data(), password.size(), salt.data(),
                              salt.size(), kHashBytes, encoded.data(), encoded.size());
    if (rc != ARGON2_OK)
        throw std::runtime_error(std::string("password hashing failed: ") + argon2_error_message(rc));
    return std::string(encoded.data());
}

bool VerifyPassword(const std::string& encodedHash, const std::string& password) {
    // Accounts registered through a provider are given no password hash, so no password may match
    // an empty one.
    if (encodedHash.empty()) return false;
    return argon2id_verify(encodedHash.c_str(), password.data(), password.size()) == ARGON2_OK;
}

}  // namespace api
