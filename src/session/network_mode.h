#pragma once
// The stored network-mode choice; the bot spawner runs only in Offline.

#include "engine/core/app.h"

namespace game {

enum class NetworkMode : int { Online = 0, LAN = 1, Offline = 2 };

inline constexpr const char* KV_networkMode = "KV_networkMode";

// The mode stored in the preference store (Online when none is stored).
inline NetworkMode StoredNetworkMode(engine::App& app) {
    return static_cast<NetworkMode>(
        app.prefs().GetInt(KV_networkMode, static_cast<int>(NetworkMode::Online)));
}

}  // namespace game
