#pragma once
// A lava volume of an arena: on the master client, a tank that enters its trigger falls in.

#include "engine/core/app.h"

namespace game {

class LavaController : public engine::Behaviour<LavaController> {
  public:
    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
