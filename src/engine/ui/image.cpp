/*
 * Turns an image component into quads for the UI draw context. Populate settles the tint first,
 * then takes one of two routes: without a sprite it layers shadow, outline and fill as rounded
 * rectangles, back to front; with one it draws nine slices or a single textured quad. The single
 * quad is first fitted to the sprite's aspect and then cropped, so the fill fraction applies to
 * the fitted picture. The sprite is held by raw pointer, which does not keep it alive.
 */
#include "engine/ui/image.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/sprite_atlas.h"

namespace engine {

bool Image::SetSprite(std::string_view name) {
    sprite = SpriteAtlas::Default()->Find(name);
    return sprite != nullptr;
}

void Image::SetNativeSize() {
    if (!sprite) return;
    // sizeDelta is added to the span between the anchors, so the element ends up at the sprite's
    // size only while its anchors coincide.
    if (auto* rt = gameObject().GetComponent<RectTransform>()) rt->sizeDelta = sprite->size;
}

glm::vec2 Image::PreferredSize(float) {
    return sprite ? sprite->size : glm::vec2(0);
}

void Image::Populate(UiDrawContext& ctx) {
    Color c = color;
    if (material) {
        Color t = material->Tint();
        c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
    }
    Color32 tint = ctx.Tint(c);
    Rect r = ctx.rect;
    if (!sprite) {
        // Capped at half the shorter side: a cornerRadius of 30 on a 100 by 40 panel becomes 20.
        const float radius = std::min(cornerRadius, std::min(r.width, r.height) / 2);
        if (shadowSize > 0) {
            // With shadowSize 10 the quad reaches 16 below the panel, 4 above it and 10 to each
            // side.
            Rect s{r.x - shadowSize, r.y - shadowSize * 1.6f, r.width + 2 * shadowSize,
                   r.height + 2 * shadowSize};
            Color sc = shadowColor;
            // Shadow and outline take over only the alpha of c, so they fade with the panel but
            // keep their own colour.
            sc.a *= c.a;
            ctx.Quad(s, {}, ctx.Tint(sc), UiFill::RoundedRect,
                     {r.width / 2, r.height / 2, radius + shadowSize * 0.5f, shadowSize * 0.8f});
        }
        if (outlineWidth > 0) {
            Rect o{r.x - outlineWidth, r.y - outlineWidth, r.width + 2 * outlineWidth,
                   r.height + 2 * outlineWidth};
            Color oc = outlineColor;
            oc.a *= c.a;
            ctx.Quad(o, {}, ctx.Tint(oc), UiFill::RoundedRect,
                     {o.width / 2, o.height / 2, radius + outlineWidth, 0});
        }
        Rect f = r;
        if (type == Type::Filled) {
            float a = std::clamp(fillAmount, 0.0f, 1.0f);
            if (fillMethod == FillMethod::Horizontal) {
                f.width = r.width * a;
                if (fillOrigin == 1) f.x = r.x + r.width - f.width;
            } else {
                f.height = r.height * a;
                if (fillOrigin == 1) f.y = r.y + r.height - f.height;
            }
        }
        Color32 top = topColor ? ctx.Tint({topColor->r, topColor->g, topColor->b, topColor->a * c.a}) : tint;
        // Capped again for the filled part: at fillAmount 0.1 a panel 100 wide shrinks to 10, so
        // its radius is at most 5.
        float fr = std::min(radius, std::min(f.width, f.height) / 2);
        ctx.Quad(f, {}, tint, UiFill::RoundedRect, {f.width / 2, f.height / 2, fr, 0},
                 topColor ? &top : nullptr);
        return;
    }

    glm::vec4 uv = sprite->uv;
    if (type == Type::Sliced &&
        (sprite->border.x + sprite->border.z > 0 || sprite->border.y + sprite->border.w > 0)) {
        // Nine slices: borders keep their pixel size, the middle stretches.
        const glm::vec4 b = sprite->border;  // left, bottom, right, top
        // Borders shrink together when the rectangle is too small for them: 20 + 20 in a width of
        // 30 gives 0.75, so 15 each and an empty middle. The 1e-3 floor avoids dividing by zero on
        // an axis without borders.
        float scaleX = std::min(1.0f, r.width / std::max(b.x + b.z, 1e-3f));
        float scaleY = std::min(1.0f, r.height / std::max(b.y + b.w, 1e-3f));
        float xs[4] = {r.x, r.x + b.x * scaleX, r.x + r.width - b.z * scaleX, r.x + r.width};
        float ys[4] = {r.y, r.y + b.y * scaleY, r.y + r.height - b.w * scaleY, r.y + r.height};
        float du = (uv.z - uv.x) / sprite->size.x, dv = (uv.w - uv.y) / sprite->size.y;
        // Texture cuts use the unscaled borders, so squeezed borders still show their whole
        // artwork.
        float us[4] = {uv.x, uv.x + b.x * du, uv.z - b.z * du, uv.z};
        float vs[4] = {uv.w, uv.w - b.y * dv, uv.y + b.w * dv, uv.y};  // v grows downwards
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                ctx.Quad({xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]},
                         {us[i], vs[j + 1], us[i + 1], vs[j]}, tint, UiFill::Sprite);
        return;
    }
    if (preserveAspect && sprite->size.x > 0 && sprite->size.y > 0) {
        float aspect = sprite->size.x / sprite->size.y;
        if (r.width / r.height > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) / 2;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) / 2;
            r.height = h;
        }
    }
    if (type == Type::Filled) {
        float a = std::clamp(fillAmount, 0.0f, 1.0f);
        if (fillMethod == FillMethod::Horizontal) {
            float w = r.width * a, du = (uv.z - uv.x) * a;
            if (fillOrigin == 1) {
                r.x += r.width - w;
                // Rectangle and texture range are cut by the same share on the same side, which
                // reveals the picture instead of squeezing it.
                uv.x = uv.z - du;
            } else {
                uv.z = uv.x + du;
            }
            r.width = w;
        } else {
            float h = r.height * a, dv = (uv.w - uv.y) * a;
            if (fillOrigin == 1) {
                r.y += r.height - h;
                uv.w = uv.y + dv;
            } else {
                uv.y = uv.w - dv;
            }
            r.height = h;
        }
    }
    ctx.Quad(r, uv, tint, UiFill::Sprite);
}

}  // namespace engine
