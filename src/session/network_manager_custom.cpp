/*
 * Takes the player from a chosen region to a tank in the arena and cleans up after those who
 * leave. StartMatch, StartPrivateMatch and PingRegion write what is wanted into the shared
 * matchmaking state and connect; the client's callbacks then read that state to measure the
 * region, join a room or create one. The room's creator loads the arena, and the master waits for
 * it before it handles its own entry. For each entering player the master sets the team and
 * starting values, then sends the AddPlayer call, on which that player's client makes its own
 * tank.
 */
#include "session/network_manager_custom.h"

#include <fmt/format.h>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "backend/api_manager.h"
#include "crypto/bit_shifting.h"
#include "hud/ui_game.h"
#include "match/collectible.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "menus/review_controller.h"
#include "menus/share_ui_manager.h"
#include "menus/system_message_controller.h"
#include "net/engine/net_system.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "services/ads_manager.h"
#include "services/tracking_manager.h"
#include "session/network_mode.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "session/rpc_names.h"

namespace game {
namespace {

// The same table serves as search filter and as properties of a new room, so a created room
// matches later searches for its mode and map. The guest flag keeps guests and signed-in players
// in separate rooms.
net::Table MatchFilter() {
    auto& s = NetworkManagerCustom::Statics();
    return {{RoomExtensions::mode, net::Value(static_cast<uint8_t>(s.CurMode))},
            {RoomExtensions::map, net::Value(static_cast<uint8_t>(s.MapId))},
            {RoomExtensions::guest, net::Value(static_cast<uint8_t>(LoginService::IsGuestUser() ? 1 : 0))}};
}

const char* ModeName(GameMode mode) {
    switch (mode) {
        case GameMode::INFINITY_WAR:
            return "INFINITY_WAR";
        case GameMode::TDM:
            return "TDM";
        case GameMode::CTF:
            return "CTF";
    }
    return "UNKNOWN";
}

// Joins and leaves on the system-message stack of the scene, when it has one.
void ShowSystemMessage(const std::string& text) {
    engine::App::Current()->log().Info(text);
    if (SystemMessageController* messages = SystemMessageController::Instance()) messages->ShowMessage(text);
}

nlohmann::ordered_json PlayerFields(const net::NetPlayer& p) {
    return {{"actor", p.actor}, {"nickname", p.nickname}};
}

}  // namespace

// Returns nullptr when no App is running or no manager is registered, so the static methods test
// the result first.
NetworkManagerCustom* NetworkManagerCustom::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<NetworkManagerCustom>() : nullptr;
}

bool IsVersionRefusal(net::DisconnectCause cause) {
    return cause == net::DisconnectCause::ProtocolMismatch;
}

std::string LostConnectionMessage(net::DisconnectCause cause) {
    switch (cause) {
        case net::DisconnectCause::ServerTimeout:
            return "The game server stopped answering (server timeout). Check your network and play again.";
        case net::DisconnectCause::ServerShutdown:
            return "The game server shut down (server shutdown). Try again in a moment.";
        default:
            return fmt::format("The game server closed the connection ({}).", net::CauseName(cause));
    }
}

// Looked up at each use, and nullptr when the App has no net system.
net::Client* NetworkManagerCustom::Client() const {
    net::NetSystem* ns = net::NetSystem::Of(const_cast<engine::App&>(app()));
    return ns ? &ns->client() : nullptr;
}

void NetworkManagerCustom::Awake() {
    // A later copy stops here; running Init as well would register a second set of callbacks with
    // the client.
    if (!app().ClaimPersistentInstance(this)) return;
    Init();
}

void NetworkManagerCustom::OnDestroy() {
    // Uses the client that Init registered with, not a fresh lookup. A copy that never ran Init
    // has no client and no scene handler, so both removals are skipped.
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
    callbacksOn_ = nullptr;
    if (sceneLoaded_) app().scenes().sceneLoaded.Remove(sceneLoaded_);
    sceneLoaded_ = 0;
    app().instances().ClearIf(this);
}

