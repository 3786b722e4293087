#pragma once
// Base of everything a spawner puts into the arena: power-ups used on contact and flags carried
// by a tank. The master client decides every contact; the spawner's remote calls carry it out.

#include <cstdint>
#include <string>

#include "engine/audio/audio_clip.h"
#include "engine/core/app.h"

namespace game {

class ObjectSpawner;
class Player;

class Collectible : public engine::Behaviour<Collectible> {
  public:
    engine::AudioClipPtr useClip;  // played where the object is taken away
    engine::Ref<ObjectSpawner> spawner;
    int32_t carrierId = -1;  // view id of the carrying tank, -1 when nobody carries it

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider* other) override;
    // Whether the tank may take this object; applies its effect through the tank's view if so.
    virtual bool Apply(Player* p);
    virtual void OnPickup() {}
    virtual void OnDrop() {}
    virtual void OnReturn() {}
    void OnMessage(std::string_view name, const std::any& arg) override;

    // The tank's destruction: every collectible it carries falls where the tank is, announced
    // by "Drop" on its spawner's view (master client only).
    static void DropAll(engine::GameObject& tank);
    // A match sound at a point of the arena, without pitch variation.
    static void PlayAt(const engine::AudioClipPtr& clip, glm::vec3 position);

  protected:
    // Master client: a tank touches a power-up; a taken one leaves on every client at once.
    void TouchPowerup(engine::Collider* other);
    // The tank a collider belongs to, or nullptr.
    static Player* TankOf(engine::Collider* other);
    static bool IsMaster();
};

}  // namespace game
