/*
 * Replays an object's particle systems on each "OnSpawn" message, then passes the object to
 * PoolManager::Despawn with the delay that Collect settled.
 */
#include "match/pool_particle.h"

#include <algorithm>

#include "engine/render/particle_system.h"
#include "util/pool_manager.h"

namespace game {

void PoolParticle::Collect() {
    pSystems = gameObject().GetComponentsInChildren<engine::ParticleSystem>(true);
    // A positive delay from content wins; otherwise durations of 1.5 and 2 give 2.
    if (delay <= 0)
        for (auto* p : pSystems) delay = std::max(delay, p->duration);
}

void PoolParticle::Awake() {
    Collect();
}

void PoolParticle::RemapReferences(const engine::CloneMap&) {
    // Emptying the list makes the next OnSpawn collect again.
    pSystems.clear();
}

void PoolParticle::OnMessage(std::string_view name, const std::any&) {
    if (name != "OnSpawn") return;
    // Systems bound after creation (content blocks) are picked up at the first hand-out.
    if (pSystems.empty()) Collect();
    for (auto* p : pSystems) {
        p->Stop(false, true);
        p->randomSeed = app().random().NextU32();
        p->Play(false);
    }
    PoolManager::Despawn(&gameObject(), delay);
}

}  // namespace game
