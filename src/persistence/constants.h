#pragma once
// Game-wide constants of the match: health, power-up limits, camera ranges, ping limits, tax.

namespace game {

struct Constants {
    static constexpr int MAX_HEALTH = 10;
    static constexpr int MAX_POWERUP_BULLET = 5;
    static constexpr int MAX_POWERUP_SHIELD = 3;
    static constexpr float INTERVAL_UPDATE_PING = 5.0f;
    static constexpr int MAX_HIGH_PING_FOR_MASTER_CLIENT = 60;
    static constexpr int MAX_HIGH_PING = 100;
    static constexpr int MAX_LOW_PING = 170;
    static constexpr float MIN_CAMERA_HEIGHT = 3;
    static constexpr float MAX_CAMERA_HEIGHT = 17;
    static constexpr float MIN_CAMERA_DISTANCE = 7;
    static constexpr float MAX_CAMERA_DISTANCE = 13;
    static constexpr float TIME_DEATH_MATCH = 600.0f;
    static constexpr int EVENT_GET_KILL = 0;
    static constexpr float PERCENT_TAX_PER_GAME_DEFAULT = 0.1f;
    // Share withheld from a kill's reward; the server's game configuration replaces it.
    static inline float PERCENT_TAX_PER_GAME = PERCENT_TAX_PER_GAME_DEFAULT;

    // Tokens a kill pays after tax: 100 - trunc(100 x tax).
    static int KillReward() { return 100 - static_cast<int>(100 * PERCENT_TAX_PER_GAME); }
};

}  // namespace game
