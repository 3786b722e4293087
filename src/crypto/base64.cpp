/*
 * Converts bytes to Base64 and hexadecimal text and back from Base64, using OpenSSL's block
 * functions for the Base64 part. Base64Decode checks length and characters itself before it calls
 * OpenSSL. It then cuts off the bytes that stand for padding.
 */
#include "crypto/base64.h"

#include <openssl/evp.h>

namespace game {

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    // Four characters per started group of three bytes: 16 bytes give 4 * 6 = 24.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    if (bytes.empty()) return out;
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes.data(),
                                        static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string Base64Encode(std::string_view bytes) {
    return Base64Encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

static bool IsAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    // Stops before the padding, so an equals sign earlier in the text is refused, as is the white
    // space EVP_DecodeBlock would skip at the ends.
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        if (!IsAlphabet(text[i])) return std::nullopt;
    }
    std::vector<std::uint8_t> out(text.size() / 4 * 3);
    // Empty text is valid and gives an empty vector, not nullopt.
    if (text.empty()) return out;
    // EVP_DecodeBlock counts the padding as zero bytes: 24 characters give 18 bytes for a 16-byte value.
    const int written = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) < padding) return std::nullopt;
    out.resize(static_cast<std::size_t>(written) - padding);
    return out;
}

std::string HexLower(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High four bits first: 0xAF becomes "af".
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 0x0f]);
    }
    return out;
}

}  // namespace game
