#pragma once
// A computer-driven tank of an offline match: a tank that keeps its replicated values in its
// own fields and drives itself over the navigation mesh. After each destruction it comes back
// at its team's spawn area once the match's respawn time has passed.

#include "match/bot_driver.h"
#include "match/player.h"
#include "session/bot_values.h"

namespace engine {
class NavMeshAgent;
}

namespace game {

class PlayerBot : public engine::Behaviour<PlayerBot, Player>, public BotValues {
  public:
    PlayerBot() = default;
    PlayerBot(const PlayerBot& o) : Behaviour(o), BotValues(o), range(o.range) {}

    float range = 6;
    engine::NavMeshAgent* agent = nullptr;
    float nextShot = 0;  // not used by the rules
    bool isDead = false;

    const BotDriver& driver() const { return driver_; }
    glm::vec3 targetPoint() const { return driver_.targetPoint; }
    bool drivingOff() const { return drivingOff_; }

    void Start() override;
    void FixedUpdate() override;
    void OnPlayerPropertiesUpdate(const net::NetPlayer&, const net::Table&) override {}
    void RpcDeath(int16_t senderId) override;
    void RpcRespawn(int16_t killerViewId) override;

  private:
    engine::Routine Sensing();
    engine::Routine RespawnLater();
    void SetParts(bool on);
    void Halt();
    void NewDestination(glm::vec3 center, float radius);

    BotDriver driver_;
    bool drivingOff_ = false;
    engine::RoutineHandle sensing_;
};

}  // namespace game
