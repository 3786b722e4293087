/*
 * Splits rich-text markup into a flat list of spans in one pass from left to right. Open colours
 * sit on a stack whose top is copied into each text span, so the spans need no nesting and a
 * colour that is not closed lasts to the end. A tag that fails to parse falls through to the plain
 * text route, where it is kept as characters. PlainText walks the same spans to give the text
 * without markup.
 */
#include "engine/ui/rich_text.h"

#include <cctype>
#include <charconv>

namespace engine {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The casts to unsigned char matter because isspace is undefined for negative values, which UTF-8
// bytes become where char is signed.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::string_view Unquote(std::string_view s) {
    s = Trim(s);
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// Only s is lowered, so prefix must be given in lower case.
bool ICaseStartsWith(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
    return true;
}

// Parses the body of a sprite tag (after "sprite"): ="name" index=0, or index=3 alone.
bool ParseSprite(std::string_view body, RichSpan& out) {
    out.kind = RichSpan::Kind::Sprite;
    body = Trim(body);
    if (!body.empty() && body.front() == '=') {
        body.remove_prefix(1);
        body = Trim(body);
        size_t end;
        // A quoted name may contain spaces and needs its closing quote; an unquoted one ends at
        // the first space. On failure out may be partly filled, so the caller drops it.
        if (!body.empty() && (body.front() == '"' || body.front() == '\'')) {
            end = body.find(body.front(), 1);
            if (end == std::string_view::npos) return false;
            out.text = std::string(body.substr(1, end - 1));
            body.remove_prefix(end + 1);
        } else {
            end = body.find(' ');
            out.text = std::string(body.substr(0, end));
            body = end == std::string_view::npos ? std::string_view{} : body.substr(end);
        }
    }
    body = Trim(body);
    if (body.empty()) return true;
    if (!ICaseStartsWith(body, "index")) return false;
    body = Trim(body.substr(5));
    if (body.empty() || body.front() != '=') return false;
    std::string_view num = Unquote(body.substr(1));
    auto [p, ec] = std::from_chars(num.data(), num.data() + num.size(), out.spriteIndex);
    // The number has to use up the whole value: "3x" is rejected, and so is "-1".
    return ec == std::errc() && p == num.data() + num.size() && out.spriteIndex >= 0;
}

}  // namespace

std::optional<Color32> ParseHexColor(std::string_view hex) {
    hex = Unquote(hex);
    if (!hex.empty() && hex.front() == '#') hex.remove_prefix(1);
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    // Alpha starts at 255 and is overwritten only by an eight-digit value: "#FF8000" gives 255,
    // 128, 0, 255.
    uint8_t c[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < hex.size(); i += 2) {
        int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[i / 2] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return Color32{c[0], c[1], c[2], c[3]};
}

std::vector<RichSpan> ParseRichText(std::string_view markup) {
    std::vector<RichSpan> spans;
    std::vector<Color32> colors;
    auto appendText = [&](std::string_view text) {
        if (text.empty()) return;
        std::optional<Color32> color;
        if (!colors.empty()) color = colors.back();
        // Joins neighbouring text of equal colour. In "a<b>c" the unknown tag splits the scan into
        // "a" and "<b>c", yet one span comes out.
        if (!spans.empty() && spans.back().kind == RichSpan::Kind::Text && spans.back().color == color) {
            spans.back().text.append(text);
        } else {
            RichSpan s;
            s.text = std::string(text);
            s.color = color;
            spans.push_back(std::move(s));
        }
    };
    auto lineBreak = [&] { spans.push_back(RichSpan{RichSpan::Kind::LineBreak, {}, 0, {}}); };

    size_t i = 0;
    while (i < markup.size()) {
        char c = markup[i];
        if (c == '\n') {
            lineBreak();
            ++i;
            continue;
        }
        // Carriage returns are dropped, so "\r\n" yields a single line break.
        if (c == '\r') {
            ++i;
            continue;
        }
        if (c == '<') {
            size_t close = markup.find('>', i + 1);
            if (close != std::string_view::npos) {
                std::string_view tag = markup.substr(i + 1, close - i - 1);
                bool handled = true;
                if (ICaseStartsWith(tag, "color=")) {
                    auto color = ParseHexColor(tag.substr(6));
                    if (color)
                        colors.push_back(*color);
                    else
                        handled = false;
                } else if (ICaseStartsWith(tag, "/color") && Trim(tag.substr(6)).empty()) {
                    // A closing tag with no open colour is swallowed without effect.
                    if (!colors.empty()) colors.pop_back();
                } else if (ICaseStartsWith(tag, "br") && Trim(tag.substr(2)).empty()) {
                    lineBreak();
                } else if (ICaseStartsWith(tag, "sprite")) {
                    RichSpan sprite;
                    handled = ParseSprite(tag.substr(6), sprite);
                    if (handled) spans.push_back(std::move(sprite));
                } else {
                    handled = false;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        // The search starts one past i, so a '<' that opened no valid tag is taken as text and the
        // loop moves on.
        size_t next = markup.find_first_of("<\n\r", i + 1);
        if (next == std::string_view::npos) next = markup.size();
        appendText(markup.substr(i, next - i));
        i = next;
    }
    return spans;
}

std::string PlainText(const std::vector<RichSpan>& spans) {
    std::string out;
    for (const auto& s : spans) {
        switch (s.kind) {
            case RichSpan::Kind::Text:
                out += s.text;
                break;
            case RichSpan::Kind::Sprite:
                // U+FFFC takes three bytes in UTF-8, so byte offsets in the result differ from
                // character counts.
                out += "\xEF\xBF\xBC";
                break;
            case RichSpan::Kind::LineBreak:
                out += '\n';
                break;
        }
    }
    return out;
}

}  // namespace engine
