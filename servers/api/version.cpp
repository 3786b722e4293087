/*
 * Orders two version texts by taking one dot-separated part from each in turn until a pair differs
 * or both texts run out.
 */
#include "api/version.h"

#include <cctype>
#include <string>

namespace api {
namespace {

std::string_view NextPart(std::string_view& text) {
    const auto dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    return part;
}

bool AllDigits(std::string_view s) {
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return !s.empty();
}

int ComparePart(std::string_view a, std::string_view b) {
    if (AllDigits(a) && AllDigits(b)) {
        while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
        while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
        // Without leading zeros the longer number is the larger ("10" over "9"), so no conversion
        // can overflow; equal lengths compare correctly as text.
        if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    }
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        const std::string_view pa = NextPart(a);
        const std::string_view pb = NextPart(b);
        // A missing part counts as 0, so "1.4" equals "1.4.0".
        const int c = ComparePart(pa.empty() ? "0" : pa, pb.empty() ? "0" : pb);
        if (c != 0) return c;
    }
    return 0;
}

}  // namespace api
