/*
 * Builds the game's sprites from signed-distance shapes and adds them by name to the atlas that
 * RegisterGameSprites passes to Paint. Coloured sprites are lists of shape and fill pairs, back to
 * front, so a smaller shape over a larger one leaves a rim. Icons are merged into one shape with
 * Union and are given no colour here. Coordinates are centred on 0 and reach about 1 each way,
 * with y growing downwards.
 */
#include "util/game_sprites.h"

#include <cmath>
#include <mutex>
#include <string>

#include <glm/glm.hpp>

#include "engine/ui/sprite_atlas.h"
#include "engine/ui/sprite_shapes.h"

namespace game {
namespace {

using namespace engine::shapes;
using engine::SpriteAtlas;
using glm::vec2;
using glm::vec4;
constexpr float kPi = 3.14159265f;

// Offsets and radii grow with s but c does not, so two hearts with nearby centres and different s
// nest. The lobe centres are 0.84 * s apart, less than the two radii together, so the lobes
// overlap and the polygon closes the gap below them.
Sdf Heart(vec2 c, float s) {
    Sdf lobes =
        Union(Circle(c + vec2(-0.42f, -0.28f) * s, 0.5f * s), Circle(c + vec2(0.42f, -0.28f) * s, 0.5f * s));
    return Union(lobes,
                 Polygon({c + vec2(-0.88f, -0.1f) * s, c + vec2(0.88f, -0.1f) * s, c + vec2(0, 0.95f) * s}));
}

// The rim colour stays visible only between radius 0.78 and 0.96. The emblem is taken by value and
// moved into the layer list, after the face so that it isn't covered.
void AddCoin(SpriteAtlas& atlas, const std::string& name, int rim, int top, int bottom, Sdf emblem,
             int emblemColor) {
    AddShape(atlas, name, 96,
             {{Circle({0, 0}, 0.96f), Solid(Rgb(rim))},
              {Circle({0, 0}, 0.78f), Vertical(Rgb(top), Rgb(bottom))},
              {std::move(emblem), Solid(Rgb(emblemColor))},
              {Box({-0.25f, -0.45f}, {0.22f, 0.06f}, 0.06f), Solid(vec4(1, 1, 1, 0.45f))}});
}

// The colours come as top, bottom, rim, while AddCoin takes rim first; all are plain ints, so a
// swapped order still compiles. The ribbons come first because the disc, which reaches up to y =
// -0.36, has to hide their lower ends.
void AddMedal(SpriteAtlas& atlas, const std::string& name, int top, int bottom, int rim) {
    AddShape(atlas, name, 96,
             {{Polygon({{-0.55f, -1}, {-0.1f, -1}, {0.2f, -0.1f}, {-0.2f, 0}}), Solid(Rgb(0x3F7BE0))},
              {Polygon({{0.55f, -1}, {0.1f, -1}, {-0.2f, -0.1f}, {0.2f, 0}}), Solid(Rgb(0xE04B4B))},
              {Circle({0, 0.3f}, 0.66f), Solid(Rgb(rim))},
              {Circle({0, 0.3f}, 0.52f), Vertical(Rgb(top), Rgb(bottom))},
              {Star({0, 0.32f}, 0.34f, 0.15f), Solid(vec4(1, 1, 1, 0.85f))}});
}

void Paint(SpriteAtlas& atlas) {
    AddCoin(atlas, "coin2", 0xC7851A, 0xFFE27A, 0xF5B22E, Star({0, 0.03f}, 0.48f, 0.21f), 0xFFF6C9);
    AddCoin(atlas, "guest_coin", 0x2E8C7A, 0x9EF0DC, 0x3CC4A4,
            Polygon({{0, -0.5f}, {0.38f, 0}, {0, 0.5f}, {-0.38f, 0}}), 0xE9FFF9);
    // The inner heart is smaller and 0.03 higher, so the dark edge is thicker below: about 0.16 at
    // the tip against 0.08 above the lobes.
    AddShape(atlas, "heart", 96,
             {{Heart({0, -0.05f}, 1.0f), Solid(Rgb(0xB3243A))},
              {Heart({0, -0.08f}, 0.86f), Vertical(Rgb(0xFF6F7D), Rgb(0xE3304A))},
              {Circle({-0.42f, -0.42f}, 0.16f), Solid(vec4(1, 1, 1, 0.6f))}});
    // s narrows the whole bullet but shortens only the case, as the tip keeps its heights. At 0.7
    // the case starts at y = -0.135 and the tip ends at -0.3, so a band of the outer colour shows
    // between them.
    auto bullet = [](float s) {
        return Union(Box({0, 0.25f}, {0.3f * s, 0.55f * s}, 0.08f),
                     Polygon({{-0.3f * s, -0.3f}, {0.3f * s, -0.3f}, {0, -0.95f}}));
    };
    AddShape(atlas, "ammo_green", 96,
             {{bullet(1), Solid(Rgb(0x1F8A3A))}, {bullet(0.7f), Vertical(Rgb(0x9CF56A), Rgb(0x38C24F))}});
    AddShape(atlas, "ammo_red", 96,
             {{bullet(1), Solid(Rgb(0x9C1F1F))}, {bullet(0.7f), Vertical(Rgb(0xFF9A6A), Rgb(0xE8392E))}});
    auto shield = [](float s) {
        return Polygon({{0, -0.95f * s},
                        {0.8f * s, -0.6f * s},
                        {0.7f * s, 0.2f * s},
                        {0, 0.95f * s},
                        {-0.7f * s, 0.2f * s},
                        {-0.8f * s, -0.6f * s}});
    };
    AddShape(atlas, "shield", 96,
             {{shield(1), Solid(Rgb(0x1C5FB8))},
              {shield(0.8f), Vertical(Rgb(0x8FD3FF), Rgb(0x2F8BEB))},
              {Star({0, -0.05f}, 0.36f, 0.15f), Solid(vec4(1, 1, 1, 0.9f))}});
    AddMedal(atlas, "medal_1", 0xFFE27A, 0xF0A824, 0xB07414);
    AddMedal(atlas, "medal_2", 0xF2F5F8, 0xB4BDC8, 0x7D8794);
    AddMedal(atlas, "medal_3", 0xF5C29A, 0xC9773E, 0x8A4B22);
    // The box removes the part of the circle above y = -0.4, which leaves a bowl; the ring behind
    // it forms the handles.
    AddIcon(atlas, "icon_trophy",
            Union(Union(Subtract(Circle({0, -0.35f}, 0.55f), Box({0, -0.95f}, {1, 0.55f})),
                        Ring({0, -0.2f}, 0.72f, 0.14f)),
                  Union(Box({0, 0.35f}, {0.12f, 0.25f}), Box({0, 0.7f}, {0.45f, 0.12f}, 0.05f))));
    AddIcon(atlas, "icon_tank",
            Union(Union(Box({0, 0.35f}, {0.85f, 0.28f}, 0.2f), Box({-0.05f, -0.1f}, {0.42f, 0.25f}, 0.12f)),
                  Capsule({0.2f, -0.15f}, {0.9f, -0.35f}, 0.09f)));
    AddIcon(
        atlas, "icon_flag",
        Union(Box({-0.6f, 0}, {0.08f, 0.9f}), Polygon({{-0.55f, -0.85f}, {0.8f, -0.5f}, {-0.55f, -0.1f}})));
    // The three bars differ in centre and half height but share the baseline y = 0.8, for example
    // 0.35 + 0.45 and 0.05 + 0.75. Change both numbers together to keep it.
    AddIcon(atlas, "icon_ranking",
            Union(Union(Box({-0.6f, 0.35f}, {0.22f, 0.45f}, 0.06f), Box({0, 0.05f}, {0.22f, 0.75f}, 0.06f)),
                  Box({0.6f, 0.5f}, {0.22f, 0.3f}, 0.06f)));
    AddIcon(atlas, "icon_gift",
            Union(Union(Box({0, 0.3f}, {0.7f, 0.55f}, 0.08f), Box({0, -0.35f}, {0.82f, 0.16f}, 0.06f)),
                  Union(Circle({-0.25f, -0.65f}, 0.2f), Circle({0.25f, -0.65f}, 0.2f))));
    AddIcon(
        atlas, "icon_bullet",
        Union(Box({-0.25f, 0}, {0.55f, 0.26f}, 0.06f), Polygon({{0.3f, -0.26f}, {0.9f, 0}, {0.3f, 0.26f}})));
    // At y = 0.2 the circle is about 0.48 wide to each side, which is where the triangle's base
    // corners sit, so the outline has no step.
    AddIcon(atlas, "icon_flame",
            Union(Circle({0, 0.35f}, 0.5f), Polygon({{-0.48f, 0.2f}, {0.05f, -0.95f}, {0.48f, 0.2f}})));
    {
        Sdf wheel = Ring({0, 0}, 0.82f, 0.14f);
        // Each capsule is a full diameter, so four of them at 45 degree steps give eight spokes;
        // further steps would repeat the same lines.
        for (int i = 0; i < 4; ++i) {
            float a = i * kPi / 4;
            vec2 d(std::cos(a), std::sin(a));
            wheel = Union(wheel, Capsule(-d * 0.8f, d * 0.8f, 0.06f));
        }
        AddIcon(atlas, "icon_wheel", Union(wheel, Circle({0, 0}, 0.2f)));
    }
}

}  // namespace

void RegisterGameSprites() {
    // Concurrent callers wait until the first has finished painting. If Paint throws, the flag
    // stays unset and the next call tries again.
    static std::once_flag once;
    std::call_once(once, [] { Paint(*SpriteAtlas::Default()); });
}

}  // namespace game
