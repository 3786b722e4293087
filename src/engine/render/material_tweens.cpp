/*
 * Starts tweens that read and write a material through a raw pointer, with a weak reference to
 * tell whether it still exists, so a running tween does not keep it alive.
 */
#include "engine/render/material_tweens.h"

namespace engine {

TweenHandle DoFloat(App& app, const MaterialPtr& material, const std::string& key, float to, float duration) {
    Material* m = material.get();
    return DoFloat(
        app, std::weak_ptr<void>(material), m, [m, key] { return m->GetFloat(key); },
        [m, key](float v) { m->SetFloat(key, v); }, to, duration);
}

TweenHandle DoColor(App& app, const MaterialPtr& material, glm::vec4 to, float duration) {
    Material* m = material.get();
    auto h = Tweens::Of(app).Vec4(
        nullptr, m, [m] { return m->color; }, [m](glm::vec4 v) { m->color = v; }, to, duration);
    // Vec4 was given no owner, so the weak reference is attached afterwards.
    if (auto t = h.get()) {
        t->alive = std::weak_ptr<void>(material);
        t->watchesTarget = true;
    }
    return h;
}

}  // namespace engine
