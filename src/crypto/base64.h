// Base64 (standard alphabet, with padding) and lower-case hexadecimal for the sealed texts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace game {

std::string Base64Encode(std::span<const std::uint8_t> bytes);
std::string Base64Encode(std::string_view bytes);
// Strict decode: only the standard alphabet, length a multiple of 4, padding only at the end.
std::optional<std::vector<std::uint8_t>> Base64Decode(std::string_view text);

std::string HexLower(std::span<const std::uint8_t> bytes);

}  // namespace game
