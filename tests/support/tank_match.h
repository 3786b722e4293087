#pragma once
// A scripted headless match: several clients on one arena over the in-process relay, one tank
// each, driven every frame by a simple script (wander, aim at the nearest enemy, fire, and ask
// for the respawn after a death as the death panel's button does).

#include <cmath>
#include <string>
#include <vector>

#include "app/client_setup.h"
#include "app/game_wiring.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "net/engine/net_system.h"
#include "session/player_extensions.h"
#include "support/room_clients.h"

namespace gametest {

class TankMatch {
  public:
    explicit TankMatch(const std::string& contentDir, int clients = 6, int arena = 2)
        : room(Register(contentDir), FastClockRelay()) {
        for (int i = 0; i < clients; ++i)
            room.Add("tank" + std::to_string(i), [](engine::App& a) {
                app::InstallSimulation(a);
                app::WireGame(a);
            });
        room.JoinAll();
        for (std::size_t i = 0; i < room.size(); ++i) {
            auto op = room.app(i).scenes().LoadScene(arena);
            room.FramesUntil([&] { return op->isDone(); }, 5000);
            ok = ok && op->isDone() && op->error().empty();
        }
        for (std::size_t i = 0; i < room.size(); ++i) {
            engine::App& a = room.app(i);
            engine::AppScope s(a);
            game::PlayerExtensions::SetTeam(*room.client(i).LocalPlayer(), static_cast<int>(i));
            game::GameManager* gm = game::GameManager::GetInstance();
            glm::vec3 p = gm ? gm->GetSpawnPosition(static_cast<int>(i)) : glm::vec3(0);
            net::NetSystem::Of(a)->Instantiate("Tank" + std::to_string(i % 6), p, glm::quat(1, 0, 0, 0));
        }
        ok = ok && room.FramesUntil([&] {
            for (std::size_t j = 0; j < room.size(); ++j)
                if (Tanks(j).size() != room.size()) return false;
            return true;
        });
        wander.assign(room.size(), glm::vec2(0, 1));
        for (std::size_t j = 0; j < room.size(); ++j) {
            held.emplace_back();
            for (game::Player* p : Tanks(j)) held.back().emplace_back(p);
            own.emplace_back(Own(j));
        }
    }

    // Every tank a client holds (its own and the copies).
    std::vector<game::Player*> Tanks(std::size_t j) {
        std::vector<game::Player*> out;
        for (engine::GameObject* g : room.app(j).AllObjects())
            if (auto* p = g->GetComponent<game::Player>(); p && !g->IsDestroyed() && !g->isPrefab())
                out.push_back(p);
        return out;
    }
    // Client j's own tank.
    game::Player* Own(std::size_t j) {
        for (game::Player* p : Tanks(j))
            if (p->GetView() && p->GetView()->ownerActor == room.client(j).LocalActor()) return p;
        return nullptr;
    }

    // One frame: the script gives every client its input, then every client steps.
    void Frame(double dt = 1.0 / 60) {
        for (std::size_t i = 0; i < room.size(); ++i) Drive(i);
        room.Frames(1, dt);
        ++frames;
    }

    RoomClients room;
    std::vector<std::vector<engine::Ref<game::Player>>> held;  // the tanks each client holds
    std::vector<engine::Ref<game::Player>> own;                // each client's own tank
    bool ok = true;
    long frames = 0;

  private:
    // The relay's flood limit counts real seconds while the match runs on the manual clock, many
    // game seconds per real one: allow for that.
    static net::RelayConfig FastClockRelay() {
        net::RelayConfig c;
        c.messagesPerSecond = 1e6;
        c.messageBurst = 1e6;
        return c;
    }
    static std::string Register(const std::string& dir) {
        static bool done = false;
        if (!done) app::RegisterAllKinds();
        done = true;
        return dir;
    }
    void Drive(std::size_t i) {
        engine::App& a = room.app(i);
        engine::AppScope s(a);
        game::Player* me = own[i].get();
        game::GameManager* gm = game::GameManager::GetInstance();
        if (!me || !gm) return;
        if (me->isDeath) {
            if (!gm->respawnCountdownRunning() && !gm->IsGameOver()) gm->Respawn();
            return;
        }
        if (frames % 90 == static_cast<long>(i * 7 % 90)) {
            float angle = a.random().Range(0.0f, 6.2831853f);
            wander[i] = {std::cos(angle), std::sin(angle)};
        }
        me->Move(wander[i]);
        game::Player* nearest = nullptr;
        float best = 1e9f;
        glm::vec3 at = me->transform().position();
        for (auto& r : held[i]) {
            game::Player* p = r.get();
            if (!p || p == me || p->isDeath) continue;
            float d = glm::length(p->transform().position() - at);
            if (d < best) best = d, nearest = p;
        }
        if (!nearest) return;
        glm::vec3 to = nearest->transform().position() - at;
        me->RotateTurret(glm::normalize(glm::vec2(to.x, to.z) + glm::vec2(1e-6f, 0)));
        me->Shoot({0, 0});
    }
    std::vector<glm::vec2> wander;
};

}  // namespace gametest
