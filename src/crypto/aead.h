// Authenticated encryption of small secrets kept on the device: AES-256-GCM with a fresh 12-byte
// nonce per call. Sealed bytes: nonce, cipher text, 16-byte tag.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// `key` must hold 32 bytes; `aad` is authenticated but not encrypted. Throws std::runtime_error
// on a wrong key size or a failure of the library.
std::vector<std::uint8_t> SealAesGcm(std::span<const std::uint8_t> key, std::string_view plain,
                                     std::string_view aad);
// The plain text, or nullopt when the bytes were not sealed under this key and aad.
std::optional<std::string> OpenAesGcm(std::span<const std::uint8_t> key, std::span<const std::uint8_t> sealed,
                                      std::string_view aad);

}  // namespace game
