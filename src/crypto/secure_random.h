// Bytes from the platform's cryptographic random generator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace game {

// Throws std::runtime_error when the generator fails.
std::vector<std::uint8_t> SecureRandomBytes(std::size_t count);

}  // namespace game
