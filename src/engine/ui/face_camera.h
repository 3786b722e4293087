#pragma once
// Turns its object to face the main camera after every frame (labels and bars over tanks).
#include "engine/core/component.h"

namespace engine {

class FaceCamera final : public Behaviour<FaceCamera> {
  public:
    void LateUpdate() override;
};

}  // namespace engine
