/*
 * Turns form fields into a percent-encoded request body, and pulls the readable reason out of the
 * HTML page that comes back; the two functions share no state.
 */
#include "backend/registration_form.h"

#include <array>

namespace game {
namespace {

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void Encode(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The unsigned type keeps bytes from 0x80 up positive, so c >> 4 stays within 0 to 15 as an
    // index. UTF-8 text goes byte by byte: "é" (C3 A9) becomes "%C3%A9", and a space becomes
    // "%20", not "+".
    for (unsigned char c : text) {
        if (Unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

}  // namespace

std::string FormUrlEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out.push_back('&');
        Encode(out, name);
        out.push_back('=');
        Encode(out, value);
    }
    return out;
}

std::string RegistrationPageMessage(const std::string& html) {
    const auto open = html.find("<p>");
    if (open == std::string::npos) return {};
    const auto close = html.find("</p>", open + 3);
    if (close == std::string::npos) return {};
    // Skips the three characters of "<p>"; tags nested inside the paragraph stay in the text.
    std::string text = html.substr(open + 3, close - open - 3);
    static const std::array<std::pair<const char*, char>, 5> kEntities = {
        {{"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}}};
    std::string out;
    // One pass over the source, never over the output, so nothing is decoded twice: "&amp;lt;"
    // gives "&lt;", not "<".
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, c] : kEntities) {
                const std::string e(entity);
                if (text.compare(i, e.size(), e) == 0) {
                    out.push_back(c);
                    i += e.size();
                    replaced = true;
                    break;
                }
            }
        }
        // An "&" that starts none of the five entities is copied as it stands.
        if (!replaced) out.push_back(text[i++]);
    }
    return out;
}

}  // namespace game
