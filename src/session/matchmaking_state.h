#pragma once
// The matchmaking manager's process-wide flags and events, kept per App so that code below the
// manager (the match HUD) can set them.

#include <string>

#include "engine/core/event.h"
#include "match/match_types.h"

namespace game {

// The title of the menu's message after a match's connection dropped.
inline constexpr const char* LOST_CONNECTION_TITLE = "Connection lost";

struct MatchmakingState {
    bool IsKickFromRoom = false;  // sent back to the menu for idling; the menu explains it once
    std::string LostConnection;   // why a match's connection dropped; the menu tells it once
    bool IsJoiningGame = false;   // true: the connection joins a match; false: it measures a region
    GameMode CurMode = GameMode::INFINITY_WAR;
    int MapId = 0;
    std::string PrivateRoom;         // the code of the private room to create or join; "" for random rooms
    bool CreatePrivateRoom = false;  // create the private room (true) or join it by its code
    engine::Event<> connectionFailedEvent;
    engine::Event<> OnJoinedRoomCompleted;
    engine::Event<const std::string&, int, int> OnPingRegionCompleted;  // region, ping ms, players
    engine::Event<const std::string&> privateRoomFailedEvent;           // code; no such room, or full

    // The state of the App running now.
    static MatchmakingState& Current();
};

}  // namespace game
