#pragma once
// What the game API client tells the rest of the game about the game session, for the screens
// and the sign-in to show and act on (the client knows neither). One per App, kept for the run.

#include <memory>
#include <string>

#include "engine/core/app.h"
#include "engine/core/event.h"

namespace game {

class ApiNotices {
  public:
    // The App's notices (created on first use).
    static ApiNotices& Of(engine::App& app) {
        if (auto* notices = app.Service<ApiNotices>()) return *notices;
        return *app.SetService(std::make_unique<ApiNotices>());
    }

    // The server could not be reached.
    engine::Event<> serverDown;
    // The game version is too old for the server: the update pop-up.
    engine::Event<> versionOutdated;
    // The server refused the game session with this message; the loading overlay stays while
    // the session ends.
    engine::Event<const std::string&> sessionRefused;
    // The refused session has ended: the overlay goes.
    engine::Event<> sessionEnded;
    // After a session error the sign-in signs out.
    engine::Event<> signOutRequested;
};

}  // namespace game
