/*
 * Runs a bot tank without network properties: a routine refreshes the driver's list of enemies
 * once a second, and the fixed step picks destinations and fires from that list. Health and shield
 * are plain fields, so their changes are noticed by comparing them with the display copies. A
 * death enters through RpcDeath, which raises the event and hands the killer's view id to
 * RpcRespawn; that switches the tank off and starts the timed routine that brings it back. Between
 * those two, isDead holds back sensing, driving and a second death.
 */
#include "match/player_bot.h"

#include <fmt/format.h>

#include "engine/core/layers.h"
#include "engine/nav/nav_mesh_agent.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "match/game_manager.h"
#include "match/match_events.h"
#include "match/match_layers.h"
#include "match/tank_fx.h"
#include "net/engine/net_system.h"
#include "persistence/constants.h"

namespace game {

void PlayerBot::Start() {
    GameManager* gm = GameManager::GetInstance();
    rb = GetComponent<engine::Rigidbody>();
    collider = GetComponent<engine::BoxCollider>();
    agent = GetComponent<engine::NavMeshAgent>();
    if (agent) agent->speed = moveSpeed;
    driver_.range = range;
    driver_.targetPoint = gm ? gm->GetSpawnPosition(teamIndex) : transform().position();
    if (agent)
        agent->Warp(driver_.targetPoint);
    else
        transform().SetPosition(driver_.targetPoint);
    // A team index outside the list, or a team without a material, leaves the renderers as the
    // template set them.
    if (gm && teamIndex >= 0 && teamIndex < static_cast<int>(gm->teams.size()))
        if (const auto& material = gm->teams[static_cast<std::size_t>(teamIndex)].material)
            for (auto& r : renderers)
                if (r)
                    for (auto* m : r->GetComponentsInChildren<engine::MeshRenderer>(true))
                        m->SetMaterial(material);
    myName = fmt::format("Bot{:04d}", app().random().Range(1, 9999));
    fx::SetText(label.get(), myName);
    // Pushed by hand, since this class overrides the property callback with an empty body.
    OnHealthChange(health, healType);
    OnShieldChange(shield);
    sensing_ = StartRoutine(Sensing());
    EmitTankSpawned(*this);
}

engine::Routine PlayerBot::Sensing() {
    co_await engine::EndOfFrame();
    for (;;) {
        // The loop keeps ticking while the tank is dead, so a respawn need not start it again.
        if (!isDead) driver_.Sense(*this, teamIndex, MatchLayers::Player, driver_.range);
        co_await engine::WaitSeconds(1.0f);
    }
}

// Keeps the driver's point and the agent's goal the same; FixedUpdate measures arrival against
// both.
void PlayerBot::NewDestination(glm::vec3 center, float radius) {
    driver_.targetPoint = BotDriver::RandomPoint(app(), center, radius);
    if (agent) agent->SetDestination(driver_.targetPoint);
}

void PlayerBot::FixedUpdate() {
    if (drivingOff_) return;
    GameManager* gm = GameManager::GetInstance();
    // Stopping all routines also ends a pending RespawnLater, so a bot that is dead when the match
    // ends stays dead.
    if (gm && gm->IsGameOver()) {
        Halt();
        StopAllRoutines();
        drivingOff_ = true;
        return;
    }
    if (isDead) return;
    // A non-zero healType forces the call even when the health equals the display copy.
    if (health != _curHeart || healType != 0) OnHealthChange(health, healType);
    if (shield != _curShield) OnShieldChange(shield);
    glm::vec3 at = transform().position();
    float stop = agent ? agent->stoppingDistance : 1.0f;
    // Height is left out: with a stopping distance of 1, offsets of 0.6 and 0.7 give about 0.92,
    // which counts as arrived.
    glm::vec2 off(at.x - driver_.targetPoint.x, at.z - driver_.targetPoint.z);
    // Arrived: closer than the stopping distance, or the agent holds at its goal.
    bool reached = glm::length(off) < stop || (agent && agent->remainingDistance() <= stop);
    Player* first = driver_.FirstEnemy();
    if (!first) {
        if (reached) NewDestination(BotDriver::RandomSpawnPoint(app()), driver_.range);
        return;
    }
    // The chase point is renewed only on arrival, so the current leg is finished first. With a
    // range of 6 it is drawn with a radius of 12 around the enemy.
    if (reached) NewDestination(first->transform().position(), 2 * driver_.range);
    if (Player* target = driver_.PickTarget(at)) BotDriver::AimAndFire(*this, *target);
}

// The guard comes before the event, so a repeated call raises no second death; the flag itself is
// set in RpcRespawn.
void PlayerBot::RpcDeath(int16_t senderId) {
    if (isDead) return;
    EmitDeath(*this, senderId);
    RpcRespawn(senderId);
}

void PlayerBot::Halt() {
    if (!agent) return;
    agent->Warp(transform().position());  // no gliding on: the agent's speed drops to 0 at once
    agent->Stop();
}

// Only the children are switched; the tank object stays active, unlike in Player::RpcDeath.
void PlayerBot::SetParts(bool on) {
    if (rb) rb->isKinematic = on;
    if (collider) collider->SetEnabled(on);
    for (engine::Transform* child : transform().children()) child->gameObject().SetActive(on);
}

// Here the argument is the killer's view id, not a spawn slot as in the base class, and the call
// begins the death rather than ending it.
void PlayerBot::RpcRespawn(int16_t killerViewId) {
    if (isDead) return;
    isDead = true;
    isDeath = true;
    // Sensing pauses while dead, so old entries would otherwise still be there after the respawn.
    driver_.inRange.clear();
    Halt();
    killedBy = nullptr;
    net::NetSystem* ns = net::NetSystem::Of(app());
    if (killerViewId > 0 && ns)
        if (net::NetworkView* killer = ns->Find(killerViewId)) killedBy = &killer->gameObject();
    GameManager* gm = GameManager::GetInstance();
    Player* local = gm ? gm->localPlayer.get() : nullptr;
    if (local && killedBy && killedBy.get() == &local->gameObject()) local->KillerHandle();
    PlayDeathEffects();
    SetParts(false);
    StartRoutine(RespawnLater());
}

engine::Routine PlayerBot::RespawnLater() {
    GameManager* gm = GameManager::GetInstance();
    co_await engine::WaitSeconds(static_cast<float>(gm ? gm->respawnTime : 5));
    SetParts(true);
    // Fetched again because the manager may have changed during the wait.
    gm = GameManager::GetInstance();
    // The target is the tank's own new place, so the next fixed step counts it as reached and
    // chooses a fresh destination.
    driver_.targetPoint = gm ? gm->GetSpawnPosition(teamIndex) : transform().position();
    transform().SetPosition(driver_.targetPoint);
    if (agent) {
        agent->Warp(driver_.targetPoint);
        agent->Resume();
    }
    // Back whole: a bot that kept the health of its destruction would fall to its first hit.
    health = Constants::MAX_HEALTH;
    healType = 0;
    shield = 1;
    currentBullet = 0;
    ammo = 0;
    isDead = false;
    isDeath = false;
    EmitRespawn(*this);
}

}  // namespace game
