// The engine's generated sprites and the shapes they are drawn with: shapes from signed distances
// with anti-aliased edges.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/ui/sprite_atlas.h"
#include "engine/ui/sprite_shapes.h"

namespace engine {
namespace shapes {

using glm::vec2;
using glm::vec3;
using glm::vec4;
namespace {
constexpr float kPi = 3.14159265f;
}

Fill Solid(vec4 c) {
    return [c](vec2) { return c; };
}
// Shape space runs from -1 to 1 with y down, so p.y = -1 gives `top`, 0 an even mix and 1
// `bottom`.
Fill Vertical(vec4 top, vec4 bottom) {
    return [=](vec2 p) { return glm::mix(top, bottom, glm::clamp(p.y * 0.5f + 0.5f, 0.0f, 1.0f)); };
}
vec4 Rgb(int hex, float a) {
    return {((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, a};
}

// Distances are negative inside, zero on the outline and positive outside; the combiners and
// AddShape rely on that sign.
Sdf Circle(vec2 c, float r) {
    return [=](vec2 p) { return glm::length(p - c) - r; };
}
// `half` is the full extent with rounding included: corners are cut into the box, so `round` must
// not exceed the smaller half side.
Sdf Box(vec2 c, vec2 half, float round) {
    return [=](vec2 p) {
        vec2 d = glm::abs(p - c) - half + vec2(round);
        return glm::length(glm::max(d, vec2(0))) + std::min(std::max(d.x, d.y), 0.0f) - round;
    };
}
// h is the nearest point's place along the segment, clamped so the ends come out round. The end
// points must differ, since their squared distance is the divisor.
Sdf Capsule(vec2 a, vec2 b, float r) {
    return [=](vec2 p) {
        vec2 pa = p - a, ba = b - a;
        float h = glm::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0f, 1.0f);
        return glm::length(pa - ba * h) - r;
    };
}
// The edge from the last point back to the first is implied, and neighbouring points must differ.
// Squared distances are compared, so one square root at the end is enough.
Sdf Polygon(std::vector<vec2> v) {
    return [v](vec2 p) {
        float d = glm::dot(p - v[0], p - v[0]);
        float s = 1;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            vec2 e = v[j] - v[i], w = p - v[i];
            vec2 b = w - e * glm::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
            d = std::min(d, glm::dot(b, b));
            // Flips the sign for each edge crossed on one side of p at its height; an odd count
            // means inside, whichever way the points wind.
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}
Sdf Union(Sdf a, Sdf b) {
    return [=](vec2 p) { return std::min(a(p), b(p)); };
}
// Negative only where p is inside a and outside b, so the argument order matters.
Sdf Subtract(Sdf a, Sdf b) {
    return [=](vec2 p) { return std::max(a(p), -b(p)); };
}
// The band is centred on r: radius 0.88 with thickness 0.16 covers 0.80 to 0.96.
Sdf Ring(vec2 c, float r, float thickness) {
    return [=](vec2 p) { return std::abs(glm::length(p - c) - r) - thickness / 2; };
}
Sdf Star(vec2 c, float outer, float inner, int points) {
    std::vector<vec2> v;
    for (int i = 0; i < points * 2; ++i) {
        // Starts at -90 degrees, which points up because y runs down, then alternates outer and
        // inner corners.
        float a = -kPi / 2 + i * kPi / points;
        float r = i % 2 == 0 ? outer : inner;
        v.push_back(c + vec2(std::cos(a), std::sin(a)) * r);
    }
    return Polygon(v);
}
// Paints layers in order, later ones on top. The painter captures locals by reference, so it is
// valid only during this call.
void AddShape(SpriteAtlas& atlas, const std::string& name, int size, std::vector<Layer> layers, vec4 border) {
    // One pixel in shape units, as the sprite spans 2 units.
    float aa = 2.0f / size;
    atlas.Add(
        name, size, size,
        [&](float x, float y) {
            vec2 p(x / size * 2 - 1, y / size * 2 - 1);
            vec4 out(0);
            for (const auto& l : layers) {
                // Coverage falls from 1 half a pixel inside the outline to 0 half a pixel outside,
                // and is 0.5 on it.
                float cover = glm::clamp(0.5f - l.sdf(p) / aa, 0.0f, 1.0f);
                vec4 c = l.fill(p);
                float a = c.a * cover;
                float oa = a + out.a * (1 - a);
                // Dividing by the combined alpha keeps the colour unpremultiplied:
                // half-transparent white over opaque black gives grey 0.5 at alpha 1. The check
                // avoids dividing by zero where nothing is painted.
                if (oa > 0) out = vec4((vec3(c) * a + vec3(out) * out.a * (1 - a)) / oa, oa);
            }
            return out;
        },
        border);
}

void AddIcon(SpriteAtlas& atlas, const std::string& name, Sdf shape) {
    AddShape(atlas, name, 96, {{std::move(shape), Solid(vec4(1))}});
}

}  // namespace shapes

void PaintDefaultSprites(SpriteAtlas& atlas) {
    using namespace shapes;
    using glm::vec2;
    using glm::vec4;
    atlas.Add("white", 4, 4, [](float, float) { return vec4(1); });
    // The corner radius is 0.6 * 32 = 19.2 pixels, so the 22-pixel borders hold the whole curve
    // and slicing does not stretch it.
    AddShape(atlas, "panel", 64, {{Box({0, 0}, {1, 1}, 0.6f), Solid(vec4(1))}}, {22, 22, 22, 22});
    AddIcon(atlas, "circle", Circle({0, 0}, 0.98f));
    AddIcon(atlas, "ring", Ring({0, 0}, 0.88f, 0.16f));
    atlas.Add("glow", 64, 64, [](float x, float y) {
        float d = glm::length(vec2(x / 32 - 1, y / 32 - 1));
        // The clamp must precede the square: beyond radius 1 the difference is negative, and
        // squaring it would light up the sprite's corners.
        float a = std::pow(glm::clamp(1 - d, 0.0f, 1.0f), 2.0f);
        return vec4(1, 1, 1, a);
    });
    atlas.Add("smoke", 64, 64, [](float x, float y) {
        vec2 p(x / 32 - 1, y / 32 - 1);
        // Ripples between 0.5 and 1, so the puff is uneven but has no holes; the next line fades
        // it out towards radius 1.
        float n = 0.75f + 0.25f * std::sin(p.x * 7 + std::cos(p.y * 5) * 2) * std::cos(p.y * 6);
        float a = glm::smoothstep(1.0f, 0.2f, glm::length(p)) * n;
        return vec4(1, 1, 1, a);
    });
    // The roof overlaps the walls slightly to leave no seam, and the door reaches below them (0.90
    // against 0.88) so that it is open at the bottom.
    AddIcon(atlas, "icon_home",
            Union(Polygon({{0, -0.9f}, {0.9f, -0.05f}, {-0.9f, -0.05f}}),
                  Subtract(Box({0, 0.38f}, {0.6f, 0.5f}), Box({0, 0.58f}, {0.18f, 0.32f}))));
    AddIcon(atlas, "icon_pause",
            Union(Box({-0.35f, 0}, {0.18f, 0.7f}, 0.08f), Box({0.35f, 0}, {0.18f, 0.7f}, 0.08f)));
    {
        Sdf gear = Circle({0, 0}, 0.62f);
        for (int i = 0; i < 8; ++i) {
            float a = i * kPi / 4;
            vec2 d(std::cos(a), std::sin(a));
            // Each tooth starts at 0.55, inside the 0.62 disc, so it joins without a gap, and its
            // round end reaches 0.96.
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
    // Both strokes share an end point, so their round caps form the joint.
    AddIcon(atlas, "icon_arrow_left",
            Union(Capsule({0.3f, -0.6f}, {-0.3f, 0}, 0.16f), Capsule({-0.3f, 0}, {0.3f, 0.6f}, 0.16f)));
    AddIcon(atlas, "icon_arrow_right",
            Union(Capsule({-0.3f, -0.6f}, {0.3f, 0}, 0.16f), Capsule({0.3f, 0}, {-0.3f, 0.6f}, 0.16f)));
    AddIcon(
        atlas, "icon_check",
        Union(Capsule({-0.65f, 0.05f}, {-0.2f, 0.5f}, 0.16f), Capsule({-0.2f, 0.5f}, {0.7f, -0.5f}, 0.16f)));
    // The body starts at y = -0.2 and hides the ring's lower part, leaving the upper arc as the
    // shackle.
    AddIcon(atlas, "icon_lock", Union(Box({0, 0.3f}, {0.62f, 0.5f}, 0.12f), Ring({0, -0.25f}, 0.38f, 0.16f)));
    AddIcon(
        atlas, "icon_video",
        Union(Box({-0.2f, 0}, {0.55f, 0.45f}, 0.12f), Polygon({{0.3f, 0}, {0.9f, -0.45f}, {0.9f, 0.45f}})));
    // The box cuts the shoulder circle off at y = 0.9, giving it a flat base.
    AddIcon(atlas, "icon_user",
            Union(Circle({0, -0.4f}, 0.38f), Subtract(Circle({0, 0.85f}, 0.75f), Box({0, 1.3f}, {1, 0.4f}))));
    // The box removes the ring up to x = 0.3, leaving just the arc to the right of the speaker.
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
    {
        // Spinner: an open arc with a round head, spun by a rotation tween.
        Sdf arc = Subtract(Ring({0, 0}, 0.72f, 0.2f), Polygon({{0, 0}, {1.2f, -1.2f}, {1.2f, 0}}));
        // The triangle cuts a 45-degree gap; its far side at x = 1.2 lies beyond the ring's outer
        // radius of 0.82, so the cut goes right through.
        AddIcon(atlas, "icon_spinner", arc);
    }
}

}  // namespace engine
