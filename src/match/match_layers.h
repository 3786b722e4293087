#pragma once
// The match's object layers: tanks, their bullets, pick-ups and lava. Register names them in the
// engine's layer table, so content and the physics queries find them by name.

namespace game {

struct MatchLayers {
    static constexpr int Player = 8;
    static constexpr int Bullet = 10;
    static constexpr int Pickup = 11;
    static constexpr int Lava = 12;
    // Names the layers; safe to call more than once.
    static void Register();
};

}  // namespace game
