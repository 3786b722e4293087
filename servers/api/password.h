// Password hashing with Argon2id (encoded form with its own salt and parameters).
#pragma once

#include <string>

namespace api {

std::string HashPassword(const std::string& password);
bool VerifyPassword(const std::string& encodedHash, const std::string& password);

}  // namespace api
