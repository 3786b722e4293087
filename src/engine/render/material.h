#pragma once
// What a surface looks like: colour, shading kind and named float properties. Renderers hold
// shared materials, so swapping one (a team colour) repaints every renderer that uses it.
#include <map>
#include <memory>
#include <string>

#include <glm/vec4.hpp>

namespace engine {

enum class Shading {
    Lit,    // hemisphere ambient plus one sun
    Unlit,  // colour as it is
    Lava,   // glowing, animated surface
    Transparent,
};

// A little procedural texture drawn over the colour, in world units.
enum class Pattern { None, Tiles, Bricks, Planks, Plates };

struct Material {
    std::string name;
    glm::vec4 color{1, 1, 1, 1};
    glm::vec4 emission{0, 0, 0, 0};
    Shading shading = Shading::Lit;
    Pattern pattern = Pattern::None;
    std::map<std::string, float, std::less<>> floats;  // named properties, e.g. "_Lerp_Fade_1"

    float GetFloat(std::string_view key, float fallback = 0) const {
        auto it = floats.find(key);
        return it == floats.end() ? fallback : it->second;
    }
    void SetFloat(std::string_view key, float value) { floats[std::string(key)] = value; }
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr MakeMaterial(std::string name, glm::vec4 color, Shading shading = Shading::Lit) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->color = color;
    m->shading = shading;
    return m;
}

}  // namespace engine
