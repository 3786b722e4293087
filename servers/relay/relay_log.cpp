#include "relay_log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <stdexcept>
#include <string_view>

#include "net/codec.h"

namespace relay {

namespace {

// %v with everything that could forge or garble a line escaped: control characters, invalid UTF-8
// and the escape character itself (in JSON: as the contents of a string). A name from a client
// can therefore never start a line of its own or move the terminal's cursor.
class EscapedMessage final : public spdlog::custom_flag_formatter {
  public:
    explicit EscapedMessage(bool json) : json_(json) {}
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const char* p = msg.payload.data();
        const char* end = p + msg.payload.size();
        while (p < end) {
            auto c = static_cast<unsigned char>(*p);
            size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            if (static_cast<size_t>(end - p) >= n && net::IsCleanName(std::string_view(p, n)) && c != '\\' &&
                !(json_ && c == '"')) {
                dest.append(p, p + n);
                p += n;
                continue;
            }
            char esc[8];
            if (c == '\\' || c == '"')
                std::snprintf(esc, sizeof esc, "\\%c", c);
            else
                std::snprintf(esc, sizeof esc, json_ ? "\\u%04x" : "\\x%02x", c);
            dest.append(std::string_view(esc));
            ++p;
        }
    }
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<EscapedMessage>(json_);
    }

  private:
    bool json_;
};

}  // namespace

void SetUpLogging(const std::string& level, const std::string& format) {
    const auto parsed = spdlog::level::from_str(level);
    if (parsed == spdlog::level::off && level != "off")
        throw std::runtime_error("--log-level must be trace, debug, info, warning, error, critical or off");
    if (format != "text" && format != "json") throw std::runtime_error("--log-format must be text or json");
    spdlog::set_level(parsed);
    spdlog::flush_on(spdlog::level::info);
    const bool json = format == "json";
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<EscapedMessage>('*', json).set_pattern(
        json ? R"({"time":"%Y-%m-%dT%H:%M:%S.%e%z","level":"%l","message":"%*"})"
             : "[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %*");
    spdlog::set_formatter(std::move(formatter));
}

}  // namespace relay
