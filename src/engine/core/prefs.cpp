/*
 * Turns a map of typed preference values into versioned JSON and back, and keeps that map in
 * memory over one file. The constructor loads the file or moves an unusable one aside; the getters
 * then read only the map, while Put and the delete methods change it and raise dirty_. Save
 * serializes the map and hands the bytes to WriteFileAtomically only while that flag is up.
 * Nothing is saved on destruction, so the owner must call Save.
 */
#include "engine/core/prefs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {
constexpr const char* kFormat = "rivetfall-prefs";
constexpr int kVersion = 1;
constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

// JSON has no literals for NaN or infinity, so these travel as strings; finite values widen to
// double, which holds every float exactly.
json FloatToJson(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    return static_cast<double>(f);
}

// Inverse of FloatToJson. Integers are accepted too, so {"float": 1} loads as 1.0; any other
// string gives nullopt, which the parser reports as a wrong type.
std::optional<float> FloatFromJson(const json& j) {
    if (j.is_number()) return static_cast<float>(j.get<double>());
    if (j.is_string()) {
        auto s = j.get<std::string>();
        if (s == "nan") return std::nanf("");
        if (s == "inf") return INFINITY;
        if (s == "-inf") return -INFINITY;
    }
    return std::nullopt;
}
}  // namespace

std::optional<PrefMap> ParsePreferences(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<PrefMap> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    // The false argument turns exceptions off: bad input yields a discarded value instead.
    json doc = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded()) return fail("not valid JSON");
    if (!doc.is_object()) return fail("not a preference file");
    auto format = doc.find("format");
    if (format == doc.end() || !format->is_string() || format->get<std::string>() != kFormat)
        return fail("not a preference file");
    if (!doc.contains("version") || !doc["version"].is_number_integer() ||
        doc["version"].get<long long>() != kVersion)
        return fail("unsupported version");
    auto it = doc.find("entries");
    if (it == doc.end() || !it->is_object()) return fail("no entries");
    PrefMap out;
    for (auto& [key, entry] : it->items()) {
        // An entry is an object with one member whose key names the type, such as {"int": 5}. One
        // bad entry rejects the whole file.
        if (!entry.is_object() || entry.size() != 1) return fail("entry \"" + key + "\" is malformed");
        auto first = entry.begin();
        const std::string kind = first.key();
        const json& v = first.value();
        if (kind == "int" && v.is_number_integer()) {
            // Large unsigned values are caught before the signed read, where 18446744073709551615
            // would turn into -1 and pass the range test.
            if (v.is_number_unsigned() && v.get<unsigned long long>() > INT32_MAX)
                return fail("entry \"" + key + "\" is out of range");
            auto n = v.get<long long>();
            if (n < INT32_MIN || n > INT32_MAX) return fail("entry \"" + key + "\" is out of range");
            out.emplace(key, static_cast<int>(n));
        } else if (kind == "float" && FloatFromJson(v)) {
            out.emplace(key, *FloatFromJson(v));
        } else if (kind == "string" && v.is_string()) {
            out.emplace(key, v.get<std::string>());
        } else {
            return fail("entry \"" + key + "\" has a wrong type");
        }
    }
    return out;
}

std::string SerializePreferences(const PrefMap& values) {
    // Starting from an object writes an empty store as {}; a null here would fail to parse as "no
    // entries".
    json entries = json::object();
    for (auto& [k, v] : values) {
        if (auto* i = std::get_if<int>(&v))
            entries[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v))
            entries[k] = {{"float", FloatToJson(*f)}};
        else
            entries[k] = {{"string", std::get<std::string>(v)}};
    }
    json doc = {{"format", kFormat}, {"version", kVersion}, {"entries", entries}};
    // Replace invalid UTF-8 rather than fail: a store must always be writable.
    return doc.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // The temporary sits beside the target because rename cannot cross filesystems. The process id
    // keeps two processes from writing the same one.
    std::string tmp = path + ".tmp." + std::to_string(::getpid());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return fail("cannot create " + tmp);
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so each pass continues from done; an interrupted
        // call is simply repeated.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            ::unlink(tmp.c_str());
            return fail("cannot write " + tmp);
        }
        done += static_cast<std::size_t>(n);
    }
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ::unlink(tmp.c_str());
        return fail("cannot flush " + tmp);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return fail("cannot replace " + path);
    }
    std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    // Syncing the folder makes the rename itself durable. This is best effort: the new file is
    // already in place, so a failure here still returns true.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

PreferenceStore::PreferenceStore(std::string path) : path_(std::move(path)) {
    std::error_code ec;
    // A missing file is a normal first start: the store is empty and loadError_ stays empty.
    if (!fs::exists(path_, ec)) return;
    std::string why;
    std::ifstream in(path_, std::ios::binary);
    std::string bytes;
    if (!in) {
        why = "cannot open";
    } else if (fs::file_size(path_, ec) > kMaxFileBytes) {
        why = "file too large";
    } else {
        std::ostringstream ss;
        ss << in.rdbuf();
        bytes = ss.str();
        if (auto parsed = ParsePreferences(bytes, &why)) {
            values_ = std::move(*parsed);
            return;
        }
    }
    auto secs =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The seconds keep files set aside at different times under separate names.
    std::string aside = path_ + ".unreadable-" + std::to_string(secs);
    fs::rename(path_, aside, ec);
    loadError_ = "preference store " + path_ + " could not be read (" + why + "); kept aside as " +
                 (ec ? std::string("(move failed: ") + ec.message() + ")" : aside);
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    // A value of another type is not converted: GetInt on a stored float 3.0 returns the fallback.
    auto* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    auto* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(fallback);
    auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

void PreferenceStore::Put(std::string_view key, PrefValue v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        // Equality covers type and value: int 1 over int 1 leaves the store clean, int 1 over
        // float 1.0 marks it dirty. NaN never equals itself, so storing it again always does.
        if (it->second == v) return;
        it->second = std::move(v);
    } else {
        values_.emplace(std::string(key), std::move(v));
    }
    dirty_ = true;
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
}

void PreferenceStore::DeleteAll() {
    if (values_.empty()) return;
    values_.clear();
    dirty_ = true;
}

bool PreferenceStore::Save() {
    // With an empty path the store lives in memory only: Save reports success and leaves dirty_ as
    // it was.
    if (!dirty_ || path_.empty()) return true;
    if (!WriteFileAtomically(path_, SerializePreferences(values_), &saveError_)) return false;
    saveError_.clear();
    dirty_ = false;
    return true;
}

}  // namespace engine
