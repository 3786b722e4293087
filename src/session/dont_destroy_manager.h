#pragma once
// Keeps its scene object alive across scene loads; a later copy destroys its own object.

#include "engine/core/app.h"

namespace game {

class DontDestroyManager : public engine::Behaviour<DontDestroyManager> {
  public:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace game
