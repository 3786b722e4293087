/*
 * Keeps one entry per setting, holding two closures: one reads a TOML node, the other adds a CLI11
 * option. The declaring methods build both from the same bounds or checks. LoadFile finds the
 * entry for each key in the file and runs its reader at once, while AddOptions only registers
 * options, whose values arrive when the app parses its command line. Targets are captured by
 * reference and must still exist at that time.
 */
#include "common/settings_table.h"

#include <fmt/format.h>
#include <toml++/toml.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <stdexcept>

namespace common {
namespace {

// Worded to complete LoadFile's message, as in "http.threads must be an integer from 1 to 1024".
std::string RangeText(std::int64_t min, std::int64_t max) {
    return fmt::format("an integer from {} to {}", min, max);
}

}  // namespace

void SettingsTable::AddInteger(std::string key, std::string flag, std::string help, std::int64_t min,
                               std::int64_t max, std::function<void(std::int64_t)> set) {
    Entry e;
    e.key = std::move(key);
    e.flag = std::move(flag);
    e.help = std::move(help);
    e.fromFile = [min, max, set](const toml::node& node) {
        // value_exact does no conversion, so 8.0 and "8" are refused where 8 is accepted. The
        // range is checked before set runs, because the setter made by Integer narrows the value
        // to the target's type.
        const auto v = node.value_exact<std::int64_t>();
        if (!v || *v < min || *v > max) throw std::invalid_argument(RangeText(min, max));
        set(*v);
    };
    // The entry comes in as an argument, so the closure holds no pointer into entries_, which may
    // move its elements as it grows.
    e.addOption = [min, max, set](CLI::App& app, const Entry& self) {
        app.add_option_function<std::int64_t>(self.flag, set, self.help)->check(CLI::Range(min, max));
    };
    entries_.push_back(std::move(e));
}

void SettingsTable::Milliseconds(std::string key, std::string flag, std::string help,
                                 std::chrono::milliseconds& target, std::int64_t min, std::int64_t max) {
    AddInteger(std::move(key), std::move(flag), std::move(help), min, max,
               [&target](std::int64_t v) { target = std::chrono::milliseconds(v); });
}

void SettingsTable::Real(std::string key, std::string flag, std::string help, std::function<void(double)> set,
                         double min, double max) {
    Entry e;
    e.key = std::move(key);
    e.flag = std::move(flag);
    e.help = std::move(help);
    e.fromFile = [min, max, set](const toml::node& node) {
        const auto v = node.value<double>();  // an integer is taken as a number too
        // Written as a negated "inside" test so that nan, which TOML allows, is refused:
        // comparisons with it are false. The message looks at min alone to decide whether a range
        // was declared.
        if (!v || !(*v >= min && *v <= max))
            throw std::invalid_argument(min == -std::numeric_limits<double>::max()
                                            ? std::string("a number")
                                            : fmt::format("a number from {} to {}", min, max));
        set(*v);
    };
    e.addOption = [min, max, set](CLI::App& app, const Entry& self) {
        app.add_option_function<double>(self.flag, set, self.help)->check(CLI::Range(min, max));
    };
    entries_.push_back(std::move(e));
}

void SettingsTable::Text(std::string key, std::string flag, std::string help, std::string& target,
                         std::vector<std::string> choices) {
    Entry e;
    e.key = std::move(key);
    e.flag = std::move(flag);
    e.help = std::move(help);
    e.fromFile = [&target, choices](const toml::node& node) {
        const auto v = node.value_exact<std::string>();
        if (!v) throw std::invalid_argument("a string");
        // An empty choice list means that any string will do.
        if (!choices.empty() && std::find(choices.begin(), choices.end(), *v) == choices.end())
            throw std::invalid_argument(fmt::format("one of {}", fmt::join(choices, ", ")));
        target = *v;
    };
    // CLI11 writes the target directly, and an option that is not given leaves it alone.
    e.addOption = [&target, choices](CLI::App& app, const Entry& self) {
        auto* o = app.add_option(self.flag, target, self.help);
        if (!choices.empty()) o->check(CLI::IsMember(choices));
    };
    entries_.push_back(std::move(e));
}

void SettingsTable::List(std::string key, std::string flag, std::string help,
                         std::vector<std::string>& target, std::function<void(const std::string&)> check) {
    Entry e;
    e.key = std::move(key);
    e.flag = std::move(flag);
    e.help = std::move(help);
    e.fromFile = [&target, check](const toml::node& node) {
        const auto* list = node.as_array();
        if (!list) throw std::invalid_argument("a list of strings");
        // Items are collected aside first, so a bad one leaves the target as it was. A valid list
        // replaces the old contents, and an empty array clears them.
        std::vector<std::string> items;
        for (const auto& item : *list) {
            const auto v = item.value_exact<std::string>();
            if (!v) throw std::invalid_argument("a list of strings");
            if (check) check(*v);
            items.push_back(*v);
        }
        target = std::move(items);
    };
    e.addOption = [&target, check](CLI::App& app, const Entry& self) {
        auto* o = app.add_option(self.flag, target, self.help);
        if (check)
            o->check(
                [check](const std::string& v) {
                    // A CLI11 validator reports failure by returning a text, with an empty one
                    // meaning accepted, so the exception's reason is turned into the return value.
                    try {
                        check(v);
                        return std::string();
                    } catch (const std::invalid_argument& e) {
                        return std::string(e.what());
                    }
                },
                "");
    };
    entries_.push_back(std::move(e));
}

// No flag or addOption is set, so AddOptions passes over this entry. The reader receives the whole
// node and checks its type and contents itself.
void SettingsTable::Table(std::string key, std::function<void(const toml::node&)> read) {
    Entry e;
    e.key = std::move(key);
    e.fromFile = std::move(read);
    e.table = true;
    entries_.push_back(std::move(e));
}

// Stops at the first error, by which time settings read earlier in the walk are already assigned.
void SettingsTable::LoadFile(const std::string& path) const {
    toml::table root;
    try {
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw std::runtime_error(fmt::format("{}:{}: {}", path, e.source().begin.line, e.description()));
    }
    // Walks the file's keys: each names a setting, or a table whose keys are prefixed with its name.
    std::function<void(const toml::table&, const std::string&)> walk = [&](const toml::table& t,
                                                                           const std::string& prefix) {
        for (const auto& [name, node] : t) {
            const std::string key = prefix + std::string(name.str());
            const auto line = node.source().begin.line;
            // The full key is looked up before it is tried as a prefix, so a setting declared with
            // Table gets its node whole instead of having its keys walked. If a key were declared
            // twice, the first entry would be used.
            const auto entry =
                std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
            if (entry == entries_.end()) {
                // The added dot limits this to whole name parts. For threads = 8 under [http],
                // "http" matches no entry but begins "http.threads", so the walk goes down and
                // finds that key; "htt" is unknown.
                const bool isPrefix = std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
                    return e.key.starts_with(key + ".");
                });
                if (!isPrefix)
                    throw std::runtime_error(fmt::format("{}:{}: unknown setting {}", path, line, key));
                if (!node.is_table())
                    throw std::runtime_error(fmt::format("{}:{}: {} must be a table", path, line, key));
                // This call stays outside the try below, so an error from a nested key, which
                // already names file and line, is not wrapped again.
                walk(*node.as_table(), key + ".");
                continue;
            }
            try {
                // The exception type picks the wording: invalid_argument says what the value must
                // be, while runtime_error, as Table readers throw, carries a complete reason.
                entry->fromFile(node);
            } catch (const std::invalid_argument& e) {
                throw std::runtime_error(fmt::format("{}:{}: {} must be {}", path, line, key, e.what()));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(fmt::format("{}:{}: {}: {}", path, line, key, e.what()));
            }
        }
    };
    walk(root, "");
}

// File-only settings, those with an empty flag, get no option.
void SettingsTable::AddOptions(CLI::App& app) const {
    for (const Entry& e : entries_)
        if (!e.flag.empty() && e.addOption) e.addOption(app, e);
}

}  // namespace common
