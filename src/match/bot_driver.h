#pragma once
// The driving scheme computer-driven tanks share: sensing enemy tanks within a radius on one
// layer, picking wander points on the navigation mesh, the line-cast target check, and aiming
// and firing through the tank's own shot.

#include <optional>
#include <vector>

#include "engine/core/app.h"

namespace game {

class Player;

class BotDriver {
  public:
    float range = 6;                                       // sensing radius; chasing uses twice this
    std::vector<engine::Ref<engine::GameObject>> inRange;  // enemies of the last sensing pass
    glm::vec3 targetPoint{0.0f};                           // the current destination

    // Fills inRange with the tanks on `layer` within `radius` of `self` whose team differs
    // from `team`, each once.
    void Sense(const Player& self, int team, int layer, float radius);
    // The first sensed enemy, or nullptr.
    Player* FirstEnemy() const;
    // The first sensed enemy for which a line cast from `from` to it hits any collider.
    Player* PickTarget(glm::vec3 from) const;
    // A navigation-mesh point near a random point of the disc of radius `r` around `center`,
    // on both horizontal axes; up to 10 draws, the world origin when all miss.
    static glm::vec3 RandomPoint(engine::App& app, glm::vec3 center, float r);
    // Turns `self`'s turret towards `target` (yaw only, whole degrees) and fires.
    static void AimAndFire(Player& self, const Player& target);
    // A uniformly chosen team's spawn point of the match (the origin without a match).
    static glm::vec3 RandomSpawnPoint(engine::App& app);
};

}  // namespace game
