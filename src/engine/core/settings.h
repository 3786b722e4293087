#pragma once
// Deployment settings: a TOML file (dotted keys such as "api.base_url") with command-line overrides.

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// One declared setting: its key, kind of value, default and the range a number must keep.
struct SettingSpec {
    enum class Type { Text, Bool, Integer, Number };
    std::string key;
    Type type = Type::Text;
    std::string defaultValue;  // as text; shown by --help
    std::string help;
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    bool secret = false;  // its value is never shown or logged

    // The values it takes in plain words ("a whole number from 1 to 65535", "true or false").
    std::string Describe() const;
    // "" when `text` is a value of this setting, else why not.
    std::string Check(std::string_view text) const;
};

class Settings {
  public:
    // Declares a setting. Once any is declared, files and overrides may set declared keys only,
    // each with a value of its type and range.
    void Declare(SettingSpec spec);
    const std::vector<SettingSpec>& declared() const { return declared_; }
    const SettingSpec* Spec(std::string_view key) const;

    // Reads a TOML file. A missing file is no error unless `mustExist`. Returns an error text
    // naming the file, the line and the key ("" on success); the settings then stay as they were.
    std::string LoadFile(const std::string& path, bool mustExist = false);
    // The same for TOML text; `name` stands for the file in the error text.
    std::string LoadText(std::string_view text, const std::string& name);
    // "key=value" from the command line; wins over the file. Returns false for text without "="
    // or, once settings are declared, for an unknown key or a wrong value (`error` says which).
    bool AddOverride(std::string_view assignment, std::string* error = nullptr);
    void Set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    long long GetInt(std::string_view key, long long fallback = 0) const;
    double GetDouble(std::string_view key, double fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    const std::string& path() const { return path_; }

  private:
    std::optional<std::string> Find(std::string_view key) const;
    std::vector<SettingSpec> declared_;
    std::map<std::string, std::string, std::less<>> values_;
    std::map<std::string, std::string, std::less<>> overrides_;
    std::string path_;
};

}  // namespace engine
