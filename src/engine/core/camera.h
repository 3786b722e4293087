#pragma once
// A camera: where the arena is seen from, how (perspective field of view or orthographic
// size) and which layers it shows. The enabled camera tagged "MainCamera" (or else the first
// enabled one) is the App's main camera: the renderer draws from it and positional sound hears
// from it.
#include <cstdint>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/core/component.h"

namespace engine {

struct Ray {
    glm::vec3 origin{0};
    glm::vec3 direction{0, 0, 1};
};

class Camera final : public Behaviour<Camera> {
  public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view height in world units
    float nearClip = 0.3f;
    float farClip = 400;
    uint32_t cullingMask = 0xFFFFFFFFu;  // bit n shows layer n
    glm::vec4 skyTop{0.49f, 0.74f, 0.96f, 1};
    glm::vec4 skyBottom{0.86f, 0.93f, 0.99f, 1};

    static Camera* Main(App& app);

    glm::mat4 view() const;
    glm::mat4 projection(float aspect) const;
    glm::mat4 viewProjection(glm::vec2 screen) const;
    // Pixel coordinates (origin bottom-left) of a world point, with z the distance along the view.
    glm::vec3 WorldToScreenPoint(glm::vec3 world, glm::vec2 screen) const;
    // The world point at pixel (x, y) and distance z along the view.
    glm::vec3 ScreenToWorldPoint(glm::vec3 screenPoint, glm::vec2 screen) const;
    Ray ScreenPointToRay(glm::vec2 pixel, glm::vec2 screen) const;
    bool ShowsLayer(int layer) const { return layer >= 0 && layer < 32 && (cullingMask >> layer) & 1u; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace engine
