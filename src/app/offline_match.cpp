#include "app/offline_match.h"

#include "engine/core/app.h"
#include "match/bot_spawner.h"
#include "match/game_manager.h"
#include "net/engine/net_system.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"

namespace app {
namespace {

using game::PlayerExtensions;
using game::RoomExtensions;

// Drives the steps of an offline start; lives across the arena's load.
class OfflineMatch : public engine::Behaviour<OfflineMatch> {
  public:
    int map = 0;
    void Start() override { StartRoutine(Run()); }

  private:
    engine::Routine Run() {
        net::Client& c = net::NetSystem::Of(app())->client();
        c.Disconnect();
        if (c.nickName.empty()) c.nickName = "Player";
        if (!c.SetOfflineMode(true)) {
            app().log().Error("offline match: the multiplayer client is busy");
            co_return;
        }
        co_await engine::WaitUntil([&c] { return c.IsConnectedAndReady(); });
        c.CreateRoom("", RoomOptions());
        co_await engine::WaitUntil([&c] { return c.InRoom(); });
        auto op = app().scenes().LoadScene(2 + map);
        co_await engine::WaitFor(op);
        if (!op->error().empty()) co_return;
        co_await engine::NextFrame();  // the arena's objects have started
        AddLocalTank(c);
        app().Destroy(&gameObject());
    }

    // A free-for-all room of six, with the team sizes, scores and spawn slot of a fresh match.
    net::RoomOptions RoomOptions() const {
        net::RoomOptions o;
        o.maxPlayers = 6;
        o.lobbyKeys = {RoomExtensions::mode, RoomExtensions::map, RoomExtensions::guest};
        o.properties = {{RoomExtensions::mode, net::Value(uint8_t{0})},
                        {RoomExtensions::map, net::Value(static_cast<uint8_t>(map))},
                        {RoomExtensions::guest, net::Value(uint8_t{1})},
                        {RoomExtensions::size, net::Value(std::vector<int32_t>(6, 0))},
                        {RoomExtensions::score, net::Value(std::vector<int32_t>(6, 0))},
                        {RoomExtensions::spawnId, net::Value(int32_t{0})}};
        o.echoProperties = false;
        return o;
    }

    // What the master does for an entering player, and that player's answer: team, fresh
    // values, and the tank at the spawn slot's point.
    void AddLocalTank(net::Client& c) {
        game::GameManager* gm = game::GameManager::GetInstance();
        const net::NetPlayer* me = c.LocalPlayer();
        if (!gm || !me) return;
        int team = gm->GetTeamFill();
        PlayerExtensions::SetTeam(*me, team);
        RoomExtensions::AddSize(team, 1);
        PlayerExtensions::Clear(*me);
        int slot = RoomExtensions::GetSpawnId();
        glm::vec3 at = gm->GetSpawnPosition(slot % static_cast<int>(gm->teams.size()));
        RoomExtensions::IncreaseSpawnID();
        net::NetSystem::Of(app())->Instantiate("Tank0", at, glm::quat(1, 0, 0, 0));
    }
};

}  // namespace

void StartOfflineMatch(engine::App& app, int map) {
    if (!net::NetSystem::Of(app)) net::NetSystem::Install(app, std::make_unique<net::Client>());
    app.prefs().SetInt(game::BotSpawner::kNetworkModeKey, game::BotSpawner::kOfflineMode);
    engine::GameObject* go = app.CreateObject("OfflineMatch");
    app.DontDestroyOnLoad(go);
    go->AddComponent<OfflineMatch>()->map = map;
}

}  // namespace app
