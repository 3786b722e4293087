/*
 * Turns TOML text into a flat map of dotted keys and answers typed lookups from it. LoadFile
 * passes the file's text to LoadText, where Flatten checks the parsed entries against the declared
 * specs; AddOverride checks one key=value and stores it in a second map, which Find consults
 * first. Values stay text in both maps and the getters convert them on each call. Declare has to
 * come before loading, because entries are checked as they arrive and not again later.
 */
#include "engine/core/settings.h"

#include <toml++/toml.h>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace engine {
namespace {

using Values = std::map<std::string, std::string, std::less<>>;
std::string Unknown(const Settings& settings, const std::string& key);

// Flattens a table into dotted keys; the first value a declared setting refuses is reported as
// "line N: ..." in `error`.
void Flatten(const toml::table& table, const std::string& prefix, const Settings& settings, Values& out,
             std::string& error) {
    for (auto&& [k, node] : table) {
        // A nested call may have set the error; stopping here keeps a later entry from overwriting
        // the first one.
        if (!error.empty()) return;
        std::string key = prefix.empty() ? std::string(k.str()) : prefix + "." + std::string(k.str());
        if (auto* t = node.as_table()) {
            Flatten(*t, key, settings, out, error);
            continue;
        }
        std::string text;
        bool quoted = false;
        if (auto* s = node.as_string()) {
            text = s->get();
            quoted = true;
        } else if (auto* i = node.as_integer()) {
            text = std::to_string(i->get());
        } else if (auto* f = node.as_floating_point()) {
            text = fmt::format("{}", f->get());
        } else if (auto* b = node.as_boolean()) {
            text = b->get() ? "true" : "false";
        } else {
            text = "?";
        }
        const std::string line = fmt::format("line {}", node.source().begin.line);
        if (!settings.declared().empty()) {
            const SettingSpec* spec = settings.Spec(key);
            if (!spec) {
                error = line + ": " + Unknown(settings, key);
                return;
            }
            // A file keeps kinds apart: text is quoted, numbers and true/false are not.
            bool kindOk = text != "?" && (spec->type == SettingSpec::Type::Text) == quoted;
            // A number or true/false given to a Text setting fails here, although Check would take
            // its text.
            if (!kindOk) {
                error = fmt::format("{}: setting \"{}\" must be {}", line, key, spec->Describe());
                return;
            }
            if (std::string why = spec->Check(text); !why.empty()) {
                error = fmt::format("{}: setting \"{}\" {}", line, key, why);
                return;
            }
        } else if (text == "?") {
            continue;  // arrays and dates mean nothing to an undeclared table
        }
        out[key] = text;
    }
}

// Words are matched exactly, so "True" is refused; on failure `out` is left untouched.
bool ParseBool(std::string_view v, bool& out) {
    if (v == "true" || v == "1" || v == "yes" || v == "on") return out = true, true;
    if (v == "false" || v == "0" || v == "no" || v == "off") return out = false, true;
    return false;
}

std::string Plain(double v) {
    return fmt::format("{}", v);
}

// "unknown setting" with the declared keys of the same section (or all of them) as a hint.
std::string Unknown(const Settings& settings, const std::string& key) {
    // Keeps the dot: "api.base_url" gives "api.", so "apix.y" doesn't match. Without a dot, npos +
    // 1 wraps to 0 and the empty section matches every declared key.
    std::string section = key.substr(0, key.find('.') + 1);
    std::vector<std::string> near, all;
    for (auto& d : settings.declared()) {
        all.push_back(d.key);
        if (d.key.compare(0, section.size(), section) == 0) near.push_back(d.key);
    }
    return fmt::format("unknown setting \"{}\" (known: {})", key, fmt::join(near.empty() ? all : near, ", "));
}

}  // namespace

std::string SettingSpec::Describe() const {
    // An infinite bound means no limit and is left out of the wording.
    bool low = std::isfinite(min), high = std::isfinite(max);
    std::string range;
    if (low && high)
        range = fmt::format(" from {} to {}", Plain(min), Plain(max));
    else if (low)
        range = fmt::format(" of at least {}", Plain(min));
    else if (high)
        range = fmt::format(" of at most {}", Plain(max));
    switch (type) {
        case Type::Text:
            return "text";
        case Type::Bool:
            return "true or false";
        case Type::Integer:
            return "a whole number" + range;
        case Type::Number:
            return "a number" + range;
    }
    return "";
}

