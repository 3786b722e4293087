#pragma once
// A shield pick-up: sets the tank's shield to `amount` (it does not add).

#include "match/collectible.h"

namespace game {

class PowerupShield : public engine::Behaviour<PowerupShield, Collectible> {
  public:
    int32_t amount = 3;
    bool Apply(Player* p) override;
};

}  // namespace game
