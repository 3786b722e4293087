/*
 * Answers sign-ins from settings read once at construction, so later changes to them do not reach
 * an existing client; the callback runs before Authenticate returns.
 */
#include "platform/games_client.h"

#include "engine/core/app.h"

namespace platform {

GamesClient::GamesClient(engine::App& app)
    : available_(app.settings().GetBool("games.available", false)),
      user_{app.settings().GetString("games.player_id", "local-player"),
            app.settings().GetString("games.user_name", "Player")} {}

void GamesClient::Configure(bool, bool, bool) {}

void GamesClient::Authenticate(bool, const std::function<void(bool, const GamesUser&)>& onAnswer) {
    if (available_)
        onAnswer(true, user_);
    else
        onAnswer(false, GamesUser{});
}

}  // namespace platform
