#pragma once
// The engine log: information, warning and error lines, with a switch that turns all output off.

#include <string>
#include <string_view>

#include "engine/core/event.h"

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // When off, nothing is printed and onMessage is not raised.
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Whether lines also go to standard error (tests usually keep this off and listen instead).
    void SetEcho(bool on) { echo_ = on; }
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }

    Event<LogLevel, const std::string&> onMessage;

private:
    bool enabled_ = true;
    bool echo_ = true;
    std::string prefix_;
};

}  // namespace engine
