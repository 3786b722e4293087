#pragma once
// The floating token reward shown over a tank that scored a kill.

#include <cstdint>

#include "engine/core/app.h"

namespace game {

class ScoreFX : public engine::Behaviour<ScoreFX> {
  public:
    engine::Ref<engine::GameObject> text;  // the label in the scene (this object when unset)

    void RemapReferences(const engine::CloneMap& map) override { map.Remap(text); }
    // "+ 90" followed by the token icon of a guest or a signed-in player.
    void SetText(int32_t token);
};

}  // namespace game
