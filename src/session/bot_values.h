#pragma once
// The values an offline bot keeps in its own fields instead of a player property table.
// The bot component derives from this; the object-view accessors look for it.

#include <cstdint>
#include <string>

namespace game {

class BotValues {
  public:
    virtual ~BotValues() = default;
    std::string myName;
    int32_t teamIndex = 0;
    int32_t health = 0;
    int32_t shield = 0;
    int32_t ammo = 0;
    int32_t healType = 0;
    int32_t currentBullet = 0;
};

}  // namespace game