// Parses by type, then puts both numeric kinds through one range test. A refusal starts with "must
// be" so that callers can put the setting's name in front.
std::string SettingSpec::Check(std::string_view text) const {
    // Keeps a secret's value out of the returned text.
    auto shown = [&] { return secret ? std::string("(hidden)") : "\"" + std::string(text) + "\""; };
    auto refuse = [&] { return fmt::format("must be {}, got {}", Describe(), shown()); };
    double value = 0;
    switch (type) {
        case Type::Text:
            return "";
        case Type::Bool: {
            bool b;
            return ParseBool(text, b) ? "" : refuse();
        }
        case Type::Integer: {
            long long i = 0;
            auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), i);
            // from_chars stops at the first character that doesn't fit, so "12px" leaves p short
            // of the end; overflow shows in ec.
            if (ec != std::errc() || p != text.data() + text.size()) return refuse();
            value = static_cast<double>(i);
            break;
        }
        case Type::Number: {
            try {
                std::size_t used = 0;
                std::string s(text);
                value = std::stod(s, &used);
                // For "1.5x" `used` is 3 of 4 characters. stod also accepts "inf" and "nan", and
                // nan would slip through the range test below, where both comparisons are false
                // for it.
                if (used != s.size() || !std::isfinite(value)) return refuse();
            } catch (...) {
                return refuse();
            }
            break;
        }
    }
    // Both bounds are allowed values: with 1 to 65535, 0 is refused and 65535 passes.
    return value < min || value > max ? refuse() : "";
}

// Declaring a key again replaces its spec in place, so declared_ holds one entry per key.
void Settings::Declare(SettingSpec spec) {
    for (auto& d : declared_)
        if (d.key == spec.key) {
            d = std::move(spec);
            return;
        }
    declared_.push_back(std::move(spec));
}

// The pointer leads into declared_, so don't keep it across a Declare, which may move or overwrite
// the entries.
const SettingSpec* Settings::Spec(std::string_view key) const {
    for (auto& d : declared_)
        if (d.key == key) return &d;
    return nullptr;
}

std::string Settings::LoadFile(const std::string& path, bool mustExist) {
    // Set before the check, so path() names the file even when it is missing or fails to load.
    path_ = path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
        return mustExist ? fmt::format("{}: no such settings file", path) : std::string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return fmt::format("{}: cannot be read", path);
    std::stringstream text;
    text << in.rdbuf();
    return LoadText(text.str(), path);
}

std::string Settings::LoadText(std::string_view text, const std::string& name) {
    try {
        toml::table t = toml::parse(text, name);
        // Entries gather here and reach values_ only when all have passed. The merge replaces the
        // keys this text names and keeps the others, so a second file adds to the first.
        Values fresh;
        std::string error;
        Flatten(t, "", *this, fresh, error);
        if (!error.empty()) return name + ": " + error;
        for (auto& [k, v] : fresh) values_[k] = v;
        return "";
    } catch (const toml::parse_error& e) {
        return fmt::format("{}: line {}: {}", name, e.source().begin.line, e.description());
    }
}

bool Settings::AddOverride(std::string_view assignment, std::string* error) {
    // Only the first '=' splits: "api.base_url=a=b" gives the value "a=b", and "key=" gives an
    // empty value.
    auto eq = assignment.find('=');
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (eq == std::string_view::npos || eq == 0)
        return fail(fmt::format("--set expects key=value, got \"{}\"", assignment));
    std::string key(assignment.substr(0, eq));
    std::string_view value = assignment.substr(eq + 1);
    if (!declared_.empty()) {
        const SettingSpec* spec = Spec(key);
        if (!spec) return fail(fmt::format("--set {}: {}", key, Unknown(*this, key)));
        // Unlike in a file, there is no quoting to compare here, so Check alone decides.
        if (std::string why = spec->Check(value); !why.empty())
            return fail(fmt::format("--set {}: setting \"{}\" {}", key, key, why));
    }
    overrides_[key] = std::string(value);
    return true;
}

// Overrides win whatever the order of loading. A spec's defaultValue isn't consulted: a key that
// was never set yields the caller's fallback.
std::optional<std::string> Settings::Find(std::string_view key) const {
    if (auto it = overrides_.find(key); it != overrides_.end()) return it->second;
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    return std::nullopt;
}

bool Settings::Has(std::string_view key) const {
    return Find(key).has_value();
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto v = Find(key);
    return v ? *v : std::string(fallback);
}

long long Settings::GetInt(std::string_view key, long long fallback) const {
    auto v = Find(key);
    if (!v) return fallback;
    long long out = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // Text that is not wholly an integer, such as "3.5", gives the fallback and not 3.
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
    // These are the words ParseBool takes; keep the lists in step, or Check would accept a word
    // that yields the fallback here.
    if (*v == "true" || *v == "1" || *v == "yes" || *v == "on") return true;
    if (*v == "false" || *v == "0" || *v == "no" || *v == "off") return false;
    return fallback;
}

}  // namespace engine
