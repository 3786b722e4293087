#pragma once
// Tweens of a material's named float or colour; the tween's target is the material.
#include <string>

#include "engine/render/material.h"
#include "engine/tween/tweens.h"

namespace engine {

TweenHandle DoFloat(App& app, const MaterialPtr& material, const std::string& key, float to, float duration);
TweenHandle DoColor(App& app, const MaterialPtr& material, glm::vec4 to, float duration);

}  // namespace engine
