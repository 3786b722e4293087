#pragma once
// A match started from the command line (--play): start-up as a player meets it (the stored
// sign-in or a guest, progress loaded), then the game-mode panel's rules for starting a match
// (the heart gate, the 10 s limit for joining). The run ends when the match connection ends, once
// a signed-in player's changes have reached the game API server.

#include <string>

#include "engine/core/app.h"
#include "net/room_callbacks.h"

namespace net {
class Client;
}

namespace app {

class QuickPlay : public engine::Behaviour<QuickPlay>, public net::RoomCallbacks {
  public:
    static constexpr float kJoinTimeout = 10;      // seconds from the start of a match to a joined room
    static constexpr float kAccountTimeout = 60;   // seconds for a stored sign-in's account to load
    static constexpr float kDeliveryTimeout = 15;  // seconds the end of a run waits for the server to confirm

    std::string region = "eu";
    int map = 0;
    int mode = 0;
    // The exit status of the run: 0 while all goes well.
    int exitCode = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnJoinedRoom() override;
    void OnDisconnected(net::DisconnectCause cause) override;

  private:
    engine::Routine Run();
    engine::Routine QuitWhenDelivered();
    void Fail(const std::string& message);
    net::Client* callbacksOn_ = nullptr;
    bool joined_ = false;
};

}  // namespace app
