/*
 * Flies a pooled bullet from launch to strike. The pool's messages launch it and clean it up, and
 * each trigger contact then lets it pass, bounces it off a wall or ends it. A strike sends it back
 * to the pool on each client, but only the master client deals the damage. The bounces left also
 * tell a fresh shot from one that has just bounced.
 */
#include "match/bullet.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <vector>

#include "engine/core/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "match/game_manager.h"
#include "match/match_layers.h"
#include "match/player.h"
#include "match/pool_manager.h"
#include "match/tank_fx.h"
#include "session/net_access.h"
#include "session/player_extensions.h"

namespace game {

// Copies the settings only; owner, cached components and bounce state are left out, and Awake
// fills in the components and maxBounce.
Bullet::Bullet(const Bullet& o)
    : Behaviour(o),
      bulletType(o.bulletType),
      speed(o.speed),
      damage(o.damage),
      despawnDelay(o.despawnDelay),
      bounce(o.bounce),
      maxTargets(o.maxTargets),
      explosionRange(o.explosionRange),
      hitClip(o.hitClip),
      explosionClip(o.explosionClip),
      hitFX(o.hitFX),
      explosionFX(o.explosionFX),
      rocketModel(o.rocketModel),
      normalBulletRenderer(o.normalBulletRenderer),
      normalBulletFX(o.normalBulletFX) {}

void Bullet::RemapReferences(const engine::CloneMap& map) {
    map.Remap(rocketModel);
    map.Remap(normalBulletRenderer);
    map.Remap(normalBulletFX);
}

void Bullet::Awake() {
    myRigidbody = GetComponent<engine::Rigidbody>();
    sphereCol = GetComponent<engine::SphereCollider>();
    maxBounce = bounce;
}

void Bullet::OnMessage(std::string_view name, const std::any&) {
    if (name == "OnSpawn")
        OnSpawn();
    else if (name == "OnDespawn")
        OnDespawn();
}

// Id 5 shows the rocket; every other id shows the normal bullet with its effect.
void Bullet::SetBulletSkin(int32_t id) {
    bool rocket = id == 5;
    if (rocketModel) rocketModel->SetActive(rocket);
    if (normalBulletRenderer) normalBulletRenderer->SetActive(!rocket);
    if (normalBulletFX) normalBulletFX->SetActive(!rocket);
}

void Bullet::OnSpawn() {
    // OnTriggerEnter also calls this after a bounce. By then bounce is below maxBounce, and
    // lastBouncePos keeps the wall contact instead of being overwritten.
    if (bounce == maxBounce) lastBouncePos = transform().position();
    if (myRigidbody) myRigidbody->SetVelocity(speed * transform().forward());
    PoolManager::Despawn(&gameObject(), despawnDelay);
}

void Bullet::OnDespawn() {
    glm::vec3 p = transform().position();
    if (explosionFX) PoolManager::Spawn(explosionFX.get(), p, transform().rotation());
    fx::PlaySound(explosionClip, p);
    if (myRigidbody) {
        // The body is reused, so leftover motion would carry into the next shot.
        myRigidbody->SetVelocity(glm::vec3(0.0f));
        myRigidbody->SetAngularVelocity(glm::vec3(0.0f));
    }
    // Restored here so that the next OnSpawn sees a fresh shot.
    bounce = maxBounce;
}

bool Bullet::IsFriendlyFire(const Player* origin, const Player* target) const {
    // The shooter's own tank is spared even when the match allows friendly fire.
    if (!target || (owner && &target->gameObject() == owner.get())) return true;
    GameManager* gm = GameManager::GetInstance();
    if (gm && gm->friendlyFire) return false;
    // A shooter that left the room has no team any more: its bullet hurts everyone else.
    if (!origin) return false;
    const net::NetworkView* a = origin->GetView();
    const net::NetworkView* b = target->GetView();
    return a && b && PlayerExtensions::GetTeam(*a) == PlayerExtensions::GetTeam(*b);
}

void Bullet::OnTriggerEnter(engine::Collider* other) {
    // A bullet already back in the pool can still get contacts from the same physics step, and
    // would strike twice.
    if (!other || !gameObject().activeInHierarchy()) return;
    if (other->gameObject().layer() == engine::Layers::IgnoreRaycast) return;
    const Player* shooter = owner ? owner->GetComponent<Player>() : nullptr;
    Player* touched = other->gameObject().GetComponentInParent<Player>();
    glm::vec3 p = transform().position();
    if (touched) {
        // The bullet flies on through a teammate, with no effect and no despawn.
        if (IsFriendlyFire(shooter, touched)) return;
        if (hitFX) PoolManager::Spawn(hitFX.get(), p, glm::quat(1, 0, 0, 0));
        fx::PlaySound(hitClip, p);
    } else if (bounce > 0) {
        glm::vec3 fwd = transform().forward();
        float radius = sphereCol ? sphereCol->radius : 0.15f;
        // A trigger contact carries no surface normal, so the flight is cast again from half a
        // unit behind its last start to find the wall.
        auto hit = engine::Physics::SphereCast(lastBouncePos - fwd * 0.5f, radius, fwd,
                                               engine::Physics::kInfinity, 1u << engine::Layers::Default);
        if (hit) {
            if (glm::distance(p, lastBouncePos) < 0.05f) return;  // just left that wall
            lastBouncePos = hit->point;
            // Has to come before OnSpawn, which would otherwise take this for a fresh shot.
            bounce -= 1;
            // A heading of (0.6, 0, 0.8) into a wall with normal (0, 0, -1) leaves as (0.6, 0,
            // -0.8). Dropping y keeps the flight level.
            glm::vec3 out = glm::reflect(fwd, hit->normal);
            out.y = 0;
            if (glm::length(out) > 1e-4f)
                transform().SetRotation(glm::quatLookAtLH(glm::normalize(out), {0, 1, 0}));
            OnSpawn();
            fx::PlaySound(hitClip, p);
            return;
        }
    }
    // Back to the pool first: the end effect plays where the bullet struck.
    PoolManager::Despawn(&gameObject());
    net::Client* c = CurrentClient();
    if (c && c->IsMasterClient()) Damage(touched);
}

// The touched tank was already checked by OnTriggerEnter. It is null for a wall, where only the
// blast can hurt anyone, and only if maxTargets is above 1.
void Bullet::Damage(Player* touched) {
    std::vector<Player*> targets;
    if (touched) targets.push_back(touched);
    const Player* shooter = owner ? owner->GetComponent<Player>() : nullptr;
    if (maxTargets > 1) {
        for (engine::Collider* c : engine::Physics::OverlapSphere(transform().position(), explosionRange,
                                                                  1u << MatchLayers::Player)) {
            // The touched tank counts towards the limit: with maxTargets 3, at most two more are
            // added.
            if (static_cast<int>(targets.size()) >= maxTargets) break;
            Player* t = c->gameObject().GetComponentInParent<Player>();
            // A tank with several colliders turns up more than once but is damaged once.
            if (!t || std::find(targets.begin(), targets.end(), t) != targets.end()) continue;
            if (IsFriendlyFire(shooter, t)) continue;
            targets.push_back(t);
        }
    }
    for (Player* t : targets) t->TakeDamage(*this);
}

}  // namespace game
