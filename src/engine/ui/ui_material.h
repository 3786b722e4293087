#pragma once
// A UI material: named float properties, and a tint blended between two colours by one of
// them (for a background whose look fades between two states).
#include <map>
#include <memory>
#include <string>

#include "engine/core/color.h"

namespace engine {

struct UiMaterial {
    std::map<std::string, float, std::less<>> floats;
    std::string blendKey;  // when set, the tint is colorA..colorB by floats[blendKey]
    Color colorA{1, 1, 1, 1}, colorB{1, 1, 1, 1};

    float GetFloat(std::string_view key, float fallback = 0) const {
        auto it = floats.find(key);
        return it == floats.end() ? fallback : it->second;
    }
    void SetFloat(std::string_view key, float v) { floats[std::string(key)] = v; }
    Color Tint() const;
};

using UiMaterialPtr = std::shared_ptr<UiMaterial>;

}  // namespace engine
