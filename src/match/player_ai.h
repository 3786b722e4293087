#pragma once
// A driver that turns an ordinary tank into a computer-driven one: it adds a navigation-mesh
// agent, senses enemy tanks on the "PostProcessing" layer (on the copy that is this client's
// own), wanders close to the spawn points, chases, aims and fires.

#include "engine/core/app.h"
#include "match/bot_driver.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class Player;

class PlayerAI : public engine::Behaviour<PlayerAI> {
  public:
    float range = 6;
    engine::NavMeshAgent* agent = nullptr;
    Player* player = nullptr;

    const BotDriver& driver() const { return driver_; }

    void Start() override;
    void FixedUpdate() override;

  private:
    engine::Routine Sensing();
    BotDriver driver_;
};

}  // namespace game
