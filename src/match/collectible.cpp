/*
 * Handles how a spawned object is used up, dropped and removed. Both trigger events lead to
 * TouchPowerup, where the master client tests the contact, applies the effect and sends the
 * removal through the spawner's view. The despawn message then plays the sound, clears the carrier
 * and sets the spawner's next spawn time.
 */
#include "match/collectible.h"

#include "engine/physics/collider.h"
#include "match/object_spawner.h"
#include "match/player.h"
#include "session/net_access.h"
#include "session/rpc_names.h"
#include "util/audio_manager.h"

namespace game {

bool Collectible::IsMaster() {
    net::Client* c = CurrentClient();
    return c && c->InRoom() && c->IsMasterClient();
}

Player* Collectible::TankOf(engine::Collider* other) {
    return other ? other->gameObject().GetComponentInParent<Player>() : nullptr;
}

// The base accepts any tank; an override that returns false leaves the object in place.
bool Collectible::Apply(Player* p) {
    return p != nullptr;
}

void Collectible::OnTriggerEnter(engine::Collider* other) {
    TouchPowerup(other);
}
// A tank refused on entering is asked again while it stays, so it can still take the object once
// its state allows it.
void Collectible::OnTriggerStay(engine::Collider* other) {
    TouchPowerup(other);
}

void Collectible::TouchPowerup(engine::Collider* other) {
    ObjectSpawner* s = spawner.get();
    // The spawner must still hold this very object; one already replaced or released ignores
    // contacts.
    if (!s || s->obj.get() != &gameObject() || !IsMaster()) return;
    Player* tank = TankOf(other);
    // Apply comes last because it takes effect when it succeeds, so a destroyed tank must be ruled
    // out before it.
    if (!tank || tank->isDeath || !Apply(tank)) return;
    if (net::NetworkView* view = s->GetView()) view->Rpc(rpc::Destroy, net::RpcTarget::All);
    if (net::Client* c = CurrentClient()) c->SendOutgoingCommands();
}

void Collectible::OnMessage(std::string_view name, const std::any&) {
    if (name != "OnDespawn") return;
    PlayAt(useClip, transform().position());
    carrierId = -1;
    if (ObjectSpawner* s = spawner.get()) {
        net::Client* c = CurrentClient();
        float now = c ? static_cast<float>(c->ServerTime()) : 0.0f;
        // At server time 100 with a respawnTime of 10, the next spawn is due at 110.
        s->nextSpawn = now + static_cast<float>(s->respawnTime);
    }
}

void Collectible::PlayAt(const engine::AudioClipPtr& clip, glm::vec3 position) {
    if (AudioManager* audio = AudioManager::GetInstance()) audio->Play3D(clip, position);
}

void Collectible::DropAll(engine::GameObject& tank) {
    if (!IsMaster()) return;
    glm::vec3 p = tank.transform().position();
    for (Collectible* c : tank.GetComponentsInChildren<Collectible>(true)) {
        // Only objects below the tank are dropped, not the tank's own object.
        if (&c->gameObject() == &tank) continue;
        if (ObjectSpawner* s = c->spawner.get())
            s->SendFresh(rpc::Drop, {net::Value(net::Vec3{p.x, p.y, p.z})});
    }
}

}  // namespace game
