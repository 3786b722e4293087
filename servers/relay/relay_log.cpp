#include "relay_log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <string_view>

#include "common/server_log.h"
#include "net/codec.h"

namespace relay {

namespace {

// The text format's message with everything that could forge or garble a line escaped: control
// characters and bytes that are no UTF-8 as \xHH, the backslash as \\. A name from a client can
// therefore never start a line of its own or move the terminal's cursor.
class EscapedText final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        const char* p = msg.payload.data();
        const char* end = p + msg.payload.size();
        while (p < end) {
            auto c = static_cast<unsigned char>(*p);
            size_t n = c < 0x80 ? 1 : c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
            if (static_cast<size_t>(end - p) >= n && c != '\\' && net::IsCleanName(std::string_view(p, n))) {
                dest.append(p, p + n);
                p += n;
                continue;
            }
            char esc[8];
            std::snprintf(esc, sizeof esc, c == '\\' ? "\\\\" : "\\x%02x", c);
            dest.append(std::string_view(esc));
            ++p;
        }
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<EscapedText>(); }
};

}  // namespace

void SetUpLogging(const std::string& level, const std::string& format) {
    common::SetUpLogging(level, format);  // the JSON format escapes its message as a JSON string
    if (format != "text") return;
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<EscapedText>('*').set_pattern("[%Y-%m-%d %H:%M:%S.%e] [%n] [%l] %*");
    spdlog::set_formatter(std::move(formatter));
}

}  // namespace relay