void NetworkManagerCustom::Init() {
    if (_isInit) return;
    _isInit = true;
    auto* view = gameObject().GetComponent<net::NetworkView>();
    if (!view) view = gameObject().AddComponent<net::NetworkView>();
    // The view id is a fixed constant, so the AddPlayer call sent by the master finds this same
    // view on the receiving client.
    view->SetViewId(rpc::kMatchmakingViewId);
    view->OnRpc(rpc::AddPlayer, [this](const net::RpcEvent& e) {
        net::Client* c = Client();
        // Only the master client hands out tanks.
        if (c && c->CurrentRoom() && e.sender == c->CurrentRoom()->master) AddPlayer();
    });
    SaveGameManager::Instance();
    _modeSettingses.clear();
    // Six players in six teams. A mode needs an entry here before it can be hosted: without one
    // ModeSettings returns nullptr, and OnJoinRandomFailed and OnCreatedRoom return early.
    _modeSettingses.emplace(GameMode::INFINITY_WAR, GameModeSettings(6, 6));
    // _appId is kept in the form ShiftString returns, so a value set beforehand must have that
    // form too; it goes through UnShiftString when handed to the client.
    if (_appId.empty())
        _appId = BitShifting::ShiftString(app().settings().GetString("net.app_id", "rivetfall"));
    if (net::Client* c = Client()) {
        c->appVersion = APIManager::GetGameVersion();
        c->appId = BitShifting::UnShiftString(_appId);
        c->AddCallbacks(this);
        callbacksOn_ = c;
        app().log().Info("App version: " + c->appVersion);
    }
    // While a scene that the room follows is read, nothing of the room is handled: the tanks and
    // calls that arrive meanwhile belong to the new scene.
    sceneLoaded_ = app().scenes().sceneLoaded.Add([this](const engine::Scene&) {
        // While the master's WaitForScene is pending, that routine decides when messages run
        // again; otherwise the loaded scene restarts them here, after OnLoadScene paused them.
        if (net::Client* c = Client(); c && !sceneWait_.valid()) c->SetMessageQueueRunning(true);
    });
}

const GameModeSettings* NetworkManagerCustom::ModeSettings(GameMode mode) const {
    auto it = _modeSettingses.find(mode);
    return it == _modeSettingses.end() ? nullptr : &it->second;
}

void NetworkManagerCustom::PrepareClient(net::Client& c) {
    c.appVersion = APIManager::GetGameVersion();
    c.appId = BitShifting::UnShiftString(_appId);
}

// StartMatch and PingRegion may call this right after Disconnect(). If the old connection is still
// closing, only the region is noted, and OnDisconnected calls again with it.
void NetworkManagerCustom::Connect(std::string region) {
    net::Client* c = Client();
    if (!c) return;
    // A connection still closing: the new one starts once the old one has ended.
    if (c->state() != net::ClientState::Disconnected) {
        pendingRegion_ = region;
        return;
    }
    pendingRegion_.clear();
    // Offline play runs every call locally, against bots; LAN play goes to the stored server
    // address instead of the region's relay.
    if (StoredNetworkMode(app()) == NetworkMode::Offline) {
        c->SetOfflineMode(true);
        return;
    }
    // LAN mode with no stored address falls through to the region's relay.
    std::string lan = app().prefs().GetString(KV_serverAddress, "");
    if (StoredNetworkMode(app()) == NetworkMode::LAN && !lan.empty())
        c->ConnectToAddress(lan, region);
    else
        c->ConnectToRegion(region);
}

void NetworkManagerCustom::StartMatch(const std::string& region, GameMode mode, int mapId) {
    NetworkManagerCustom* self = Instance();
    net::Client* c = self ? self->Client() : nullptr;
    if (!c) return;
    if (c->IsConnected()) c->Disconnect();
    self->PrepareClient(*c);
    c->nickName = GameData::Instance().NickName();
    c->SetAutomaticallySyncScene(true);
    Shared& s = Statics();
    // The wish is written before Connect, because OnConnectedToMaster reads it to decide what to
    // do.
    s.IsJoiningGame = true;
    s.CurMode = mode;
    s.MapId = mapId;
    // A code left from an earlier private match would turn this random match into a private one.
    s.PrivateRoom.clear();
    self->Connect(region);
}

