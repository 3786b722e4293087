#pragma once
// The UI as triangles: what one layout pass produces and the renderer draws. Screen canvases
// give pixel positions (origin bottom-left); world canvases give world positions.
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/color.h"

namespace engine {

enum class UiFill : uint8_t {
    RoundedRect = 0,  // shape = half width, half height, corner radius, edge softness
    Sprite = 1,       // uv into the sprite atlas
    Text = 2,         // uv into the font's distance field
};

struct UiVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec2 local;  // RoundedRect: position relative to the rectangle's centre
    glm::vec4 shape;
    Color32 color;
    float fill;
};

struct UiBatch {
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    bool world = false;  // positions are in the world: draw with the camera
    bool clipped = false;
    glm::vec4 clip{0, 0, 0, 0};  // x0, y0, x1, y1 in screen pixels
};

class UiDrawList {
  public:
    void Clear();
    // Starts a new batch when the space or the clip changes.
    void SetState(bool world, bool clipped, glm::vec4 clip);
    // Corners in order bottom-left, bottom-right, top-right, top-left.
    void Quad(const glm::vec3 (&corners)[4], const glm::vec4& uv, Color32 color, UiFill fill,
              const glm::vec4& shape = {}, const glm::vec2 (*local)[4] = nullptr,
              const Color32* topColor = nullptr);

    const std::vector<UiVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<UiBatch>& batches() const { return batches_; }
    size_t quadCount() const { return vertices_.size() / 4; }

  private:
    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<UiBatch> batches_;
};

}  // namespace engine
