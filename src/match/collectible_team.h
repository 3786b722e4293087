#pragma once
// A team flag: carried by an enemy tank until that tank is destroyed or scores with it in a
// capture zone; a tank of its own team brings it home when it lies dropped.

#include "engine/render/material.h"
#include "match/collectible.h"

namespace game {

class CollectibleTeam : public engine::Behaviour<CollectibleTeam, Collectible> {
  public:
    int32_t teamIndex = -1;
    engine::MaterialPtr baseMaterial;                // the cloth's colour for no team
    engine::Ref<engine::GameObject> targetRenderer;  // the object whose renderer shows the team

    void OnTriggerEnter(engine::Collider* other) override;
    void OnTriggerStay(engine::Collider*) override {}
    void OnDrop() override { Colorize(teamIndex); }
    void OnReturn() override { Colorize(teamIndex); }
    void RemapReferences(const engine::CloneMap& map) override { map.Remap(targetRenderer); }

    // Paints the cloth in a team's material, or in baseMaterial for a negative index.
    void Colorize(int team);
};

}  // namespace game