void NetworkManagerCustom::StartPrivateMatch(const std::string& region, const std::string& code, bool create,
                                             int mapId) {
    StartMatch(region, GameMode::INFINITY_WAR, mapId);
    Shared& s = Statics();
    // Set after StartMatch, which clears the code, and needed by the time OnConnectedToMaster
    // reads it.
    s.PrivateRoom = code;
    s.CreatePrivateRoom = create;
}

void NetworkManagerCustom::PingRegion(const std::string& region) {
    NetworkManagerCustom* self = Instance();
    net::Client* c = self ? self->Client() : nullptr;
    if (!c) return;
    self->app().log().Info("Ping Region: " + region);
    if (c->IsConnected()) c->Disconnect();
    // Makes OnConnectedToMaster report the ping and player count instead of joining a room.
    Statics().IsJoiningGame = false;
    self->PrepareClient(*c);
    self->Connect(region);
}

bool NetworkManagerCustom::IsConnected() {
    NetworkManagerCustom* self = Instance();
    net::Client* c = self ? self->Client() : nullptr;
    return c && c->IsConnected();
}

int NetworkManagerCustom::PlayerInRoom() {
    NetworkManagerCustom* self = Instance();
    net::Client* c = self ? self->Client() : nullptr;
    return c && c->CurrentRoom() ? static_cast<int>(c->CurrentRoom()->players.size()) : 0;
}

// Walks all tanks under the scene's root objects and returns the first whose view belongs to the
// actor. Scene views and destroyed objects are passed over; nullptr means the player has no tank
// here.
Player* NetworkManagerCustom::FindTank(int32_t actor) const {
    for (engine::GameObject* root : app().scenes().GetRootGameObjects())
        for (Player* p : root->GetComponentsInChildren<Player>(true))
            if (net::NetworkView* v = p->GetView();
                v && !v->IsSceneView() && v->ownerActor == actor && !p->gameObject().IsDestroyed())
                return p;
    return nullptr;
}

// ---- the service's callbacks, in the order of its callback table ----

void NetworkManagerCustom::OnMasterClientSwitched(const net::NetPlayer& newMaster) {
    // Nothing is handed over here: the handlers ask IsMasterClient() at each event, so the new
    // master takes up those duties from the next one.
    app().log().Info("NEW MASTER CLIENT: " + newMaster.nickname);
    app().events().Emit("master_switched", {{"actor", newMaster.actor}, {"nickname", newMaster.nickname}});
}

void NetworkManagerCustom::OnCreateRoomFailed(net::OpError, const std::string& message) {
    app().log().Warning("Create room failed: " + message);
    Statics().connectionFailedEvent.Raise();
}

void NetworkManagerCustom::OnCreatedRoom() {
    net::Client* c = Client();
    Shared& s = Statics();
    const GameModeSettings* settings = ModeSettings(s.CurMode);
    if (!c || !settings) return;
    app().log().Info(fmt::format("Create Room: {}size: {}- max player: {}", ModeName(s.CurMode),
                                 settings->MaxTeam, c->CurrentRoom() ? c->CurrentRoom()->maxPlayers : 0));
    // One entry per team, so INFINITY_WAR starts with six zeros in both arrays. The spawn counter
    // starts at slot 0.
    std::vector<int32_t> zeros(static_cast<std::size_t>(settings->MaxTeam), 0);
    c->SetRoomProperties({{RoomExtensions::size, net::Value(zeros)},
                          {RoomExtensions::score, net::Value(zeros)},
                          {RoomExtensions::spawnId, net::Value(int32_t{0})}});
    // The arena scenes follow the sign-in scene 0 and the main menu 1.
    onlineSceneIndex = static_cast<int>(s.CurMode) + s.MapId + 2;
    // The index is stored before loading because WaitForScene compares the active scene with it.
    // Mode value 0 with map 1 gives 0 + 1 + 2 = scene 3.
    c->LoadLevel(onlineSceneIndex);
}

void NetworkManagerCustom::OnJoinedLobby() {
    net::Client* c = Client();
    app().log().Info("Joined Lobby: " + (c ? c->CurrentRegion() : std::string()));
    if (c) c->JoinRandomRoom({});
}

