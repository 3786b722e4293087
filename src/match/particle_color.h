#pragma once
// On effect templates that take a team tint: recolours the start colour of their particles.

#include <vector>

#include "engine/core/app.h"
#include "engine/core/color.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class ParticleColor : public engine::Behaviour<ParticleColor> {
  public:
    std::vector<engine::ParticleSystem*> particles;

    // Red, green and blue of `color`; each system keeps its own start alpha.
    void SetColor(engine::Color color);

    void Awake() override;
    void RemapReferences(const engine::CloneMap& map) override { particles.clear(); }
};

}  // namespace game
