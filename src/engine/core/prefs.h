#pragma once
// The preference store: int, float and string values by key, kept in one file of the data folder.
// Every save replaces the file atomically, so a crash leaves either the old or the new store.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

using PrefValue = std::variant<int, float, std::string>;
using PrefMap = std::map<std::string, PrefValue, std::less<>>;

// Decodes the bytes of a preference file; nullopt and an error text when they are not one.
std::optional<PrefMap> ParsePreferences(std::string_view bytes, std::string* error = nullptr);
std::string SerializePreferences(const PrefMap& values);

class PreferenceStore {
  public:
    PreferenceStore() = default;
    // Opens the store file (which need not exist). A file that cannot be read is moved aside to
    // "<file>.unreadable-<seconds>" and the store starts empty; loadError() then says why.
    explicit PreferenceStore(std::string path);

    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    void SetInt(std::string_view key, int value) { Put(key, value); }
    void SetFloat(std::string_view key, float value) { Put(key, value); }
    void SetString(std::string_view key, std::string value) { Put(key, std::move(value)); }
    bool HasKey(std::string_view key) const { return values_.count(key) != 0; }
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes the file if anything changed since the last save; returns false (and keeps the changes
    // for the next try) when it cannot be written.
    bool Save();
    bool dirty() const { return dirty_; }
    const std::string& path() const { return path_; }
    const std::string& loadError() const { return loadError_; }
    const std::string& saveError() const { return saveError_; }
    const PrefMap& values() const { return values_; }

  private:
    void Put(std::string_view key, PrefValue v);
    std::string path_;
    PrefMap values_;
    bool dirty_ = false;
    std::string loadError_, saveError_;
};

// Writes bytes to path through a temporary file, flush and rename, so readers see old or new.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

}  // namespace engine
