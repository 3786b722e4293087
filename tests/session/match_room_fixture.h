#pragma once
// Clients that meet the way players do: each has the matchmaking manager and starts a match with
// StartMatch, so the room, the arena scene, the teams and the tanks come from the real flow.

#include <string>

#include "../support/room_clients.h"
#include "account/lives_system.h"
#include "account/login_service.h"
#include "app/client_setup.h"
#include "app/game_wiring.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "menus/share_ui_manager.h"
#include "persistence/game_data.h"
#include "session/network_manager_custom.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"

namespace gametest {

inline std::string ShippedContent() {
    static bool kinds = [] {
        app::RegisterAllKinds();
        return true;
    }();
    (void)kinds;
    const char* src = std::getenv("RF_SOURCE_DIR");
    return std::string(src ? src : ".") + "/content";
}

class MatchRoom {
  public:
    explicit MatchRoom(net::RelayConfig config = {}) : room(ShippedContent(), std::move(config)) {}

    // A client with the long-lived objects of a run; a signed-in player gets `hearts` hearts.
    engine::App& Add(const std::string& name, bool guest = true, int hearts = 0) {
        return room.Add(name, [guest, hearts](engine::App& a) {
            app::InstallSimulation(a);
            app::WireGame(a);
            engine::AppScope s(a);
            a.CreateObject("NetworkManager")->AddComponent<game::NetworkManagerCustom>();
            a.CreateObject("ShareUIManager")->AddComponent<game::ShareUIManager>();
            game::LoginService::SetCurLoginServiceType(guest ? game::LoginServiceType::GUEST
                                                             : game::LoginServiceType::EMAIL);
            game::GameData::Instance().SetHeart(hearts);
        });
    }
    // Client i starts a free-for-all match on map 0 of `region`.
    void Play(std::size_t i, const std::string& region = "eu") {
        engine::AppScope s(room.app(i));
        game::NetworkManagerCustom::StartMatch(region, game::GameMode::INFINITY_WAR, 0);
    }
    // Client i plays and waits until its own tank stands in the arena.
    bool PlayAndSpawn(std::size_t i) {
        Play(i);
        return room.FramesUntil(
            [&] {
                game::GameManager* gm = MyTank(i) ? Manager(i) : nullptr;
                return gm && gm->localPlayer;
            },
            1200);
    }

    net::Client& client(std::size_t i) { return room.client(i); }
    int32_t Actor(std::size_t i) { return room.client(i).LocalActor(); }
    std::string RoomName(std::size_t i) {
        auto* r = room.client(i).CurrentRoom();
        return r ? r->name : "";
    }
    // Client j's copy of the tank of the player with this actor number.
    game::Player* TankOf(std::size_t j, int32_t actor) {
        engine::AppScope s(room.app(j));
        auto* m = game::NetworkManagerCustom::Instance();
        return m ? m->FindTank(actor) : nullptr;
    }
    game::Player* MyTank(std::size_t i) { return room.client(i).InRoom() ? TankOf(i, Actor(i)) : nullptr; }
    int32_t TeamOf(std::size_t j, int32_t actor) {
        engine::AppScope s(room.app(j));
        const net::NetPlayer* p = room.client(j).FindPlayer(actor);
        return p ? game::PlayerExtensions::GetTeam(*p) : -1;
    }
    glm::vec3 SpawnOfTeam(std::size_t j, int team) {
        engine::AppScope s(room.app(j));
        return game::GameManager::GetInstance()
            ->teams.at(static_cast<std::size_t>(team))
            .spawn->transform()
            .position();
    }
    std::vector<int32_t> RoomArray(std::size_t j, const char* key) {
        engine::AppScope s(room.app(j));
        auto v =
            std::string(key) == "size" ? game::RoomExtensions::GetSize() : game::RoomExtensions::GetScore();
        return v.value_or(std::vector<int32_t>{});
    }
    int32_t Master(std::size_t j) {
        auto* r = room.client(j).CurrentRoom();
        return r ? r->master : 0;
    }
    game::GameManager* Manager(std::size_t j) {
        engine::AppScope s(room.app(j));
        return game::GameManager::GetInstance();
    }
    int Hearts(std::size_t j) {
        engine::AppScope s(room.app(j));
        return game::LivesSystem::Instance().Lives();
    }
    // Steps `seconds` of the test's clock.
    void Seconds(double seconds) { room.Frames(static_cast<int>(seconds * 60 + 0.5)); }
    bool Until(const std::function<bool()>& done, double seconds) {
        for (int f = 0; f < static_cast<int>(seconds * 60) && !done(); ++f) room.Frames(1);
        return done();
    }

    RoomClients room;
};

}  // namespace gametest
