#pragma once
// The match's shared enumerations (stored as 32-bit integers) and the team record.

#include <cstdint>
#include <string>

#include "engine/core/color.h"
#include "engine/core/ref.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"

namespace game {

enum class GameMode : int32_t { INFINITY_WAR = 0, TDM = 1, CTF = 2 };
enum class DeathModeType : int32_t { TIME_END = 0, COUNT_KILL = 1 };
enum class ScoreType : int32_t { Kill = 0, Capture = 1 };
enum class PowerUpType : int32_t { SHIELD = 0, BOUNCE_BULLET = 1, POWER_BULLET = 2 };
enum class BulletType : int32_t { NORMAL = 0, RED_POWER = 1, GREEN_BOUNCE = 2 };

const char* PowerUpTypeName(PowerUpType type);

// One colour and spawn slot of a match; its index in GameManager::teams is the "team" property.
struct Team {
    std::string name;
    engine::MaterialPtr material;  // paints every renderer of a tank of this team
    engine::Color teamColor;
    engine::Ref<engine::GameObject> spawn;  // a box collider on it gives the spawn area
};

inline const char* PowerUpTypeName(PowerUpType type) {
    switch (type) {
        case PowerUpType::SHIELD:
            return "SHIELD";
        case PowerUpType::BOUNCE_BULLET:
            return "BOUNCE_BULLET";
        case PowerUpType::POWER_BULLET:
            return "POWER_BULLET";
    }
    return "UNKNOWN";
}

}  // namespace game
