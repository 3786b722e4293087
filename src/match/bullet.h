#pragma once
// A shot in flight. Every client flies its own copy of every shot; all copies show hits,
// ricochets and the end effect, and only the master client's copy applies damage.

#include <cstdint>
#include <string>

#include "engine/core/app.h"
#include "match/match_types.h"

namespace engine {
class Rigidbody;
class SphereCollider;
class Collider;
}  // namespace engine

namespace game {

class Player;

class Bullet : public engine::Behaviour<Bullet> {
  public:
    Bullet() = default;
    Bullet(const Bullet& o);

    BulletType bulletType = BulletType::NORMAL;
    float speed = 10;
    int32_t damage = 3;
    float despawnDelay = 1;
    int32_t bounce = 0;
    int32_t maxTargets = 1;
    float explosionRange = 1;
    std::string hitClip, explosionClip;
    engine::Ref<engine::GameObject> hitFX, explosionFX;  // templates
    engine::Ref<engine::GameObject> rocketModel, normalBulletRenderer, normalBulletFX;
    engine::Rigidbody* myRigidbody = nullptr;
    engine::SphereCollider* sphereCol = nullptr;
    int32_t maxBounce = 0;
    glm::vec3 lastBouncePos{0.0f};
    engine::Ref<engine::GameObject> owner;  // the tank that fired, set at every shot

    void Awake() override;
    void RemapReferences(const engine::CloneMap& map) override;
    void OnMessage(std::string_view name, const std::any& arg) override;
    void OnTriggerEnter(engine::Collider* other) override;

    void SetBulletSkin(int32_t id);
    void OnSpawn();
    void OnDespawn();
    // True when a hit of `origin`'s bullet on `target` must not count.
    bool IsFriendlyFire(const Player* origin, const Player* target) const;

  private:
    void Damage(Player* touched);
};

}  // namespace game
