/*
 * Stateless helpers: colour text is read and written two digits per channel, and the others format
 * numbers, search sprites or query the engine's camera and device.
 */
#include "util/utility.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/camera.h"
#include "engine/core/device.h"
#include "engine/ui/screen.h"
#include "engine/ui/sprite_atlas.h"

namespace game {
namespace {

// Gives 0 when fewer than two characters remain, so short text leaves the missing channels at 0. A
// bad digit still takes its place: "5G" reads as 0x50, which is 80.
int HexPair(std::string_view s, std::size_t at) {
    if (at + 2 > s.size()) return 0;
    int v = 0;
    for (char c : s.substr(at, 2)) {
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= c - '0';
        else if (c >= 'a' && c <= 'f')
            v |= c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v |= c - 'A' + 10;
    }
    return v;
}

// Clamping first keeps the result within 0 to 255; 0.5 becomes 127.5 and rounds to 128.
std::uint8_t Byte(float channel) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255));
}

}  // namespace

engine::Color Utility::HexToColor(std::string_view hex) {
    std::string s(hex);
    for (std::string_view cut : {"0x", "#"})
        for (std::size_t p; (p = s.find(cut)) != std::string::npos;) s.erase(p, cut.size());
    // "#FF800080" leaves eight digits, so alpha is 128 / 255; with any other length the colour is
    // opaque.
    int a = s.size() == 8 ? HexPair(s, 6) : 255;
    return {HexPair(s, 0) / 255.0f, HexPair(s, 2) / 255.0f, HexPair(s, 4) / 255.0f, a / 255.0f};
}

std::string Utility::ColorToHex(const engine::Color& c) {
    return fmt::format("{:02X}{:02X}{:02X}{:02X}", Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
}

std::string Utility::ChangeThousandsSeparator(long long value) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three; i > 0 prevents a leading
        // one, as in 123456. The sign is added last so that it isn't counted.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return value < 0 ? "-" + out : out;
}

const engine::Sprite* Utility::GetItemSprite(const std::vector<const engine::Sprite*>& sprites,
                                             std::string_view name) {
    for (const engine::Sprite* s : sprites)
        if (s && s->name == name) return s;
    return nullptr;
}

glm::vec2 Utility::GetScreenToWorldPosition(engine::App& app, const engine::Camera& camera,
                                            glm::vec2 position) {
    glm::vec3 w = camera.ScreenToWorldPoint({position.x, position.y, 100}, engine::Screen::Size(app));
    return {w.x, w.y};
}

bool Utility::CheckInternet(engine::App& app) {
    return app.device().internetReachability() != engine::NetworkReachability::NotReachable;
}

}  // namespace game
