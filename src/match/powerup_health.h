#pragma once
// A health pick-up: heals a damaged tank by `amount`, up to full health.

#include "match/collectible.h"

namespace game {

class PowerupHealth : public engine::Behaviour<PowerupHealth, Collectible> {
  public:
    int32_t amount = 5;
    bool Apply(Player* p) override;
};

}  // namespace game
