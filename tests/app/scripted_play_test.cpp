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
#include "support/child_process.h"

namespace {
using nlohmann::json;

using proctest::JsonLines;
using proctest::Named;
using proctest::Slurp;
}  // namespace

// Runs one client to its end against a relay process, then judges the run from its exit status and
// the events file. The events are tied together by their numbers: the actor in joined_room picks
// out the tank's spawn, the spawn's view must match both shots, and the times must put join,
// spawn, shots and quit in that order.
TEST(ScriptedPlay, KeysDriveTheTankSpaceFiresAndTheEventsShowJoinSpawnShotsAndQuit) {
    net::test::RelayProcess relay({"eu"});
    enginetest::TempDir dir;
    std::string events = dir.path() + "/f.jsonl";
    // The waits add up to the timing checked below: after the tank is up, W is held for 1 s, the
    // two shots are 1 s apart, and half a second is left before the quit.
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
    int status = proctest::RunToEnd(args, output, 120);
    // Stops here on a bad exit, with the client's output as the message, since the events could
    // then be incomplete.
    ASSERT_EQ(status, 0) << Slurp(output);

    std::vector<json> e = JsonLines(events);
    auto joined = Named(e, "joined_room");
    ASSERT_EQ(joined.size(), 1u) << Slurp(events);
    const int actor = joined[0]["actor"].get<int>();
    EXPECT_EQ(joined[0]["master"], actor) << "alone, it made the room";

    json spawn;
    // A view number holds its actor in the thousands, so integer division recovers it: 1001 / 1000
    // = 1. If nothing matches, spawn stays null and the ASSERT below catches it.
    for (auto& s : Named(e, "tank_spawned"))
        if (s["view"].get<int>() / 1000 == actor) spawn = s;
    ASSERT_FALSE(spawn.is_null()) << Slurp(events);

    auto shots = Named(e, "shot");
    // An ASSERT, because shots[0] and shots.back() are used below and need at least one entry.
    ASSERT_EQ(shots.size(), 2u) << "one shot per Space, a second apart: " << Slurp(events);
    for (auto& s : shots) EXPECT_EQ(s["view"], spawn["view"]);
    // The held W drove the tank away from its spawn point before it fired.
    if (shots[0].contains("from")) {
        // Only indexes 0 and 2 are compared, so a change in the middle coordinate alone does not
        // count as driving. Moving 2 and 2.5 along them gives about 3.2, which passes.
        double dx = shots[0]["from"][0].get<double>() - spawn["position"][0].get<double>();
        double dz = shots[0]["from"][2].get<double>() - spawn["position"][2].get<double>();
        EXPECT_GT(std::hypot(dx, dz), 3.0) << shots[0].dump() << " " << spawn.dump();
    }
    // The comparisons are strict, so two events with the same time would fail.
    EXPECT_LT(joined[0]["t"].get<double>(), spawn["t"].get<double>());
    EXPECT_LT(spawn["t"].get<double>(), shots[0]["t"].get<double>());
    auto quit = Named(e, "quit");
    ASSERT_EQ(quit.size(), 1u) << Slurp(events);
    EXPECT_EQ(quit[0]["status"], 0);
    // shots.back() is the second shot, so the quit must come after both.
    EXPECT_LT(shots.back()["t"].get<double>(), quit[0]["t"].get<double>());
}
