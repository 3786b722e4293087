#pragma once
// Drives this client's own tank like a player would, with the bot driver's sensing and
// targeting: it wanders over the whole arena, chases and fires at the tanks it sees on the
// "Player" layer, asks for the respawn after each death and starts hunting again. Its input
// goes through the tank's stick calls and counts as the player's actions for the idle rule.
// One per App; it lives across scene loads and only ever steers the local tank.

#include "engine/core/app.h"
#include "match/bot_driver.h"

namespace game {

class Player;

class Autopilot : public engine::Behaviour<Autopilot> {
  public:
    float range = 12;         // sensing radius
    float wanderRadius = 14;  // around a spawn point: reaches most of an arena

    static Autopilot* Create(engine::App& app);
    const BotDriver& driver() const { return driver_; }

    void Start() override;
    void Update() override;

  private:
    engine::Routine Sensing();
    void Steer(Player& me);
    void NewDestination(glm::vec3 center, float radius);

    BotDriver driver_;
    std::vector<glm::vec3> path_;
    float nextPath_ = 0;
    float stuckSince_ = 0;
    glm::vec3 lastPos_{0.0f};
    bool hasTarget_ = false;
};

}  // namespace game
