#pragma once
// Small display helpers shared by tanks and bullets: particle effects, world bars and labels
// behind referenced objects, and one-shot sounds. Each does nothing when its target is missing
// (headless clients have no bars, labels or sound).

#include <string>

#include "engine/core/app.h"

namespace game::fx {

void Play(engine::GameObject* effect);
void Stop(engine::GameObject* effect, bool clear = false);
void SetBar(engine::GameObject* bar, float value);
void SetText(engine::GameObject* label, const std::string& text);
std::string LabelText(engine::GameObject* label);
// A stock clip at a position of the arena, at the player's sound volume; `pitch` is the
// random variation around 1 (0: fixed pitch).
void PlaySound(const std::string& clip, const glm::vec3& position, float pitch = 0);
// A yaw about the vertical axis, in degrees.
glm::quat Yaw(float degrees);
// Yaw in degrees (0..360) of a horizontal direction (x right, z forward).
float YawOf(glm::vec3 direction);

}  // namespace game::fx