// The order matters: message handling is restored first, then a waiting connection takes over, and
// only a real end of play reaches the failure event and the return to the menu.
void NetworkManagerCustom::OnDisconnected(net::DisconnectCause cause) {
    app().events().Emit("disconnected",
                        {{"cause", static_cast<int>(cause)}, {"name", net::CauseName(cause)}});
    // The connection may drop while a scene loads and messages are paused; without this reset the
    // next connection would start with its queue stopped.
    sceneWait_ = {};
    if (net::Client* c = Client()) c->SetMessageQueueRunning(true);
    if (!pendingRegion_.empty()) {
        // Connect clears pendingRegion_ and so works on its own copy of the name. Returning here
        // skips the failure event and the menu, since changing connections is no failure.
        Connect(std::string(pendingRegion_));  // the old connection was closed for this one
        return;
    }
    Shared& s = Statics();
    if (IsVersionRefusal(cause)) {
        // Not a connection failure: this build is older than the relay accepts.
        app().log().Warning("The relay refused this version of the game");
        if (ShareUIManager* ui = ShareUIManager::Instance()) ui->OpenUpdatePopup();
    } else if (s.connectionFailedEvent.size() > 0 && cause != net::DisconnectCause::None &&
               cause != net::DisconnectCause::ClientRequested) {
        s.connectionFailedEvent.Raise();
    }
    GameManager* gm = GameManager::GetInstance();
    // With the end panel open the match is already over, so the player stays on it instead of
    // being sent to the menu.
    if (gm && gm->ui && gm->ui->IsGameEndPanelOpen()) return;
    if (app().scenes().GetActiveScene().buildIndex != offlineSceneIndex) {
        // Dropped from a match, not left: the menu says why.
        if (cause != net::DisconnectCause::None && cause != net::DisconnectCause::ClientRequested &&
            !IsVersionRefusal(cause))
            s.LostConnection = LostConnectionMessage(cause);
        // Loaded after LostConnection is set, so that the menu finds the reason. When the menu is
        // already the active scene, neither happens.
        app().scenes().LoadScene(offlineSceneIndex);
    }
}

void NetworkManagerCustom::OnJoinedRoom() {
    net::Client* c = Client();
    if (!c || !c->CurrentRoom()) return;
    app().log().Info("On Joined Rooom");
    app().events().Emit(
        "joined_room",
        {{"room", c->CurrentRoom()->name}, {"actor", c->LocalActor()}, {"master", c->CurrentRoom()->master}});
    if (LoginService::IsGuestUser())
        if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
    GameData::Instance().OnJoinRoomCompleted();
    ReviewController::Instance().StartGame();
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    Statics().OnJoinedRoomCompleted.Raise();
    // A finished match is left at once, before any wait for its scene or set-up of a tank begins.
    if (GameManager* gm = GameManager::GetInstance(); gm && gm->IsGameOver()) {
        c->Disconnect();
        return;
    }
    // Only the master handles its own entry this way. The other players are set up when
    // OnPlayerEnteredRoom runs on the master.
    if (c->IsMasterClient()) sceneWait_ = StartRoutine(WaitForScene());
}

// Needs a client when it starts, which OnJoinedRoom has checked. It holds messages back until the
// arena is active and fully read, so that entering players are handled in the new scene.
engine::Routine NetworkManagerCustom::WaitForScene() {
    net::Client* c = Client();
    c->SetMessageQueueRunning(false);
    for (;;) {
        const engine::Scene& active = app().scenes().GetActiveScene();
        if (active.buildIndex == onlineSceneIndex && !app().scenes().isReading()) break;
        co_await engine::NextFrame();
    }
    // Cleared before anything else, so that the scene handler from Init may restart messages for
    // later scenes.
    sceneWait_ = {};
    // Frames have passed since the first lookup, so the client and the room are checked again; the
    // player may have left meanwhile.
    c = Client();
    if (!c || !c->InRoom()) co_return;
    c->SetMessageQueueRunning(true);
    if (const net::NetPlayer* me = c->LocalPlayer()) HandlePlayerEntered(*me);
}

void NetworkManagerCustom::OnPlayerEnteredRoom(const net::NetPlayer& player) {
    app().events().Emit("player_entered", PlayerFields(player));
    HandlePlayerEntered(player);
}

