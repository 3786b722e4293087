/*
 * Finds enemy tanks around a given tank, chooses one to shoot, fires at it and draws places to
 * drive to. Sense rebuilds inRange, and FirstEnemy and PickTarget read that list later, so both
 * check again for tanks that have died or gone since. Aiming and the random points do not use the
 * list.
 */
#include "match/bot_driver.h"

#include <algorithm>
#include <cmath>

#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/tank_fx.h"
#include "session/player_extensions.h"

namespace game {

void BotDriver::Sense(const Player& self, int team, int layer, float radius) {
    inRange.clear();
    glm::vec3 at = self.transform().position();
    for (engine::Collider* c : engine::Physics::OverlapSphere(at, radius, 1u << layer)) {
        Player* p = c->gameObject().GetComponent<Player>();
        if (!p || p == &self || p->isDeath) continue;
        net::NetworkView* view = p->GetView();
        // The team is read through the view, so a tank without one is skipped.
        if (!view || PlayerExtensions::GetTeam(*view) == team) continue;
        engine::GameObject* g = &p->gameObject();
        // The overlap yields colliders, so a tank object carrying several would otherwise be
        // listed repeatedly.
        if (std::none_of(inRange.begin(), inRange.end(), [g](const auto& r) { return r.get() == g; }))
            inRange.emplace_back(g);
    }
}

Player* BotDriver::FirstEnemy() const {
    for (const auto& r : inRange)
        if (engine::GameObject* g = r.get())
            if (auto* p = g->GetComponent<Player>(); p && !p->isDeath) return p;
    return nullptr;
}

Player* BotDriver::PickTarget(glm::vec3 from) const {
    for (const auto& r : inRange) {
        engine::GameObject* g = r.get();
        Player* p = g ? g->GetComponent<Player>() : nullptr;
        if (!p || p->isDeath || !g->activeInHierarchy()) continue;
        if (engine::Physics::Linecast(from, p->transform().position())) return p;
    }
    return nullptr;
}

glm::vec3 BotDriver::RandomPoint(engine::App& app, glm::vec3 center, float r) {
    glm::vec3 result(0.0f);
    engine::NavSystem* nav = engine::NavSystem::Of(app);
    if (!nav) return result;
    auto& rnd = app.random();
    for (int draw = 0; draw < 10; ++draw) {
        // Uniform over the unit disc: radius by the square root, angle uniform.
        float a = rnd.Range(0.0f, 6.2831853f);
        // A value of 0.25 gives d = 0.5: a quarter of the draws land within half the radius, which
        // holds a quarter of the area.
        float d = std::sqrt(rnd.Value());
        glm::vec3 candidate = center + glm::vec3(std::cos(a) * d * r, 0, std::sin(a) * d * r);
        if (auto hit = nav->SamplePosition({candidate.x, 0, candidate.z}, 2.0f)) return *hit;
    }
    // Ten misses give the origin, the same result as having no nav system.
    return result;
}

void BotDriver::AimAndFire(Player& self, const Player& target) {
    glm::vec3 to = target.transform().position() - self.transform().position();
    // A target straight above or below gives no yaw to aim along.
    if (to.x == 0 && to.z == 0) return;
    // Truncation keeps whole degrees, so 359.9 becomes 359.
    self.turretRotation = static_cast<int16_t>(std::trunc(fx::YawOf({to.x, 0, to.z})));
    if (self.turretRotation >= 360) self.turretRotation = 0;
    self.OnTurretRotation();
    self.Shoot({0, 0});
}

glm::vec3 BotDriver::RandomSpawnPoint(engine::App& app) {
    GameManager* gm = GameManager::GetInstance();
    if (!gm || gm->teams.empty()) return glm::vec3(0.0f);
    int team = app.random().Range(0, static_cast<int>(gm->teams.size()));
    const auto& spawn = gm->teams[static_cast<std::size_t>(team)].spawn;
    // A team with no spawn object also yields the origin.
    return spawn ? spawn->transform().position() : glm::vec3(0.0f);
}

}  // namespace game
