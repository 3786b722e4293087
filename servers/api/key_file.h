// Secret key texts kept in files (mode 0600): read, or created with a fresh random key.
#pragma once

#include <string>

namespace api {

// Reads the key text (surrounding white space removed); when the file does not exist, writes a
// new random 32-character key there first. Throws std::runtime_error on failure.
std::string LoadOrCreateKey(const std::string& path);
std::string RandomKeyText(std::size_t length);

}  // namespace api
