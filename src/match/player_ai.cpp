/*
 * Steers the Player on the same object. Start adds the agent and warps it to a team spawn point,
 * Sensing refreshes the enemies held by driver_ once a second, and FixedUpdate reads them to
 * choose destinations and targets. Shots go through the tank's own methods.
 */
#include "match/player_ai.h"

#include "engine/core/layers.h"
#include "engine/nav/nav_mesh_agent.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "session/player_extensions.h"

namespace game {

void PlayerAI::Start() {
    player = GetComponent<Player>();
    if (!player) return;
    agent = gameObject().AddComponent<engine::NavMeshAgent>();
    agent->speed = player->moveSpeed;
    driver_.range = range;
    net::NetworkView* view = player->GetView();
    int team = view ? PlayerExtensions::GetTeam(*view) : 0;
    GameManager* gm = GameManager::GetInstance();
    driver_.targetPoint = gm ? gm->GetSpawnPosition(team) : transform().position();
    agent->Warp(driver_.targetPoint);
    // Sensing runs only on the owner's copy, so other copies do not look for enemies to fire at.
    if (view && view->IsMine()) StartRoutine(Sensing());
}

engine::Routine PlayerAI::Sensing() {
    co_await engine::EndOfFrame();
    for (;;) {
        if (net::NetworkView* view = player ? player->GetView() : nullptr)
            driver_.Sense(*player, PlayerExtensions::GetTeam(*view), engine::Layers::PostProcessing,
                          driver_.range);
        co_await engine::WaitSeconds(1.0f);
    }
}

void PlayerAI::FixedUpdate() {
    if (!player || !agent || player->isDeath) return;
    glm::vec3 at = transform().position();
    float stop = agent->stoppingDistance;
    glm::vec2 off(at.x - driver_.targetPoint.x, at.z - driver_.targetPoint.z);
    // Distance is measured on the ground plane, ignoring height; the agent's own remaining
    // distance also counts as arrival.
    bool reached = glm::length(off) < stop || agent->remainingDistance() <= stop;
    Player* first = driver_.FirstEnemy();
    if (!first) {
        if (reached) {
            driver_.targetPoint = BotDriver::RandomPoint(app(), BotDriver::RandomSpawnPoint(app()), 1.0f);
            agent->SetDestination(driver_.targetPoint);
        }
        return;
    }
    if (reached) {
        // With the default range of 6, the new goal is picked around the enemy with a radius of
        // 12.
        driver_.targetPoint = BotDriver::RandomPoint(app(), first->transform().position(), 2 * driver_.range);
        agent->SetDestination(driver_.targetPoint);
    }
    if (Player* target = driver_.PickTarget(at)) BotDriver::AimAndFire(*player, *target);
}

}  // namespace game
