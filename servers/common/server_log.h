// The servers' log formats: text, or one JSON object per line whose members are the time, the
// level, the message and the fields of the line (ScopedLogFields).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// Sets the level and the format of the default logger. Throws std::runtime_error on an unknown
// level or format.
void SetUpLogging(const std::string& level, const std::string& format);

struct LogField {
    std::string_view key;  // a name of letters, digits and '_'
    std::string value;
    bool number = false;  // written without quotes
};

// The fields of the lines this thread logs while it lives: members of the JSON object beside
// "message" in the JSON format; the text format leaves them out (its message says the same).
class ScopedLogFields {
  public:
    explicit ScopedLogFields(std::initializer_list<LogField> fields);
    ~ScopedLogFields();
    ScopedLogFields(const ScopedLogFields&) = delete;

  private:
    std::vector<LogField> previous_;
};

// Appends `text` to `out` as the inside of a JSON string.
void AppendJsonEscaped(std::string_view text, std::string& out);

}  // namespace common
