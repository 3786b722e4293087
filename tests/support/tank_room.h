#pragma once
// A match room for tank tests: several clients on one in-process relay, each with the shipped
// templates, a floor, pools, a HUD and a match manager with six teams, and helpers to create
// tanks, find each client's copy of them and step until something holds.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/client_setup.h"
#include "app/game_wiring.h"
#include "engine/core/layers.h"
#include "engine/physics/box_collider.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "persistence/game_data.h"
#include "session/player_extensions.h"
#include "support/room_clients.h"
#include "util/pool_manager.h"

namespace gametest {

inline std::string ContentDir() {
    const char* src = std::getenv("RF_SOURCE_DIR");
    return std::string(src ? src : ".") + "/content";
}

class TankRoom {
  public:
    explicit TankRoom(int clients, game::GameMode mode = game::GameMode::INFINITY_WAR) : room(Init()) {
        for (int i = 0; i < clients; ++i)
            room.Add(i == 0 ? "master" : "p" + std::to_string(i + 1), [](engine::App& a) {
                app::InstallSimulation(a);
                app::WireGame(a);
            });
        room.JoinAll();
        for (std::size_t i = 0; i < room.size(); ++i) BuildWorld(i, mode);
        room.Frames(2);
    }

    // A static box on the default layer (walls and floor answer the bullets' casts).
    static engine::GameObject* Wall(engine::App& app, glm::vec3 center, glm::vec3 size,
                                    int layer = engine::Layers::Default, bool trigger = false) {
        engine::AppScope s(app);
        engine::GameObject* g = app.CreateObject("Wall");
        g->SetLayer(layer);
        g->transform().SetPosition(center);
        auto* box = g->AddComponent<engine::BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return g;
    }
    // The same box on every client.
    void WallEverywhere(glm::vec3 center, glm::vec3 size, int layer = engine::Layers::Default,
                        bool trigger = false) {
        for (std::size_t i = 0; i < room.size(); ++i) Wall(room.app(i), center, size, layer, trigger);
    }

    // Client i creates its tank at `pos` facing `yaw`, in `team`; returns its own copy once every
    // client holds one.
    game::Player* AddTank(std::size_t i, glm::vec3 pos, int team, float yaw = 0,
                          const std::string& tmpl = "Tank0") {
        {
            engine::AppScope s(room.app(i));
            game::PlayerExtensions::SetTeam(*room.client(i).LocalPlayer(), team);
        }
        room.Frames(2);
        engine::AppScope s(room.app(i));
        net::NetSystem::Of(room.app(i))
            ->Instantiate(tmpl, pos, glm::angleAxis(glm::radians(yaw), glm::vec3(0, 1, 0)));
        int32_t actor = room.client(i).LocalActor();
        room.FramesUntil([&] {
            for (std::size_t j = 0; j < room.size(); ++j)
                if (!Tank(j, actor)) return false;
            return true;
        });
        return Tank(i, actor);
    }

    // Client j's copy of the tank owned by `actor`.
    game::Player* Tank(std::size_t j, int32_t actor) {
        for (engine::GameObject* g : room.app(j).AllObjects())
            if (auto* p = g->GetComponent<game::Player>())
                if (auto* v = p->GetView(); v && v->ownerActor == actor && !g->IsDestroyed()) return p;
        return nullptr;
    }
    // Every client's copy of the tank of client i.
    std::vector<game::Player*> Copies(std::size_t i) {
        std::vector<game::Player*> out;
        for (std::size_t j = 0; j < room.size(); ++j) out.push_back(Tank(j, Actor(i)));
        return out;
    }
    int32_t Actor(std::size_t i) { return room.client(i).LocalActor(); }

    // Client j's reading of client i's player property (through the tank's view on client j).
    int32_t Health(std::size_t j, std::size_t i) {
        return Prop(j, i, [](const net::NetworkView& v) { return game::PlayerExtensions::GetHealth(v); });
    }
    int32_t Shield(std::size_t j, std::size_t i) {
        return Prop(j, i, [](const net::NetworkView& v) { return game::PlayerExtensions::GetShield(v); });
    }
    int32_t Ammo(std::size_t j, std::size_t i) {
        return Prop(j, i, [](const net::NetworkView& v) { return game::PlayerExtensions::GetAmmo(v); });
    }
    int32_t BulletOf(std::size_t j, std::size_t i) {
        return Prop(j, i, [](const net::NetworkView& v) { return game::PlayerExtensions::GetBullet(v); });
    }

    // The master writes a property of client i's player.
    template <class F>
    void MasterWrites(std::size_t i, F write) {
        engine::AppScope s(room.app(0));
        write(*room.client(0).FindPlayer(Actor(i)));
        room.Frames(3);
    }

    game::GameManager* Manager(std::size_t j) {
        engine::AppScope s(room.app(j));
        return game::GameManager::GetInstance();
    }
    game::GameData& Data(std::size_t j) { return game::GameData::Of(room.app(j)); }

    // Steps (at most `seconds` of game time) until `done`.
    bool Until(const std::function<bool()>& done, double seconds = 3) {
        for (int f = 0; f < static_cast<int>(seconds * 60) && !done(); ++f) room.Frames(1);
        return done();
    }
    void Seconds(double s) { room.Frames(static_cast<int>(std::lround(s * 60))); }

    RoomClients room;

  private:
    static std::string Init() {
        static bool registered = false;
        if (!registered) app::RegisterAllKinds();
        registered = true;
        return ContentDir();
    }
    template <class F>
    int32_t Prop(std::size_t j, std::size_t i, F get) {
        game::Player* t = Tank(j, Actor(i));
        engine::AppScope s(room.app(j));
        return t ? get(*t->GetView()) : -999;
    }
    void BuildWorld(std::size_t i, game::GameMode mode) {
        engine::App& app = room.app(i);
        Wall(app, {0, -0.5f, 0}, {400, 1, 400});
        engine::AppScope s(app);
        app.CreateObject("PoolManager")->AddComponent<game::PoolManager>();
        app.CreateObject("HUD")->AddComponent<game::UIGame>();
        engine::GameObject* g = app.CreateObject("GameManager");
        auto* gm = g->AddComponent<game::GameManager>();
        gm->gameMode = mode;
        for (int t = 0; t < 6; ++t) {
            engine::GameObject* spawn = app.CreateObject("Spawn" + std::to_string(t));
            spawn->SetLayer(engine::Layers::IgnoreRaycast);
            spawn->transform().SetPosition({-40.0f + 16 * t, 0, -40});
            game::Team team;
            team.name = "Team" + std::to_string(t);
            team.spawn = spawn;
            gm->teams.push_back(team);
        }
    }
};

}  // namespace gametest
