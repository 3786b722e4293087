#include "engine/core/log.h"

#include <spdlog/spdlog.h>

namespace engine {

void Log::Write(LogLevel level, std::string_view text) {
    if (!enabled_) return;
    std::string line(text);
    if (echo_) {
        switch (level) {
            case LogLevel::Info: spdlog::info("{}{}", prefix_, line); break;
            case LogLevel::Warning: spdlog::warn("{}{}", prefix_, line); break;
            case LogLevel::Error: spdlog::error("{}{}", prefix_, line); break;
        }
    }
    onMessage.Raise(level, line);
}

}  // namespace engine
