#pragma once
// A local games-services client in place of the platform's: its sign-in answers from the
// settings ("games.available", "games.player_id", "games.user_name"). On a device without the
// service (the default on the desktop) the answer carries no player.

#include <functional>
#include <string>

namespace engine {
class App;
}

namespace platform {

struct GamesUser {
    std::string id, userName;
};

class GamesClient {
  public:
    explicit GamesClient(engine::App& app);
    // Requests an id token and a server auth code (without forcing a refresh).
    void Configure(bool requestIdToken, bool requestServerAuthCode, bool forceRefresh);
    // Answers on the same call: success flag and the local user (empty without the service).
    void Authenticate(bool mayPrompt, const std::function<void(bool, const GamesUser&)>& onAnswer);

  private:
    bool available_;
    GamesUser user_;
};

}  // namespace platform
