/*
 * Masks the registered secrets in each message, then offers it to the log file, the console and
 * the onMessage listeners, each under its own condition.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

namespace engine {

Log::Log() = default;

Log::~Log() {
    if (file_) file_->flush();
}

bool Log::OpenFile(const std::string& path, std::size_t maxBytes, std::size_t keep, std::string& error) {
    try {
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(path, maxBytes, keep);
        file_ = std::make_shared<spdlog::logger>("file", std::move(sink));
        file_->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
        file_->set_level(spdlog::level::info);
        file_->flush_on(spdlog::level::info);  // a crash or a kill loses no line
        return true;
    } catch (const spdlog::spdlog_ex& e) {
        error = "cannot open the log file \"" + path + "\": " + e.what();
        return false;
    }
}

void Log::AddSecret(std::string text) {
    // An empty text would match at every position and keep the masking loop in Write from ending.
    if (!text.empty()) secrets_.push_back(std::move(text));
}

void Log::Write(LogLevel level, std::string_view text) {
    std::string line(text);
    // The search resumes just past the three asterisks: with secret "key7", "a key7 b" matches at
    // 2, becomes "a *** b" and continues from 5.
    for (const std::string& s : secrets_)
        for (size_t at = line.find(s); at != std::string::npos; at = line.find(s, at + 3))
            line.replace(at, s.size(), "***");
    auto lvl = level == LogLevel::Info      ? spdlog::level::info
               : level == LogLevel::Warning ? spdlog::level::warn
                                            : spdlog::level::err;
    if (file_) file_->log(lvl, "{}{}", prefix_, line);
    // While forced_ is set, enabled_ no longer governs the console, and an unset forcedLevel_
    // silences it.
    bool console = forced_ ? (forcedLevel_ && level >= *forcedLevel_) : enabled_;
    if (echo_ && console) spdlog::log(lvl, "{}{}", prefix_, line);
    if (enabled_) onMessage.Raise(level, line);
}

}  // namespace engine
