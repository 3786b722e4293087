#pragma once
// What the matchmaking tells the screens (which it knows nothing of): system messages of joins
// and leaves, the loading text, the room joined, a relay that refuses this version, and whether
// a screen keeps the match scene when the connection drops. One per App, kept for the run.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/event.h"

namespace game {

class SessionNotices {
  public:
    // The App's notices (created on first use).
    static SessionNotices& Of(engine::App& app) {
        if (auto* notices = app.Service<SessionNotices>()) return *notices;
        return *app.SetService(std::make_unique<SessionNotices>());
    }

    // A line for the system-message stack ("... joined the room").
    engine::Event<const std::string&> systemMessage;
    // The loading overlay's text while a room is joined.
    engine::Event<const std::string&> loadingText;
    // A match room was joined: the overlay goes.
    engine::Event<> joinedRoom;
    // The relay refused this version of the game: the update pop-up.
    engine::Event<> versionRefused;
    // Set by the screen that must stay when the connection drops (the end-of-match panel).
    std::function<bool()> keepSceneOnDisconnect;
};

}  // namespace game
