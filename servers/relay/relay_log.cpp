/*
 * Passes level and format unchanged to the common logging setup.
 */
#include "relay_log.h"

#include "common/server_log.h"

namespace relay {

void SetUpLogging(const std::string& level, const std::string& format) {
    common::SetUpLogging(level, format);
}

}  // namespace relay
