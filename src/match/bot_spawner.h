#pragma once
// Fills an offline arena with bots: once the match scene starts with the stored network mode
// Offline, it creates `maxBots` bots from its templates, each in the least-filled team. In any
// other network mode it switches itself off.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace game {

class BotSpawner : public engine::Behaviour<BotSpawner> {
  public:
    int32_t maxBots = 5;
    std::vector<std::string> prefabs;  // bot template names

    int spawned() const { return spawned_; }

    void Start() override;

  private:
    engine::Routine CreateBots();
    int spawned_ = 0;
};

}  // namespace game
