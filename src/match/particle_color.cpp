#include "match/particle_color.h"

#include "engine/render/particle_system.h"

namespace game {

void ParticleColor::Awake() {
    if (particles.empty()) particles = gameObject().GetComponentsInChildren<engine::ParticleSystem>(true);
}

void ParticleColor::SetColor(engine::Color color) {
    // Systems bound after creation (content blocks) are found at the first tint.
    if (particles.empty()) Awake();
    for (auto* p : particles) p->startColor = {color.r, color.g, color.b, p->startColor.a};
}

}  // namespace game
