// Seals and opens the texts exchanged with the game API: AES-CBC with PKCS#7 under the key text,
// authenticated by HMAC-SHA-256, wrapped as Base64 of a small JSON object.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace game {

// Failure of Encrypt or Decrypt; what() begins "Error encrypting: " or "Error decrypting: ".
class CryptError : public std::runtime_error {
  public:
    explicit CryptError(const std::string& message) : std::runtime_error(message) {}
};

class CryptUtil {
  public:
    // The key text's UTF-8 bytes are the AES key (16, 24 or 32 bytes) and the HMAC key.
    static std::string Encrypt(std::string_view plainText, std::string_view key);
    // Takes a sealed text and returns the plain text.
    static std::string Decrypt(std::string_view plainText, std::string_view key);
    static std::array<std::uint8_t, 32> HmacSHA256(std::string_view data, std::string_view key);
};

}  // namespace game
