/*
 * Configures spdlog's level and format and, for JSON, renders each record as one object. A
 * ScopedLogFields puts its fields in a thread-local list, JsonFields writes that list after the
 * message, and the destructor puts the former list back. Keys, values and messages share one
 * escaping function.
 */
#include "common/server_log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <stdexcept>

namespace common {
namespace {

// Per thread, so concurrent requests neither mix their fields nor need a lock. The formatter must
// therefore run on the thread that logs, as it does with a synchronous logger.
thread_local std::vector<LogField> tFields;

// %* : the message as the contents of a JSON string.
class JsonMessage final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg& msg, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string out;
        AppendJsonEscaped(std::string_view(msg.payload.data(), msg.payload.size()), out);
        dest.append(out.data(), out.data() + out.size());
    }
    // spdlog clones a formatter for each sink; this one has no state, so a new object is
    // equivalent.
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<JsonMessage>(); }
};

// %& : the thread's fields as further members.
class JsonFields final : public spdlog::custom_flag_formatter {
  public:
    void format(const spdlog::details::log_msg&, const std::tm&, spdlog::memory_buf_t& dest) override {
        std::string out;
        for (const LogField& f : tFields) {
            out += ",\"";
            AppendJsonEscaped(f.key, out);
            out += "\":";
            // Number text is copied unescaped and must already be a valid JSON number: key
            // "status" with value "200" gives ,"status":200 here and ,"status":"200" otherwise.
            if (f.number) {
                out += f.value;
            } else {
                out += '"';
                AppendJsonEscaped(f.value, out);
                out += '"';
            }
        }
        dest.append(out.data(), out.data() + out.size());
    }
    std::unique_ptr<custom_flag_formatter> clone() const override { return std::make_unique<JsonFields>(); }
};

}  // namespace

void AppendJsonEscaped(std::string_view text, std::string& out) {
    for (char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned char>(c));
                    out += esc;
                } else {
                    out.push_back(c);
                }
        }
    }
}

// An inner scope replaces the outer fields rather than adding to them. Scopes must end in reverse
// order on the thread that opened them, and the keys are views whose text must outlive the scope.
ScopedLogFields::ScopedLogFields(std::initializer_list<LogField> fields) : previous_(std::move(tFields)) {
    tFields = fields;
}

ScopedLogFields::~ScopedLogFields() {
    tFields = std::move(previous_);
}

void SetUpLogging(const std::string& level, const std::string& format) {
    const auto parsed = spdlog::level::from_str(level);
    // from_str answers off for a name it does not know, so off counts only when it was asked for
    // by name.
    if (parsed == spdlog::level::off && level != "off")
        throw std::runtime_error("--log-level must be trace, debug, info, warning, error, critical or off");
    if (format != "text" && format != "json") throw std::runtime_error("--log-format must be text or json");
    spdlog::set_level(parsed);
    spdlog::flush_on(spdlog::level::info);
    if (format == "json") {
        // The flags are added before set_pattern, which compiles the pattern and looks up custom
        // flags as it does so.
        auto formatter = std::make_unique<spdlog::pattern_formatter>();
        formatter->add_flag<JsonMessage>('*').add_flag<JsonFields>('&').set_pattern(
            R"({"time":"%Y-%m-%dT%H:%M:%S.%e%z","level":"%l","message":"%*"%&})");
        spdlog::set_formatter(std::move(formatter));
    }
}

}  // namespace common