// Reached from OnPlayerEnteredRoom for others and from WaitForScene for the master itself. Every
// client shows the message about another player, but only the master goes on to assign a team.
void NetworkManagerCustom::HandlePlayerEntered(const net::NetPlayer& player) {
    net::Client* c = Client();
    if (!c) return;
    if (player.actor != c->LocalActor())
        ShowSystemMessage(fmt::format("{0} joined the room", player.nickname));
    if (!c->IsMasterClient()) return;
    GameManager* gm = GameManager::GetInstance();
    // Team 0 is used when the scene has no game manager.
    int team = gm ? gm->GetTeamFill() : 0;
    PlayerExtensions::SetTeam(player, team);
    PlayerExtensions::SetHealth(player, Constants::MAX_HEALTH);
    PlayerExtensions::SetAmmo(player, 0, -1);
    // Counts the player into the team; OnPlayerLeftRoom takes the same 1 off again, using the team
    // stored above.
    RoomExtensions::AddSize(team, 1);
    PlayerExtensions::Clear(player);
    if (auto* view = gameObject().GetComponent<net::NetworkView>())
        view->Rpc(rpc::AddPlayer, net::RpcTarget::Player, {}, player.actor);
}

// Runs on the entering player's own client, in answer to the master's call, so the skin comes from
// that player's saved data.
void NetworkManagerCustom::AddPlayer() {
    app().log().Info("Add Player");
    GameManager* gm = GameManager::GetInstance();
    net::NetSystem* ns = net::NetSystem::Of(app());
    if (!ns) return;
    int skin = GameData::Instance().ActiveTank();
    // A saved skin outside the list falls back to the first template, so the list needs at least
    // one entry.
    if (skin < 0 || skin >= static_cast<int>(tankTemplates.size())) skin = 0;
    // Read before IncreaseSpawnID() moves the counter on for the next player. Slot 2 uses the
    // spawn of teams[2]; a slot outside the list, or one without a spawn, leaves the tank at the
    // origin, unrotated.
    int32_t slot = RoomExtensions::GetSpawnId();
    glm::vec3 position(0.0f);
    glm::quat rotation(1, 0, 0, 0);
    if (gm && slot >= 0 && slot < static_cast<int>(gm->teams.size()) &&
        gm->teams[static_cast<std::size_t>(slot)].spawn) {
        engine::Transform& t = gm->teams[static_cast<std::size_t>(slot)].spawn->transform();
        position = t.position();
        rotation = t.rotation();
    }
    RoomExtensions::IncreaseSpawnID();
    ns->Instantiate(tankTemplates[static_cast<std::size_t>(skin)], position, rotation, 0);
}

void NetworkManagerCustom::OnPlayerLeftRoom(const net::NetPlayer& player) {
    net::Client* c = Client();
    // Read before the clean-up, because the score, the team size and the event record below all
    // need it.
    const int team = PlayerExtensions::GetTeam(player);
    nlohmann::ordered_json fields = PlayerFields(player);
    fields["team"] = team;
    if (c && player.actor != c->LocalActor())
        ShowSystemMessage(fmt::format("{0} has left the room", player.nickname));
    // Every client records the leave, but only the master changes the room; if each client did,
    // the team size would go down several times.
    if (!c || !c->IsMasterClient()) {
        app().events().Emit("player_left", fields);
        return;
    }
    if (Player* tank = FindTank(player.actor)) {
        // Out of the arena first, so the leaving tank cannot touch what it drops before it goes.
        tank->SetActive(false);
        Collectible::DropAll(tank->gameObject());
    }
    // Rooms are created with cleanupOnLeave off, so the master removes the player's objects
    // itself, after their collectibles have been dropped.
    c->DestroyPlayerObjects(player.actor);
    // With six places for six teams, a score in this mode goes with the player who made it, so it
    // is cleared on leaving. In other modes the team keeps its score.
    if (Statics().CurMode == GameMode::INFINITY_WAR) RoomExtensions::ResetScore(team);
    RoomExtensions::AddSize(team, -1);
    // The master's record also shows the room after the clean-up.
    fields["size"] = RoomExtensions::GetSize().value_or(std::vector<int32_t>{});
    fields["score"] = RoomExtensions::GetScore().value_or(std::vector<int32_t>{});
    app().events().Emit("player_left", fields);
}

