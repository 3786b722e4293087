#pragma once
// The reward kinds of the wheel, the shop's power-ups and the reward dialogs.

namespace game {

enum class RewardType : int { NONE = 0, HEART = 1, GREEN_AMMO = 2, RED_AMMO = 3, SHIELD = 4 };

}  // namespace game
