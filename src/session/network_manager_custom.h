#pragma once
// The one object that talks to the multiplayer service outside a running match: it connects to
// a region, measures a region's ping and players, joins a random room that fits the chosen mode,
// map and account kind or creates one, loads the arena, gives every entering player a team and
// fresh properties, tells each entering client to create its tank, cleans up after leavers and
// returns to the main menu when the connection drops. One per App, kept across scene loads.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/event.h"
#include "match/match_types.h"
#include "net/client.h"
#include "session/game_mode_settings.h"
#include "session/matchmaking_state.h"

namespace net {
class NetworkView;
}

namespace game {

class Player;

class NetworkManagerCustom : public engine::Behaviour<NetworkManagerCustom>, public net::RoomCallbacks {
  public:
    // IsKickFromRoom, IsJoiningGame, CurMode, MapId and the three events, kept per App.
    using Shared = MatchmakingState;
    static Shared& Statics() { return MatchmakingState::Current(); }
    static NetworkManagerCustom* Instance();

    static constexpr const char* KV_serverAddress = "KV_serverAddress";

    int offlineSceneIndex = 1;
    int onlineSceneIndex = 1;
    std::vector<std::string> tankTemplates = {"Tank0", "Tank1", "Tank2", "Tank3", "Tank4", "Tank5"};
    std::vector<std::uint8_t> _appId;  // the service's application id, scrambled

    // Connects to `region` to play `mode` on map `mapId`.
    static void StartMatch(const std::string& region, GameMode mode, int mapId);
    // Connects to `region` to create the private room `code` (`create`) or to join it by code.
    static void StartPrivateMatch(const std::string& region, const std::string& code, bool create, int mapId);
    // Connects to `region` only to measure it; the answer comes through OnPingRegionCompleted.
    static void PingRegion(const std::string& region);
    static bool IsConnected();
    static int PlayerInRoom();

    // The tank created by the player with this actor number in the active scene, or nullptr.
    Player* FindTank(int32_t actor) const;
    // "AddPlayer": the entering client creates its own tank at its team's spawn point.
    void AddPlayer();
    const GameModeSettings* ModeSettings(GameMode mode) const;

    void Awake() override;
    void OnDestroy() override;

    // The service's callbacks.
    void OnMasterClientSwitched(const net::NetPlayer& newMaster) override;
    void OnCreateRoomFailed(net::OpError code, const std::string& message) override;
    void OnCreatedRoom() override;
    void OnJoinedLobby() override;
    void OnDisconnected(net::DisconnectCause cause) override;
    void OnJoinedRoom() override;
    void OnPlayerEnteredRoom(const net::NetPlayer& player) override;
    void OnPlayerLeftRoom(const net::NetPlayer& player) override;
    void OnJoinRandomFailed(net::OpError code, const std::string& message) override;
    void OnJoinRoomFailed(net::OpError code, const std::string& message) override;
    void OnConnectedToMaster() override;
    void OnLoadScene(int buildIndex) override;

  private:
    void Init();
    void Connect(std::string region);
    void PrepareClient(net::Client& c);
    net::RoomOptions MatchRoomOptions(bool visible) const;
    void HandlePlayerEntered(const net::NetPlayer& player);
    engine::Routine WaitForScene();
    net::Client* Client() const;

    std::map<GameMode, GameModeSettings> _modeSettingses;
    bool _isInit = false;
    net::Client* callbacksOn_ = nullptr;
    engine::EventId sceneLoaded_ = 0;
    engine::RoutineHandle sceneWait_;
    std::string pendingRegion_;  // to connect to once the closing connection has ended
};

// True for the disconnect causes that mean this build is too old for the relay.
bool IsVersionRefusal(net::DisconnectCause cause);
// What the player is told when a match's connection dropped for `cause` (under the title
// LOST_CONNECTION_TITLE).
std::string LostConnectionMessage(net::DisconnectCause cause);

}  // namespace game