// A normal step of matchmaking, not an error: when no room fits, this client opens a visible one
// with the same filter values, and OnCreatedRoom carries on.
void NetworkManagerCustom::OnJoinRandomFailed(net::OpError, const std::string& message) {
    net::Client* c = Client();
    Shared& s = Statics();
    const GameModeSettings* settings = ModeSettings(s.CurMode);
    if (!c || !settings) return;
    app().log().Info("No match found (" + message + "): creating a room");
    c->CreateRoom("", MatchRoomOptions(true));
}

// Shared by random and private rooms, which differ only in visibility.
net::RoomOptions NetworkManagerCustom::MatchRoomOptions(bool visible) const {
    const GameModeSettings* settings = ModeSettings(Statics().CurMode);
    net::RoomOptions o;
    o.visible = visible;
    o.open = true;
    o.maxPlayers = static_cast<uint8_t>(settings ? settings->MaxPlayers : 0);
    // These must name the same keys as MatchFilter(), since random joins search by those
    // properties.
    o.lobbyKeys = {RoomExtensions::mode, RoomExtensions::map, RoomExtensions::guest};
    o.properties = MatchFilter();
    // Keeps a leaving player's tank in the room long enough for OnPlayerLeftRoom to drop what it
    // carries.
    o.cleanupOnLeave = false;
    o.echoProperties = false;
    return o;
}

void NetworkManagerCustom::OnJoinRoomFailed(net::OpError, const std::string& message) {
    Shared& s = Statics();
    app().log().Warning("Joining room " + s.PrivateRoom + " failed: " + message);
    app().events().Emit("private_room_failed", {{"code", s.PrivateRoom}, {"message", message}});
    // Copied because disconnecting, or a listener that starts another match, may change the shared
    // code before every listener has seen it.
    const std::string code = s.PrivateRoom;
    // Cleared so that a later connection does not try the failed code again. The event comes after
    // Disconnect(), so a listener that connects anew finds the old connection already told to
    // close.
    s.IsJoiningGame = false;
    if (net::Client* c = Client()) c->Disconnect();
    s.privateRoomFailedEvent.Raise(code);
}

void NetworkManagerCustom::OnConnectedToMaster() {
    net::Client* c = Client();
    if (!c) return;
    app().log().Info("OnConnectedToMaster:  - " + c->CurrentRegion());
    app().events().Emit("connected", {{"region", c->CurrentRegion()}});
    Shared& s = Statics();
    // The flag separates the two uses of a connection: a match goes on to a room, while a
    // measurement ends with the ping event below.
    if (s.IsJoiningGame) {
        if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ChangeLoadingText("Joining Room ...");
        if (!s.PrivateRoom.empty()) {
            // A private room is invisible to random joins; friends join it by its code.
            if (s.CreatePrivateRoom)
                c->CreateRoom(s.PrivateRoom, MatchRoomOptions(false));
            else
                c->JoinRoom(s.PrivateRoom);
            return;
        }
        const GameModeSettings* settings = ModeSettings(s.CurMode);
        // The room size is part of the search: 6 for INFINITY_WAR, and 0 for a mode without
        // settings.
        c->JoinRandomRoom(MatchFilter(), static_cast<uint8_t>(settings ? settings->MaxPlayers : 0));
        return;
    }
    if (s.OnPingRegionCompleted.size() == 0) return;
    std::string region = c->CurrentRegion();
    // Removes each slash-star pair, so that listeners get the bare region name. The search
    // restarts from the beginning each time, which also catches a pair formed by a removal.
    for (auto at = region.find("/*"); at != std::string::npos; at = region.find("/*")) region.erase(at, 2);
    s.OnPingRegionCompleted.Raise(region, c->Ping(), c->PlayersInRooms());
}

void NetworkManagerCustom::OnLoadScene(int) {
    // Paused while the scene is read; the handler added in Init or the master's WaitForScene turns
    // it on again.
    if (net::Client* c = Client()) c->SetMessageQueueRunning(false);
}

}  // namespace game
