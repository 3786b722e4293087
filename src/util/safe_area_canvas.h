#pragma once
// Keeps a full-screen UI panel inside the device's safe area: each edge of the panel moves in
// by the inset on its own side (notch, rounded corners, gesture bar). BringUp lowers the
// bottom inset that is applied. Once, when created.

#include "engine/core/component.h"

namespace game {

class SafeAreaCanvas : public engine::Behaviour<SafeAreaCanvas> {
  public:
    static inline float BringUp = 0;  // pixels of the bottom inset left unapplied

    void Start() override;
};

}  // namespace game
