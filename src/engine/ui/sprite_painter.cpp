// The engine's generated sprites: shapes drawn from signed distances with anti-aliased edges.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/sprite_atlas.h"

namespace engine {
namespace {

using glm::vec2;
using glm::vec3;
using glm::vec4;
using Sdf = std::function<float(vec2)>;
using Fill = std::function<vec4(vec2)>;
constexpr float kPi = 3.14159265f;

// One coat of a shape. sdf gives the distance to the outline in cell units, negative inside; fill
// gives the colour with alpha not multiplied in.
struct Layer {
    Sdf sdf;
    Fill fill;
};

Fill Solid(vec4 c) {
    return [c](vec2) { return c; };
}
// Top-to-bottom gradient (y is -1 at the top of the cell, +1 at the bottom).
Fill Vertical(vec4 top, vec4 bottom) {
    return [=](vec2 p) { return glm::mix(top, bottom, glm::clamp(p.y * 0.5f + 0.5f, 0.0f, 1.0f)); };
}
vec4 Rgb(int hex, float a = 1) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

Sdf Circle(vec2 c, float r) {
    return [=](vec2 p) { return glm::length(p - c) - r; };
}
Sdf Box(vec2 c, vec2 half, float round = 0) {
    return [=](vec2 p) {
        // half includes the rounding: the box is shrunk by round and the distance is then reduced
        // by round. With half 0.5 and round 0.1, the point (0.5, 0) gives 0.1 - 0.1 = 0, right on
        // the edge.
        vec2 d = glm::abs(p - c) - half + vec2(round);
        return glm::length(glm::max(d, vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
    };
}
Sdf Capsule(vec2 a, vec2 b, float r) {
    return [=](vec2 p) {
        vec2 pa = p - a, ba = b - a;
        // h is the nearest spot along the segment, held to its ends, which makes the caps round. a
        // and b must differ, or this divides by zero.
        float h = glm::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
        return glm::length(pa - ba * h) - r;
    };
}
// Keeps the smallest squared distance to an edge and flips the sign at each edge crossed by a
// horizontal ray from p, so an odd number of crossings leaves it negative, meaning inside. Points
// may run either way round, but the list can't be empty and neighbouring points must differ.
Sdf Polygon(std::vector<vec2> v) {
    return [v](vec2 p) {
        float d = glm::dot(p - v[0], p - v[0]);
        float s = 1;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            vec2 e = v[j] - v[i], w = p - v[i];
            vec2 b = w - e * glm::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
            d = std::min(d, glm::dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
// The lambda holds copies of both functions, so a combined shape stays valid after its parts go
// out of scope.
Sdf Union(Sdf a, Sdf b) {
    return [=](vec2 p) { return std::min(a(p), b(p)); };
}
Sdf Subtract(Sdf a, Sdf b) {
    // Negating b turns it inside out, so max keeps what is inside a and outside b.
    return [=](vec2 p) { return std::max(a(p), -b(p)); };
}
Sdf Ring(vec2 c, float r, float thickness) {
    return [=](vec2 p) { return std::abs(glm::length(p - c) - r) - thickness / 2; };
}
Sdf Star(vec2 c, float outer, float inner, int points = 5) {
    std::vector<vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        // y grows downwards, so -kPi / 2 points the first tip up. Five points give ten corners 36
        // degrees apart, outer and inner in turn.
        float a = -kPi / 2 + i * kPi / points;
        float r = i % 2 == 0 ? outer : inner;
        v.push_back(c + vec2(std::cos(a), std::sin(a)) * r);
    }
    return Polygon(v);
}
Sdf Heart(vec2 c, float s) {
    Sdf lobes =
        Union(Circle(c + vec2(-0.42f, -0.28f) * s, 0.5f * s), Circle(c + vec2(0.42f, -0.28f) * s, 0.5f * s));
    return Union(lobes,
                 Polygon({c + vec2(-0.88f, -0.1f) * s, c + vec2(0.88f, -0.1f) * s, c + vec2(0, 0.95f) * s}));
}

// Draws layers back to front into a size x size cell mapped to -1..1.
void AddShape(SpriteAtlas& atlas, const std::string& name, int size, std::vector<Layer> layers,
              vec4 border = {}) {
    // One pixel's width in cell units, as the cell is 2 wide: about 0.021 at size 96.
    float aa = 2.0f / size;
    atlas.Add(
        name, size, size,
        [&](float x, float y) {
            vec2 p(x / size * 2 - 1, y / size * 2 - 1);
            vec4 out(0);
            for (const auto& l : layers) {
                // Coverage is 0.5 on the outline, 1 from half a pixel inside and 0 from half a
                // pixel outside, which smooths the edge over one pixel.
                float cover = glm::clamp(0.5f - l.sdf(p) / aa, 0.0f, 1.0f);
                vec4 c = l.fill(p);
                float a = c.a * cover;
                float oa = a + out.a * (1 - a);
                // Blends over what is already there, then divides by the new alpha so the stored
                // colour isn't darkened by it. White at 0.45 over an opaque layer gives oa = 0.45
                // + 0.55 = 1. Where both are clear, the test avoids dividing by zero.
                if (oa > 0) out = vec4((vec3(c) * a + vec3(out) * out.a * (1 - a)) / oa, oa);
            }
            return out;
        },
        border);
}

void AddIcon(SpriteAtlas& atlas, const std::string& name, Sdf shape) {
    AddShape(atlas, name, 96, {{std::move(shape), Solid(vec4(1))}});
}

// Layer order matters: the 0.78 face leaves a rim 0.18 wide, the emblem lies on it, and a
// see-through highlight at the upper left goes over both.
void AddCoin(SpriteAtlas& atlas, const std::string& name, int rim, int top, int bottom, Sdf emblem,
             int emblemColor) {
    AddShape(atlas, name, 96,
             {{Circle({0, 0}, 0.96f), Solid(Rgb(rim))},
              {Circle({0, 0}, 0.78f), Vertical(Rgb(top), Rgb(bottom))},
              {std::move(emblem), Solid(Rgb(emblemColor))},
              {Box({-0.25f, -0.45f}, {0.22f, 0.06f}, 0.06f), Solid(vec4(1, 1, 1, 0.45f))}});
}

// The ribbons come first so the disc, whose top is at 0.3 - 0.66 = -0.36, hides their lower ends.
void AddMedal(SpriteAtlas& atlas, const std::string& name, int top, int bottom, int rim) {
    AddShape(atlas, name, 96,
             {{Polygon({{-0.55f, -1}, {-0.1f, -1}, {0.2f, -0.1f}, {-0.2f, 0}}), Solid(Rgb(0x3F7BE0))},
              {Polygon({{0.55f, -1}, {0.1f, -1}, {-0.2f, -0.1f}, {0.2f, 0}}), Solid(Rgb(0xE04B4B))},
              {Circle({0, 0.3f}, 0.66f), Solid(Rgb(rim))},
              {Circle({0, 0.3f}, 0.52f), Vertical(Rgb(top), Rgb(bottom))},
              {Star({0, 0.32f}, 0.34f, 0.15f), Solid(vec4(1, 1, 1, 0.85f))}});
}

}  // namespace

// Add's result is not checked, so a sprite the atlas has no room for is simply absent and a later
// Find returns null. The names are the lookup keys.
void PaintDefaultSprites(SpriteAtlas& atlas) {
    atlas.Add("white", 4, 4, [](float, float) { return vec4(1); });
    // The corner radius is 0.6 of 32, or 19.2 pixels, so a 22 pixel border holds the whole corner
    // and leaves a 20 pixel middle to stretch.
    AddShape(atlas, "panel", 64, {{Box({0, 0}, {1, 1}, 0.6f), Solid(vec4(1))}}, {22, 22, 22, 22});
    AddIcon(atlas, "circle", Circle({0, 0}, 0.98f));
    AddIcon(atlas, "ring", Ring({0, 0}, 0.88f, 0.16f));
    atlas.Add("glow", 64, 64, [](float x, float y) {
        float d = glm::length(vec2(x / 32 - 1, y / 32 - 1));
        // Squaring makes the fall-off steepest near the centre: half way out alpha is 0.25, and it
        // reaches 0 before the corners.
        float a = std::pow(glm::clamp(1 - d, 0.0f, 1.0f), 2.0f);
        return vec4(1, 1, 1, a);
    });
    atlas.Add("smoke", 64, 64, [](float x, float y) {
        vec2 p(x / 32 - 1, y / 32 - 1);
        float n = 0.75f + 0.25f * std::sin(p.x * 7 + std::cos(p.y * 5) * 2) * std::cos(p.y * 6);
        // With the edges given high to low, the fade is 1 up to 0.2 from the centre and 0 from 1
        // outwards.
        float a = glm::smoothstep(1.0f, 0.2f, glm::length(p)) * n;
        return vec4(1, 1, 1, a);
    });

    AddCoin(atlas, "coin2", 0xC7851A, 0xFFE27A, 0xF5B22E, Star({0, 0.03f}, 0.48f, 0.21f), 0xFFF6C9);
    AddCoin(atlas, "guest_coin", 0x2E8C7A, 0x9EF0DC, 0x3CC4A4,
            Polygon({{0, -0.5f}, {0.38f, 0}, {0, 0.5f}, {-0.38f, 0}}), 0xE9FFF9);
    AddShape(atlas, "heart", 96,
             {{Heart({0, -0.05f}, 1.0f), Solid(Rgb(0xB3243A))},
              {Heart({0, -0.08f}, 0.86f), Vertical(Rgb(0xFF6F7D), Rgb(0xE3304A))},
              {Circle({-0.42f, -0.42f}, 0.16f), Solid(vec4(1, 1, 1, 0.6f))}});
    // s scales the widths and the body's height, but the tip keeps its y values. At 0.7 the body
    // starts at 0.25 - 0.385 = -0.135 while the tip's base stays at -0.3, so a band of the outer
    // colour shows between them.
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

    AddIcon(atlas, "icon_home",
            Union(Polygon({{0, -0.9f}, {0.9f, -0.05f}, {-0.9f, -0.05f}}),
                  Subtract(Box({0, 0.38f}, {0.6f, 0.5f}), Box({0, 0.58f}, {0.18f, 0.32f}))));
    AddIcon(atlas, "icon_pause",
            Union(Box({-0.35f, 0}, {0.18f, 0.7f}, 0.08f), Box({0.35f, 0}, {0.18f, 0.7f}, 0.08f)));
    {
        // Each tooth starts at 0.55, inside the 0.62 disc, so it joins up, and ends at 0.82 + 0.14
        // = 0.96, within the cell. The hole is cut last so it goes through the finished shape.
        Sdf gear = Circle({0, 0}, 0.62f);
        for (int i = 0; i < 8; ++i) {
            float a = i * kPi / 4;
            vec2 d(std::cos(a), std::sin(a));
            gear = Union(gear, Capsule(d * 0.55f, d * 0.82f, 0.14f));
        }
        AddIcon(atlas, "icon_settings", Subtract(gear, Circle({0, 0}, 0.28f)));
    }
    AddIcon(atlas, "icon_plus",
            Union(Box({0, 0}, {0.75f, 0.17f}, 0.08f), Box({0, 0}, {0.17f, 0.75f}, 0.08f)));
    AddIcon(
        atlas, "icon_close",
        Union(Capsule({-0.6f, -0.6f}, {0.6f, 0.6f}, 0.16f), Capsule({-0.6f, 0.6f}, {0.6f, -0.6f}, 0.16f)));
    AddIcon(atlas, "icon_star", Star({0, 0.08f}, 0.95f, 0.42f));
    AddIcon(atlas, "icon_play", Polygon({{-0.5f, -0.75f}, {0.75f, 0}, {-0.5f, 0.75f}}));
    AddIcon(atlas, "icon_arrow_left",
            Union(Capsule({0.3f, -0.6f}, {-0.3f, 0}, 0.16f), Capsule({-0.3f, 0}, {0.3f, 0.6f}, 0.16f)));
    AddIcon(atlas, "icon_arrow_right",
            Union(Capsule({-0.3f, -0.6f}, {0.3f, 0}, 0.16f), Capsule({0.3f, 0}, {-0.3f, 0.6f}, 0.16f)));
    AddIcon(
        atlas, "icon_check",
        Union(Capsule({-0.65f, 0.05f}, {-0.2f, 0.5f}, 0.16f), Capsule({-0.2f, 0.5f}, {0.7f, -0.5f}, 0.16f)));
    // The box removes everything above y = -0.4 from the circle, leaving a bowl down to 0.2.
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
    AddIcon(atlas, "icon_lock", Union(Box({0, 0.3f}, {0.62f, 0.5f}, 0.12f), Ring({0, -0.25f}, 0.38f, 0.16f)));
    AddIcon(
        atlas, "icon_video",
        Union(Box({-0.2f, 0}, {0.55f, 0.45f}, 0.12f), Polygon({{0.3f, 0}, {0.9f, -0.45f}, {0.9f, 0.45f}})));
    // The shoulders are a circle starting at y = 0.1, cut flat at 0.9.
    AddIcon(atlas, "icon_user",
            Union(Circle({0, -0.4f}, 0.38f), Subtract(Circle({0, 0.85f}, 0.75f), Box({0, 1.3f}, {1, 0.4f}))));
    AddIcon(atlas, "icon_ranking",
            Union(Union(Box({-0.6f, 0.35f}, {0.22f, 0.45f}, 0.06f), Box({0, 0.05f}, {0.22f, 0.75f}, 0.06f)),
                  Box({0.6f, 0.5f}, {0.22f, 0.3f}, 0.06f)));
    AddIcon(atlas, "icon_gift",
            Union(Union(Box({0, 0.3f}, {0.7f, 0.55f}, 0.08f), Box({0, -0.35f}, {0.82f, 0.16f}, 0.06f)),
                  Union(Circle({-0.25f, -0.65f}, 0.2f), Circle({0.25f, -0.65f}, 0.2f))));
    AddIcon(atlas, "icon_sound",
            Union(Polygon({{-0.8f, -0.3f},
                           {-0.35f, -0.3f},
                           {0.2f, -0.8f},
                           {0.2f, 0.8f},
                           {-0.35f, 0.3f},
                           {-0.8f, 0.3f}}),
                  Subtract(Ring({0.2f, 0}, 0.6f, 0.13f), Box({-0.2f, 0}, {0.5f, 1}))));
    AddIcon(atlas, "icon_share",
            Union(Union(Circle({0.55f, -0.55f}, 0.25f), Circle({0.55f, 0.55f}, 0.25f)),
                  Union(Circle({-0.55f, 0}, 0.25f), Union(Capsule({-0.55f, 0}, {0.55f, -0.55f}, 0.08f),
                                                          Capsule({-0.55f, 0}, {0.55f, 0.55f}, 0.08f)))));
    AddIcon(
        atlas, "icon_bullet",
        Union(Box({-0.25f, 0}, {0.55f, 0.26f}, 0.06f), Polygon({{0.3f, -0.26f}, {0.9f, 0}, {0.3f, 0.26f}})));
    AddIcon(atlas, "icon_flame",
            Union(Circle({0, 0.35f}, 0.5f), Polygon({{-0.48f, 0.2f}, {0.05f, -0.95f}, {0.48f, 0.2f}})));
    {
        // Spinner: an open arc with a round head, spun by a rotation tween.
        Sdf arc = Subtract(Ring({0, 0}, 0.72f, 0.2f), Polygon({{0, 0}, {1.2f, -1.2f}, {1.2f, 0}}));
        // The triangle takes a 45 degree wedge out of the ring, and its far side at 1.2 lies
        // beyond the outer radius of 0.82, so the cut goes right through.
        AddIcon(atlas, "icon_spinner", arc);
    }
    {
        Sdf wheel = Ring({0, 0}, 0.82f, 0.14f);
        // Each bar crosses the whole wheel, so four at 45 degree steps make eight spokes.
        for (int i = 0; i < 4; ++i) {
            float a = i * kPi / 4;
            vec2 d(std::cos(a), std::sin(a));
            wheel = Union(wheel, Capsule(-d * 0.8f, d * 0.8f, 0.06f));
        }
        AddIcon(atlas, "icon_wheel", Union(wheel, Circle({0, 0}, 0.2f)));
    }
}

}  // namespace engine
