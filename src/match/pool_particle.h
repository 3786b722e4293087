#pragma once
// On pooled particle effects: replays the effect with a fresh seed on every hand-out and gives
// the object back to its pool once the effect has played.

#include <vector>

#include "engine/core/app.h"

namespace engine {
class ParticleSystem;
}

namespace game {

class PoolParticle : public engine::Behaviour<PoolParticle> {
  public:
    float delay = 0;  // seconds before the return; 0 or less: the longest particle duration
    std::vector<engine::ParticleSystem*> pSystems;

    void Awake() override;
    void OnMessage(std::string_view name, const std::any& arg) override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    void Collect();
};

}  // namespace game
