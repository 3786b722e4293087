/*
 * Draws the amount a wheel segment pays and writes its label. Changing a segment's kind, range or
 * factor leaves the old amount and label standing until the next refresh.
 */
#include "wheel/wheel_item.h"

#include "engine/core/random.h"
#include "engine/ui/label.h"

namespace game {

void WheelItem::Refresh(engine::Random& random, bool isGuest) {
    // The + 1 lets the top of the range be drawn: {1, 3} with factor 10 gives 10, 20 or 30.
    rewardAmount = factor * random.Range(randomAmount.x, randomAmount.y + 1);
    if (text) text->SetText("x" + std::to_string(ShownAmount(rewardType, rewardAmount, isGuest)));
}

void WheelItem::ForceSet(RewardType type, glm::ivec2 range, int newFactor) {
    rewardType = type;
    randomAmount = range;
    factor = newFactor;
}

int WheelItem::ShownAmount(RewardType type, int amount, bool isGuest) {
    return type == RewardType::HEART && isGuest ? 100 * amount : amount;
}

}  // namespace game
