#pragma once
// Plain value types of the physics world: body handles, shapes, hits, bounds, trigger events.
#include <cstdint>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// How a body moves: never (static), by the game (kinematic) or by the solver (dynamic).
enum class BodyType : std::uint8_t { Static, Kinematic, Dynamic };

// Whether a query reports trigger colliders.
enum class QueryTriggers : std::uint8_t { Ignore, Collide };

// Opaque handle of one body; a removed body's handle never becomes valid again.
struct BodyId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool valid() const { return generation != 0; }
    friend bool operator==(BodyId, BodyId) = default;
};

struct ShapeDesc {
    enum class Kind : std::uint8_t { Box, Sphere };
    Kind kind = Kind::Box;
    glm::vec3 halfExtents{0.5f};  // box, world units (scale applied)
    float radius = 0.5f;          // sphere, world units (scale applied)
    static ShapeDesc Box(glm::vec3 halfExtents) { return {Kind::Box, halfExtents, 0.5f}; }
    static ShapeDesc Sphere(float radius) { return {Kind::Sphere, glm::vec3{0.5f}, radius}; }
};

struct BodyDesc {
    ShapeDesc shape;
    BodyType type = BodyType::Static;
    bool isTrigger = false;
    int layer = 0;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float mass = 1.0f;  // dynamic bodies only
    bool useGravity = true;
    bool freezeRotation = false;
    void* user = nullptr;  // handed back by queries and trigger events
};

// Axis-aligned box in world space.
struct Bounds {
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 center() const { return (min + max) * 0.5f; }
    glm::vec3 size() const { return max - min; }
    glm::vec3 extents() const { return (max - min) * 0.5f; }
    // Boundaries count as inside.
    bool Contains(glm::vec3 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
};

struct RaycastHit {
    BodyId body;
    void* user = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

struct TriggerEvent {
    enum class Kind : std::uint8_t { Enter, Stay, Exit };
    Kind kind = Kind::Enter;
    BodyId a;  // both bodies are told; at least one of them is a trigger
    BodyId b;
};

// Layer masks: bit n stands for engine layer n.
using LayerMask = std::uint32_t;
inline constexpr LayerMask kAllLayers = 0xFFFFFFFFu;
// Every layer but "Ignore Raycast" (2): what queries look at when no mask is given.
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << 2);
inline constexpr int kLayerCount = 32;

}  // namespace engine
