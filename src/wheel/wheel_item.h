#pragma once
// One segment of the fortune wheel: its reward kind, weight in the draw, the range and factor
// of its amount, the amount drawn for now, and the icon, label and effects that show it.

#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "wheel/reward_type.h"

namespace engine {
class Animator;
class Image;
class Label;
class Random;
}  // namespace engine

namespace game {

class WheelItem {
  public:
    int index = 0;
    RewardType rewardType = RewardType::HEART;
    int percent = 0;
    glm::ivec2 randomAmount{1, 1};  // inclusive range of the base amount
    int factor = 1;
    int rewardAmount = 0;
    engine::Image* image = nullptr;
    engine::Label* text = nullptr;
    engine::Animator* appearFX = nullptr;        // triggers "Appear" and "Hide"
    std::vector<engine::Animator*> GiftEffects;  // the first plays when the segment wins

    // Draws a new amount (factor x a whole number of the range) and writes "x<amount>", or
    // "x<100 x amount>" on a heart segment of a guest.
    void Refresh(engine::Random& random, bool isGuest);
    void ForceSet(RewardType type, glm::ivec2 range, int newFactor);
    // The label of an amount: the guest's hearts are shown as 100 tokens each.
    static int ShownAmount(RewardType type, int amount, bool isGuest);
};

}  // namespace game
