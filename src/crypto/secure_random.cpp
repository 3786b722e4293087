/*
 * Fills a new vector from OpenSSL's RAND_bytes and throws on failure instead of returning the
 * buffer; a count of zero skips the generator.
 */
#include "crypto/secure_random.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace game {

std::vector<std::uint8_t> SecureRandomBytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
        throw std::runtime_error("secure random generator failed");
    }
    return out;
}

}  // namespace game
