#pragma once
// Reading a tank's template settings from content (shared by the tank kinds).

#include "engine/core/content.h"

namespace game {

class Player;

void ReadPlayerFields(Player& p, engine::ContentReader& r);

}  // namespace game
