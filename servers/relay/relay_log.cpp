/*
 * Checks the two log settings, then sets spdlog's global level, flushing and, for json, a pattern
 * whose message part is escaped by a custom flag.
 */
#include "relay_log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <stdexcept>

namespace relay {

namespace {

// %v as the contents of a JSON string.
class JsonEscapedMessage final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        for (char c : msg.payload) {
            if (c == '"') {
                dest.append(std::string_view("\\\""));
            } else if (c == '\\') {
                dest.append(std::string_view("\\\\"));
            } else if (static_cast<unsigned char>(c) < 0x20) {
                char esc[8];
                std::snprintf(esc, sizeof esc, "\\u%04x", c);
                dest.append(std::string_view(esc));
            } else {
                // Bytes from 0x80 up get here because of the unsigned cast, so UTF-8 text passes
                // unchanged.
                dest.push_back(c);
            }
        }
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<JsonEscapedMessage>();
    }
};

}  // namespace

void SetUpLogging(const std::string& level, const std::string& format) {
    const auto parsed = spdlog::level::from_str(level);
    // from_str answers off for a name it does not know, so off is accepted only when asked for by
    // name.
    if (parsed == spdlog::level::off && level != "off")
        throw std::runtime_error("--log-level must be trace, debug, info, warning, error, critical or off");
    if (format != "text" && format != "json") throw std::runtime_error("--log-format must be text or json");
    spdlog::set_level(parsed);
    spdlog::flush_on(spdlog::level::info);
    if (format == "json") {
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        // The flag has to be registered before set_pattern, which compiles the pattern using the
        // flags known by then.
        formatter->add_flag<JsonEscapedMessage>('*').set_pattern(
            R"({"time":"%Y-%m-%dT%H:%M:%S.%e%z","level":"%l","message":"%*"})");
        spdlog::set_formatter(std::move(formatter));
    }
}

}  // namespace relay
