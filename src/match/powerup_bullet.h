#pragma once
// A bullet pick-up: a full load of special ammunition of `bulletType`.

#include "match/collectible.h"
#include "match/match_types.h"

namespace game {

class PowerupBullet : public engine::Behaviour<PowerupBullet, Collectible> {
  public:
    PowerUpType Type = PowerUpType::POWER_BULLET;  // carried; the rules read bulletType
    BulletType bulletType = BulletType::RED_POWER;
    bool Apply(Player* p) override;
};

}  // namespace game
