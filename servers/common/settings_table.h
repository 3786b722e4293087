// Settings declared once each, with their range, for both places they come from: a TOML file
// (keys such as "http.threads") and the command line (options such as "--threads"). A value out
// of its range is refused the same way from either: from the file with the file, line and key.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace CLI {
class App;
}
namespace toml {
inline namespace v3 {
class node;
}
}  // namespace toml

namespace common {

class SettingsTable {
  public:
    // An integer setting of any integral type, within [min, max]. `flag` may be "" (file only).
    template <class T>
    void Integer(std::string key, std::string flag, std::string help, T& target, std::int64_t min,
                 std::int64_t max) {
        AddInteger(std::move(key), std::move(flag), std::move(help), min, max,
                   [&target](std::int64_t v) { target = static_cast<T>(v); });
    }
    void Milliseconds(std::string key, std::string flag, std::string help, std::chrono::milliseconds& target,
                      std::int64_t min, std::int64_t max);
    void Real(std::string key, std::string flag, std::string help, std::function<void(double)> set,
              double min = -std::numeric_limits<double>::max(),
              double max = std::numeric_limits<double>::max());
    // A text; with `choices`, one of them.
    void Text(std::string key, std::string flag, std::string help, std::string& target,
              std::vector<std::string> choices = {});
    // A list of texts in the file, a repeatable option on the command line; `check` refuses an
    // item by throwing std::invalid_argument with the reason.
    void List(std::string key, std::string flag, std::string help, std::vector<std::string>& target,
              std::function<void(const std::string&)> check = {});
    // A table read by `read` (for example one entry per region); it throws std::runtime_error.
    void Table(std::string key, std::function<void(const toml::node&)> read);

    // Reads the file. Unknown keys, wrong types and values out of range throw
    // std::runtime_error("FILE:LINE: KEY ...").
    void LoadFile(const std::string& path) const;
    // Adds an option for every setting that has a flag, checked against the same range.
    void AddOptions(CLI::App& app) const;

    struct Entry {
        std::string key, flag, help;
        // Takes the file's node; throws std::invalid_argument with what the value must be.
        std::function<void(const toml::node&)> fromFile;
        std::function<void(CLI::App&, const Entry&)> addOption;
        bool table = false;
    };

  private:
    void AddInteger(std::string key, std::string flag, std::string help, std::int64_t min, std::int64_t max,
                    std::function<void(std::int64_t)> set);
    std::vector<Entry> entries_;
};

}  // namespace common
