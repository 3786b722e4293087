// What the match registers with the engine at start-up: its meshes and its named layers.
#include <gtest/gtest.h>

#include "engine/core/layers.h"
#include "match/match_layers.h"
#include "match/match_meshes.h"
#include "support/mesh_checks.h"

namespace {

// The meshes are looked up by name, so they must be registered first. Only the names listed here
// are checked: a new match mesh needs an entry of its own.
TEST(MatchMeshes, EveryMeshIsFiniteTrianglesWithUnitNormals) {
    game::RegisterMatchMeshes();
    meshtest::ExpectWellFormedMeshes({"TankBody", "TankTurret", "TankBarrel", "Rocket", "Bullet", "LavaTile",
                                      "Flag", "PickupHeart", "PickupShield", "PickupAmmo"});
}

// Content refers to layers by name while code uses the constants, so both must lead to the same
// layer. Registration comes first, because it is what ties the names to the numbers.
TEST(MatchLayers, ContentFindsEachLayerByItsName) {
    game::MatchLayers::Register();
    using engine::Layers;
    EXPECT_EQ(Layers::NameToLayer("Player"), game::MatchLayers::Player);
    EXPECT_EQ(Layers::NameToLayer("Bullet"), game::MatchLayers::Bullet);
    EXPECT_EQ(Layers::NameToLayer("Pickup"), game::MatchLayers::Pickup);
    EXPECT_EQ(Layers::NameToLayer("Lava"), game::MatchLayers::Lava);
    EXPECT_EQ(Layers::NameToLayer("Default"), Layers::Default) << "the engine's own names stay";
}

}  // namespace
