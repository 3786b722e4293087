#pragma once
// Which engine layers collide with which: 32 layers, symmetric, everything collides by default.
#include <array>

#include "engine/physics/physics_types.h"

namespace engine {

class CollisionMatrix {
  public:
    CollisionMatrix() { rows_.fill(kAllLayers); }

    bool Collides(int a, int b) const { return InRange(a, b) && (rows_[a] >> b & 1u) != 0; }
    // Sets the pair both ways; layers outside 0..31 are ignored.
    void Set(int a, int b, bool collide) {
        if (!InRange(a, b)) return;
        SetBit(a, b, collide);
        SetBit(b, a, collide);
    }
    // The layers that layer `a` collides with.
    LayerMask Row(int a) const { return a >= 0 && a < kLayerCount ? rows_[a] : 0u; }

  private:
    static bool InRange(int a, int b) { return a >= 0 && a < kLayerCount && b >= 0 && b < kLayerCount; }
    void SetBit(int a, int b, bool on) {
        if (on)
            rows_[a] |= 1u << b;
        else
            rows_[a] &= ~(1u << b);
    }
    std::array<LayerMask, kLayerCount> rows_{};
};

}  // namespace engine
