/*
 * Converts between key values and their written names through one table indexed by the numeric
 * value of Key. Both directions read that table, so its order must match the enum exactly; short
 * aliases and the Num prefix are handled before it is searched.
 */
#include "engine/input/key.h"

#include <array>
#include <cctype>
#include <string>

namespace engine {
namespace {

constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kNames = {
    "Unknown",  "A",     "B",      "C",      "D",         "E",          "F",        "G",         "H",
    "I",        "J",     "K",      "L",      "M",         "N",          "O",        "P",         "Q",
    "R",        "S",     "T",      "U",      "V",         "W",          "X",        "Y",         "Z",
    "0",        "1",     "2",      "3",      "4",         "5",          "6",        "7",         "8",
    "9",        "Space", "Return", "Escape", "Backspace", "Tab",        "Delete",   "Home",      "End",
    "Left",     "Right", "Up",     "Down",   "LeftShift", "RightShift", "LeftCtrl", "RightCtrl", "LeftAlt",
    "RightAlt", "F1",    "F2",     "F3",     "F4",        "F5",         "F6",       "F7",        "F8",
    "F9",       "F10",   "F11",    "F12"};
// A name missing from the table would leave its last entry empty and fail here; Space checks the
// alignment after the letters and digits.
static_assert(kNames.back() == "F12" && kNames[static_cast<size_t>(Key::Space)] == "Space");

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

std::string_view KeyName(Key key) {
    auto i = static_cast<size_t>(key);
    // A negative value becomes a huge size_t in the cast, so anything outside the table yields
    // "Unknown".
    return i < kNames.size() ? kNames[i] : kNames[0];
}

std::optional<Key> KeyFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, Key> kAliases[] = {
        {"Enter", Key::Return},  {"Esc", Key::Escape},  {"Shift", Key::LeftShift},
        {"Ctrl", Key::LeftCtrl}, {"Alt", Key::LeftAlt}, {"Del", Key::Delete}};
    for (auto [alias, key] : kAliases)
        if (SameIgnoringCase(name, alias)) return key;
    // "Num7" is cut to "7", which the table holds at index 34, the value of Key::Num7. The length
    // test leaves other names whole.
    if (name.size() == 4 && SameIgnoringCase(name.substr(0, 3), "Num")) name.remove_prefix(3);
    // Starts at 1, so the name "Unknown" gives no key rather than Key::Unknown.
    for (size_t i = 1; i < kNames.size(); ++i)
        if (SameIgnoringCase(name, kNames[i])) return static_cast<Key>(i);
    return std::nullopt;
}

}  // namespace engine
