/*
 * Turns a camera's transform and lens fields into view and projection matrices, and uses them to
 * convert between world points and pixels. Both pixel conversions go through viewProjection, so
 * they must be given the same screen size as the drawing they refer to. Enabled cameras sit in a
 * per-App registry, from which the main one is picked.
 */
#include "engine/core/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/component_registry.h"
#include "engine/core/game_object.h"

namespace engine {

// The first tagged camera in registry order wins. Without a tagged one it is the front entry, and
// with no enabled camera the result is null.
Camera* Camera::Main(App& app) {
    const auto& cams = ComponentRegistry<Camera>::Of(app).items();
    for (auto* c : cams)
        if (c->gameObject().tag == "MainCamera") return c;
    return cams.empty() ? nullptr : cams.front();
}

glm::mat4 Camera::view() const {
    // The camera's right is the screen's right, its up the screen's up and its forward (+Z)
    // points into the screen, as the engine's transforms are left-handed.
    const Transform& t = transform();
    glm::vec3 eye = t.position(), r = glm::normalize(t.right()), u = glm::normalize(t.up()),
              f = glm::normalize(t.forward());
    glm::mat4 v(1);
    for (int i = 0; i < 3; ++i) {
        v[i][0] = r[i];
        v[i][1] = u[i];
        // Forward is negated because glm's projections look down -Z.
        v[i][2] = -f[i];
    }
    v[3][0] = -glm::dot(r, eye);
    v[3][1] = -glm::dot(u, eye);
    v[3][2] = glm::dot(f, eye);
    return v;
}

glm::mat4 Camera::projection(float aspect) const {
    if (orthographic) {
        float h = orthographicSize, w = h * aspect;
        return glm::ortho(-w, w, -h, h, nearClip, farClip);
    }
    return glm::perspective(glm::radians(fieldOfView), aspect, nearClip, farClip);
}

glm::mat4 Camera::viewProjection(glm::vec2 screen) const {
    float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    return projection(aspect) * view();
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 world, glm::vec2 screen) const {
    glm::vec4 clip = viewProjection(screen) * glm::vec4(world, 1);
    glm::vec3 ndc = glm::vec3(clip) / (clip.w != 0 ? clip.w : 1.0f);
    // Depth is measured from the camera itself, so it is negative for a point behind it.
    float depth = glm::dot(world - transform().position(), transform().forward());
    return {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y, depth};
}

Ray Camera::ScreenPointToRay(glm::vec2 pixel, glm::vec2 screen) const {
    glm::mat4 inv = glm::inverse(viewProjection(screen));
    glm::vec2 ndc = pixel / screen * 2.0f - 1.0f;
    glm::vec4 a = inv * glm::vec4(ndc, -1, 1), b = inv * glm::vec4(ndc, 1, 1);
    glm::vec3 pa = glm::vec3(a) / a.w, pb = glm::vec3(b) / b.w;
    return {pa, glm::normalize(pb - pa)};
}

// The ray starts at the near plane, so its own depth is taken off first. With z 10, start depth
// 0.3 and along 0.97, the distance is 9.7 / 0.97 = 10.
glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 p, glm::vec2 screen) const {
    Ray r = ScreenPointToRay({p.x, p.y}, screen);
    float along = glm::dot(r.direction, transform().forward());
    float dist =
        along != 0 ? (p.z - glm::dot(r.origin - transform().position(), transform().forward())) / along : 0;
    return r.origin + r.direction * dist;
}

void Camera::OnEnable() {
    ComponentRegistry<Camera>::Of(app()).Add(this);
}
void Camera::OnDisable() {
    ComponentRegistry<Camera>::Of(app()).Remove(this);
}
void Camera::OnDestroy() {
    ComponentRegistry<Camera>::Of(app()).Remove(this);
}

}  // namespace engine
