#include "engine/core/settings.h"

#include <charconv>
#include <filesystem>
#include <toml++/toml.h>

namespace engine {
namespace {

void Flatten(const toml::table& table, const std::string& prefix, std::map<std::string, std::string, std::less<>>& out) {
    for (auto&& [k, node] : table) {
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (auto* t = node.as_table()) {
            Flatten(*t, key, out);
        } else if (auto* s = node.as_string()) {
            out[key] = s->get();
        } else if (auto* i = node.as_integer()) {
            out[key] = std::to_string(i->get());
        } else if (auto* f = node.as_floating_point()) {
            out[key] = std::to_string(f->get());
        } else if (auto* b = node.as_boolean()) {
            out[key] = b->get() ? "true" : "false";
        }
    }
}

// Only a file that parsed whole changes the settings.
void Merge(const toml::table& t, std::map<std::string, std::string, std::less<>>& values) {
    std::map<std::string, std::string, std::less<>> fresh;
    Flatten(t, "", fresh);
    for (auto& [k, v] : fresh) values[k] = v;
}

}  // namespace

std::string Settings::LoadFile(const std::string& path) {
    path_ = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "";
    try {
        Merge(toml::parse_file(path), values_);
        return "";
    } catch (const toml::parse_error& e) {
        return path + ": " + std::string(e.description());
    }
}

std::string Settings::LoadText(std::string_view text, const std::string& name) {
    try {
        Merge(toml::parse(text, name), values_);
        return "";
    } catch (const toml::parse_error& e) {
        return name + ": " + std::string(e.description());
    }
}

bool Settings::AddOverride(std::string_view assignment) {
    auto eq = assignment.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    overrides_[std::string(assignment.substr(0, eq))] = std::string(assignment.substr(eq + 1));
    return true;
}

std::optional<std::string> Settings::Find(std::string_view key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

bool Settings::Has(std::string_view key) const { return Find(key).has_value(); }

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto v = Find(key);
    return v ? *v : std::string(fallback);
}

long long Settings::GetInt(std::string_view key, long long fallback) const {
    auto v = Find(key);
    if (!v) return fallback;
    long long out = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    return (ec == std::errc() && p == v->data() + v->size()) ? out : fallback;
}

double Settings::GetDouble(std::string_view key, double fallback) const {
    auto v = Find(key);
    if (!v) return fallback;
    try {
        std::size_t used = 0;
        double d = std::stod(*v, &used);
        return used == v->size() ? d : fallback;
    } catch (...) {
        return fallback;
    }
}

bool Settings::GetBool(std::string_view key, bool fallback) const {
    auto v = Find(key);
    if (!v) return fallback;
    if (*v == "true" || *v == "1" || *v == "yes" || *v == "on") return true;
    if (*v == "false" || *v == "0" || *v == "no" || *v == "off") return false;
    return fallback;
}

}  // namespace engine
