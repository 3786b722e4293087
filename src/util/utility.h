#pragma once
// Small shared operations of the menus and the HUD: colours to and from hexadecimal text,
// thousands separators, sprite lookup by name, screen points to world points, shuffling and
// the connectivity check.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/app.h"
#include "engine/core/color.h"

namespace engine {
class Camera;
struct Sprite;
}  // namespace engine

namespace game {

class Utility {
  public:
    // "#RRGGBB", "0xRRGGBBAA" and the like: every "0x" and "#" is removed, then red, green and
    // blue pairs, and alpha when exactly 8 digits remain (255 otherwise). Bad digits read as 0.
    static engine::Color HexToColor(std::string_view hex);
    // Eight upper-case hexadecimal digits, red, green, blue, alpha; no prefix.
    static std::string ColorToHex(const engine::Color& color);
    // The number with thousands separators and no decimals: 1234567 -> "1,234,567".
    static std::string ChangeThousandsSeparator(long long value);
    // The first sprite named `name`, or nullptr.
    static const engine::Sprite* GetItemSprite(const std::vector<const engine::Sprite*>& sprites,
                                               std::string_view name);
    // The x and y of the world point at depth 100 under the screen point, through `camera`.
    static glm::vec2 GetScreenToWorldPosition(engine::App& app, const engine::Camera& camera,
                                              glm::vec2 position);
    // A new list of the elements in random order, each drawn at a uniformly random index and
    // removed from `list`, which is left empty.
    template <class T>
    static std::vector<T> ShuffleList(engine::App& app, std::vector<T>& list) {
        std::vector<T> out;
        out.reserve(list.size());
        while (!list.empty()) {
            auto i = static_cast<std::size_t>(app.random().Range(0, static_cast<int>(list.size())));
            out.push_back(std::move(list[i]));
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        return out;
    }
    // True when the device reaches a carrier data network or a local area network.
    static bool CheckInternet(engine::App& app);
};

}  // namespace game
