// Separate client processes meeting on the real relay: each `rivetfall --headless --play eu`
// joins after the one before it has joined; six fill one room, the seventh opens a second; a
// player and then the master leave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/temp_dir.h"
#include "net/relay_process.h"

namespace {
using nlohmann::json;

// One headless client playing in the relay's "eu" region, with its own data folder and events file.
class PlayProcess {
  public:
    PlayProcess(const std::string& dir, const std::string& relayAddress)
        : events_(dir + "/events.jsonl"), log_(dir + "/output.txt") {
        std::string exe = net::test::RelayProcess::BinDir() + "/rivetfall";
        std::vector<std::string> args = {exe,          "--headless",
                                         "--play",     "eu",
                                         "--data-dir", dir,
                                         "--events",   events_,
                                         "--set",      "net.regions.eu=" + relayAddress,
                                         "--set",      "net.app_id=rivetfall-test"};
        pid_ = fork();
        if (pid_ == 0) {
            FILE* f = std::fopen(log_.c_str(), "w");
            if (f) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
    }
    ~PlayProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The events written so far.
    std::vector<json> Events() const {
        std::vector<json> out;
        std::ifstream in(events_);
        std::string line;
        while (std::getline(in, line)) {
            json j = json::parse(line, nullptr, false);
            if (!j.is_discarded()) out.push_back(j);
        }
        return out;
    }
    // The first event of this name that matches, or null.
    json Find(const std::string& name, const std::function<bool(const json&)>& match = {}) const {
        for (auto& e : Events())
            if (e.value("event", "") == name && (!match || match(e))) return e;
        return nullptr;
    }
    // Waits (a generous time, the machine may be busy) for such an event.
    json WaitFor(const std::string& name, const std::function<bool(const json&)>& match = {},
                 double seconds = 30) const {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (json e = Find(name, match); !e.is_null()) return e;
            if (!Alive()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return Find(name, match);
    }
    // What the client printed, for a failure's message.
    std::string Log() const {
        std::ifstream in(log_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Alive() const {
        if (pid_ <= 0) return false;
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }
    // Asks the client to quit as a player closing the game does; returns its exit status.
    int Quit() {
        kill(pid_, SIGTERM);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

  private:
    std::string events_, log_;
    pid_t pid_ = -1;
};

// Team 0's spawn point in the first arena, as the content places it.
std::vector<double> Spawn0() {
    std::ifstream in(std::string(std::getenv("RF_SOURCE_DIR")) + "/content/scenes/2_Foundry.json");
    json scene = json::parse(in);
    std::function<json(const json&)> find = [&](const json& objects) -> json {
        for (auto& o : objects) {
            if (o.value("id", "") == "spawn0") return o["position"];
            if (o.contains("children"))
                if (json p = find(o["children"]); !p.is_null()) return p;
        }
        return nullptr;
    };
    return find(scene["objects"]).get<std::vector<double>>();
}

bool Near(const json& position, const std::vector<double>& p) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(position[i].get<double>() - p[static_cast<std::size_t>(i)]) > 0.01) return false;
    return true;
}

TEST(PlayOnline, SixProcessesShareARoomASeventhOpensAnotherAndLeaversAreCleanedUp) {
    net::test::RelayProcess relay({"eu"});
    enginetest::TempDir root;
    std::vector<std::unique_ptr<PlayProcess>> players;
    std::vector<json> joined;
    for (int i = 0; i < 7; ++i) {
        std::string dir = root.path() + "/p" + std::to_string(i);
        std::filesystem::create_directories(dir);
        players.push_back(std::make_unique<PlayProcess>(dir, relay.AddressOf("eu")));
        json j = players.back()->WaitFor("joined_room");
        ASSERT_FALSE(j.is_null()) << "player " << i << " joined no room:\n" << players.back()->Log();
        joined.push_back(j);
    }
    for (int i = 1; i < 6; ++i) EXPECT_EQ(joined[i]["room"], joined[0]["room"]) << i;
    EXPECT_NE(joined[6]["room"], joined[0]["room"]) << "a full room takes nobody more";
    EXPECT_EQ(joined[6]["master"], joined[6]["actor"]);

    // Every tank of the first room has spawned on the creator's client.
    auto spawned = [&](int i) {
        return players[0]->WaitFor("tank_spawned", [&](const json& e) {
            return e["view"].get<int>() / 1000 == joined[i]["actor"].get<int>();
        });
    };
    const std::vector<double> spawn0 = Spawn0();
    json first = spawned(0), fifth = spawned(4);
    ASSERT_FALSE(first.is_null());
    ASSERT_FALSE(fifth.is_null());
    EXPECT_EQ(first["team"], 0);
    EXPECT_TRUE(Near(first["position"], spawn0)) << first.dump();
    EXPECT_EQ(fifth["team"], 4);
    EXPECT_TRUE(Near(fifth["position"], spawn0))
        << "the fifth tank wraps to team 0's spawn: " << fifth.dump();
    for (int i = 1; i < 6; ++i) EXPECT_FALSE(spawned(i).is_null()) << i;

    // Player 3 (team 2) leaves: the master shrinks its team and clears its score.
    const int leaver = joined[2]["actor"].get<int>();
    EXPECT_EQ(players[2]->Quit(), 0);
    json left = players[0]->WaitFor("player_left", [&](const json& e) { return e["actor"] == leaver; });
    ASSERT_FALSE(left.is_null());
    const int team = left["team"].get<int>();
    EXPECT_EQ(team, 2);
    EXPECT_EQ(left["size"][team], 0);
    EXPECT_EQ(left["size"], json({1, 1, 0, 1, 1, 1}));
    EXPECT_EQ(left["score"][team], 0);

    // The master leaves: another player becomes master and removes the old master's tank.
    const int oldMaster = joined[0]["actor"].get<int>();
    EXPECT_EQ(players[0]->Quit(), 0);
    json switched = players[1]->WaitFor("master_switched");
    ASSERT_FALSE(switched.is_null());
    const int newMaster = switched["actor"].get<int>();
    std::size_t next = 0;
    for (std::size_t i = 1; i < 6; ++i)
        if (joined[i]["actor"] == newMaster) next = i;
    ASSERT_NE(next, 0u) << "the new master is one of the room's players";
    json cleaned =
        players[next]->WaitFor("player_left", [&](const json& e) { return e["actor"] == oldMaster; });
    ASSERT_FALSE(cleaned.is_null());
    EXPECT_EQ(cleaned["size"], json({0, 1, 0, 1, 1, 1}));
    for (std::size_t i : {1u, 3u, 4u, 5u}) {
        json removed = players[i]->WaitFor(
            "tank_removed", [&](const json& e) { return e["view"].get<int>() / 1000 == oldMaster; });
        EXPECT_FALSE(removed.is_null()) << "the old master's tank is gone on player " << i;
    }
    for (auto& p : players)
        if (p->Alive()) {
            EXPECT_EQ(p->Quit(), 0);
        }
}

}  // namespace
