#pragma once
// Deployment settings: a TOML file (dotted keys such as "api.base_url") with command-line overrides.

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Settings {
public:
    // Reads a TOML file; a missing file is no error. Returns an error text for a file that exists
    // and does not parse ("" on success); the settings then stay as they were.
    std::string LoadFile(const std::string& path);
    // The same for TOML text; `name` stands for the file in the error text.
    std::string LoadText(std::string_view text, const std::string& name);
    // "key=value" from the command line; wins over the file. Returns false for text without "=".
    bool AddOverride(std::string_view assignment);
    void Set(std::string key, std::string value) { values_[std::move(key)] = std::move(value); }

    bool Has(std::string_view key) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    long long GetInt(std::string_view key, long long fallback = 0) const;
    double GetDouble(std::string_view key, double fallback = 0) const;
    bool GetBool(std::string_view key, bool fallback = false) const;

    const std::string& path() const { return path_; }

private:
    std::optional<std::string> Find(std::string_view key) const;
    std::map<std::string, std::string, std::less<>> values_;
    std::map<std::string, std::string, std::less<>> overrides_;
    std::string path_;
};

}  // namespace engine
