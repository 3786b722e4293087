// One headless client on the real relay, driven by a UI script: it joins, its tank spawns, the
// keys drive it and Space fires, and the events file records all of it up to the quit.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/temp_dir.h"
#include "net/relay_process.h"

namespace {
using nlohmann::json;

std::vector<json> Events(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back(j);
    }
    return out;
}

std::vector<json> All(const std::vector<json>& events, const std::string& name) {
    std::vector<json> out;
    for (auto& e : events)
        if (e.value("event", "") == name) out.push_back(e);
    return out;
}

// Runs the client to its end (killed after `seconds`); returns its exit status, -1 if killed.
int RunClient(const std::vector<std::string>& args, const std::string& output, double seconds) {
    pid_t pid = fork();
    if (pid == 0) {
        if (FILE* f = std::fopen(output.c_str(), "w")) {
            dup2(fileno(f), 1);
            dup2(fileno(f), 2);
        }
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

}  // namespace

TEST(ScriptedPlay, KeysDriveTheTankSpaceFiresAndTheEventsShowJoinSpawnShotsAndQuit) {
    net::test::RelayProcess relay({"eu"});
    enginetest::TempDir dir;
    std::string events = dir.path() + "/f.jsonl";
    std::string script = dir.Write("s.txt",
                                   "# the sticks show once the local tank is up\n"
                                   "wait-for hud.aim_stick 30\n"
                                   "hold W 1\n"
                                   "key Space\n"
                                   "wait 1\n"
                                   "key Space\n"
                                   "wait 0.5\n"
                                   "quit\n");
    std::vector<std::string> args = {net::test::RelayProcess::BinDir() + "/rivetfall",
                                     "--headless",
                                     "--play",
                                     "eu",
                                     "--data-dir",
                                     dir.path(),
                                     "--events",
                                     events,
                                     "--script",
                                     script,
                                     "--set",
                                     "net.regions.eu=" + relay.AddressOf("eu"),
                                     "--set",
                                     "net.app_id=rivetfall-test"};
    std::string output = dir.path() + "/output.txt";
    int status = RunClient(args, output, 120);
    ASSERT_EQ(status, 0) << Slurp(output);

    std::vector<json> e = Events(events);
    auto joined = All(e, "joined_room");
    ASSERT_EQ(joined.size(), 1u) << Slurp(events);
    const int actor = joined[0]["actor"].get<int>();
    EXPECT_EQ(joined[0]["master"], actor) << "alone, it made the room";

    json spawn;
    for (auto& s : All(e, "tank_spawned"))
        if (s["view"].get<int>() / 1000 == actor) spawn = s;
    ASSERT_FALSE(spawn.is_null()) << Slurp(events);

    auto shots = All(e, "shot");
    ASSERT_EQ(shots.size(), 2u) << "one shot per Space, a second apart: " << Slurp(events);
    for (auto& s : shots) EXPECT_EQ(s["view"], spawn["view"]);
    // The held W drove the tank away from its spawn point before it fired.
    if (shots[0].contains("from")) {
        double dx = shots[0]["from"][0].get<double>() - spawn["position"][0].get<double>();
        double dz = shots[0]["from"][2].get<double>() - spawn["position"][2].get<double>();
        EXPECT_GT(std::hypot(dx, dz), 3.0) << shots[0].dump() << " " << spawn.dump();
    }
    EXPECT_LT(joined[0]["t"].get<double>(), spawn["t"].get<double>());
    EXPECT_LT(spawn["t"].get<double>(), shots[0]["t"].get<double>());
    auto quit = All(e, "quit");
    ASSERT_EQ(quit.size(), 1u) << Slurp(events);
    EXPECT_EQ(quit[0]["status"], 0);
    EXPECT_LT(shots.back()["t"].get<double>(), quit[0]["t"].get<double>());
}
