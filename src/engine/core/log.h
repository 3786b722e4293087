#pragma once
// The engine log: information, warning and error lines, with a switch that turns the console
// output off, and an optional size-capped file that keeps every line for bug reports.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.h"

namespace spdlog {
class logger;
}

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
  public:
    Log();
    ~Log();
    Log(const Log&) = delete;

    void Info(std::string_view text) { Write(LogLevel::Info, text); }
    void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    void Error(std::string_view text) { Write(LogLevel::Error, text); }
    void Write(LogLevel level, std::string_view text);

    // When off, nothing is printed and onMessage is not raised; the file still gets every line.
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Whether lines also go to standard error (tests usually keep this off and listen instead).
    void SetEcho(bool on) { echo_ = on; }
    void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
    // Prints lines of this level and above whatever the switch says (none: no console at all).
    void ForceConsole(std::optional<LogLevel> level) {
        forced_ = true;
        forcedLevel_ = level;
    }

    // Also writes every line to `path`, which rolls over to path's ".1" ... ".<keep>" siblings
    // when it reaches maxBytes. False with a message when the file cannot be opened.
    bool OpenFile(const std::string& path, std::size_t maxBytes, std::size_t keep, std::string& error);
    // Text that never appears in a line: each occurrence is written as "***".
    void AddSecret(std::string text);

    Event<LogLevel, const std::string&> onMessage;

  private:
    bool enabled_ = true;
    bool echo_ = true;
    bool forced_ = false;
    std::optional<LogLevel> forcedLevel_;
    std::string prefix_;
    std::vector<std::string> secrets_;
    std::shared_ptr<spdlog::logger> file_;
};

}  // namespace engine
