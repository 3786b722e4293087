/*
 * Collects quads into shared vertex and index arrays, cut into batches of one space and clip.
 * SetState opens or reuses the last batch, Quad appends to it, and Clear empties all three arrays
 * together, since batches hold offsets into the indices.
 */
#include "engine/ui/draw_list.h"

namespace engine {

void UiDrawList::Clear() {
    vertices_.clear();
    indices_.clear();
    batches_.clear();
}

void UiDrawList::SetState(bool world, bool clipped, glm::vec4 clip) {
    if (!batches_.empty()) {
        UiBatch& b = batches_.back();
        if (b.world == world && b.clipped == clipped && (!clipped || b.clip == clip)) return;
        // A batch that has no quads yet is retargeted rather than followed by another.
        if (b.indexCount == 0) {
            b.world = world;
            b.clipped = clipped;
            b.clip = clip;
            return;
        }
    }
    UiBatch b;
    b.firstIndex = static_cast<uint32_t>(indices_.size());
    b.world = world;
    b.clipped = clipped;
    b.clip = clip;
    batches_.push_back(b);
}

void UiDrawList::Quad(const glm::vec3 (&corners)[4], const glm::vec4& uv, Color32 color, UiFill fill,
                      const glm::vec4& shape, const glm::vec2 (*local)[4], const Color32* topColor) {
    if (batches_.empty()) SetState(false, false, {});
    uint32_t base = static_cast<uint32_t>(vertices_.size());
    // uv.w goes to the bottom corners and uv.y to the top ones, as the font atlas stores its rows
    // from the top.
    const glm::vec2 uvs[4] = {{uv.x, uv.w}, {uv.z, uv.w}, {uv.z, uv.y}, {uv.x, uv.y}};
    for (int i = 0; i < 4; ++i) {
        UiVertex v;
        v.position = corners[i];
        v.uv = uvs[i];
        v.local = local ? (*local)[i] : glm::vec2(0);
        v.shape = shape;
        // Corners 2 and 3 are the top edge.
        v.color = (topColor && i >= 2) ? *topColor : color;
        v.fill = static_cast<float>(fill);
        vertices_.push_back(v);
    }
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + k);
    batches_.back().indexCount += 6;
}

}  // namespace engine
