#pragma once
// A team's capture zone: an enemy flag brought here scores a capture for the zone's team,
// provided the team's own flag is at home.

#include "engine/audio/audio_clip.h"
#include "engine/core/app.h"

namespace game {

class ObjectSpawner;

class CollectibleZone : public engine::Behaviour<CollectibleZone> {
  public:
    int32_t teamIndex = 0;                     // owner team
    engine::Ref<ObjectSpawner> requireObject;  // spawner of the owner team's own flag, or none
    engine::AudioClipPtr scoreClip;

    void OnTriggerEnter(engine::Collider* other) override;
};

}  // namespace game
