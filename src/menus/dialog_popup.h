#pragma once
// The pop-in of a dialog's frame: from zero to its resting scale in 0.25 s with an ease-out-back.

#include <glm/vec3.hpp>

namespace engine {
class Transform;
}

namespace game {

// Pops `frame` in to `restScale`.
void PopIn(engine::Transform& frame, glm::vec3 restScale);

}  // namespace game
