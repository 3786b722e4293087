// The relay's log: level and format (text, or one JSON object per line) from the command line.
#pragma once

#include <string>

namespace relay {

// Throws std::runtime_error on an unknown level or format.
void SetUpLogging(const std::string& level, const std::string& format);

}  // namespace relay
