// The game API server's e-mail registration form (auth/register): the form body the client
// posts, and the reason its answer page gives when it refuses.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace game {

// "name=value&..." with every byte but letters, digits and "-._~" percent-encoded.
std::string FormUrlEncode(const std::vector<std::pair<std::string, std::string>>& fields);

// The plain text of the page's first paragraph (entities of the five escaped characters
// decoded), or "" when the page has none.
std::string RegistrationPageMessage(const std::string& html);

}  // namespace game
