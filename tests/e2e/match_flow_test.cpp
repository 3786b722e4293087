// A guest's whole way through the shipped client, driven by its UI script against the real relay
// and game API server: the start-up screens, the main menu and the game-mode panel, a match in
// which the tank drives into the lava, the death panel, play again, the pause menu, give up, and
// the main menu again; read back from the events and analytics files.

#include <gtest/gtest.h>

#include <cmath>

#include "api/server_process.h"
#include "e2e/client_process.h"
#include "engine/temp_dir.h"
#include "support/fixed_day.h"

namespace e2e {
namespace {

double Distance(const json& position, double x, double z) {
    return std::hypot(position[0].get<double>() - x, position[2].get<double>() - z);
}

TEST(GuestFlow, FirstStartIntoAMatchDiesInTheLavaPlaysAgainGivesUpAndIsBackInTheMenu) {
    net::test::RelayProcess relay({"eu", "asia", "us"});
    // On the Foundry, whose lava the script drives into.
    rftest::ApiServer server{proctest::ServerOnFoundryDay()};
    enginetest::TempDir dir;
    std::vector<std::string> settings = RelaySettings(relay, {"eu", "asia", "us"});
    for (auto& a : ApiSettings(server.url(), server.key())) settings.push_back(a);
    for (auto& a : proctest::ClientOnFoundryDay()) settings.push_back(a);
    ClientProcess client(dir.path(), "guest",
                         steps::GuestStart() + steps::MenuToMatch() + steps::LavaDeathAndPlayAgain() +
                             steps::GiveUpToMenu() + "quit\n",
                         settings);
    ASSERT_EQ(client.Wait(), 0) << client.Report();
    const std::vector<json> e = client.Events();
    const std::string report = client.Report();

    // Start-up: a guest with the defaults, then the main menu.
    const int signedIn = IndexOf(e, "signed_in");
    ASSERT_GE(signedIn, 0) << report;
    EXPECT_EQ(e[signedIn]["kind"], "GUEST");
    EXPECT_EQ(e[signedIn]["guest"], true);
    const int progress = IndexOf(e, "progress_loaded");
    ASSERT_GT(progress, signedIn) << report;
    EXPECT_EQ(e[progress]["heart"], 10);
    const int menu = IndexOf(e, "scene_loaded", progress, [](const json& j) { return j["index"] == 1; });
    ASSERT_GT(menu, progress) << report;

    // The match: the tank at the first spawn point.
    const int joined = IndexOf(e, "joined_room", menu);
    ASSERT_GT(joined, menu) << report;
    const int spawned =
        IndexOf(e, "tank_spawned", joined, [](const json& j) { return j.value("mine", false); });
    ASSERT_GT(spawned, joined) << report;
    const int view = e[spawned]["view"];
    EXPECT_LT(Distance(e[spawned]["position"], -14, -14), 0.01) << e[spawned].dump();
    auto mine = [view](const json& j) { return j.value("view", 0) == view; };

    // The lava: a death without a killer, "KILLED BY YOURSELF", the flame in the feed, the death panel.
    const int death = IndexOf(e, "death", spawned, mine);
    ASSERT_GT(death, spawned) << report;
    EXPECT_EQ(e[death]["killer"], 0);
    const int killedBy = IndexOf(e, "killed_by", death);
    ASSERT_GT(killedBy, 0) << report;
    EXPECT_EQ(e[killedBy]["name"], "YOURSELF");
    const int feed = IndexOf(e, "kill_feed", death);
    ASSERT_GT(feed, 0) << report;
    EXPECT_EQ(e[feed]["killer"], "");
    EXPECT_EQ(e[feed]["icon"], "icon_flame");
    const int panel = IndexOf(e, "panel_opened", death, [](const json& j) { return j["name"] == "death"; });
    ASSERT_GT(panel, 0) << "a guest gets the death panel with play again: " << report;
    EXPECT_EQ(IndexOf(e, "panel_opened", death, [](const json& j) { return j["name"] == "death_no_heart"; }),
              -1);

    // Play again: the panel closes, the tank comes back at the next spawn point and lives there.
    const int closed = IndexOf(e, "panel_closed", panel, [](const json& j) { return j["name"] == "death"; });
    ASSERT_GT(closed, panel) << report;
    const int respawn = IndexOf(e, "respawn", closed, mine);
    ASSERT_GT(respawn, closed) << report;
    EXPECT_EQ(e[respawn]["slot"], 1);
    EXPECT_LT(Distance(e[respawn]["position"], 14, -14), 3.0) << e[respawn].dump();
    EXPECT_EQ(IndexOf(e, "death", respawn, mine), -1) << "the respawned tank died again: " << report;

    // Pause, give up, the main menu.
    const int pause = IndexOf(e, "panel_opened", respawn, [](const json& j) { return j["name"] == "pause"; });
    ASSERT_GT(pause, respawn) << report;
    const int left = IndexOf(e, "match_left", pause);
    ASSERT_GT(left, pause) << report;
    EXPECT_EQ(e[left]["kicked"], false);
    const int back = IndexOf(e, "scene_loaded", left, [](const json& j) { return j["index"] == 1; });
    ASSERT_GT(back, left) << "give up leads to the main menu: " << report;
    const int quit = IndexOf(e, "quit", back);
    ASSERT_GT(quit, back) << report;
    EXPECT_EQ(e[quit]["status"], 0);

    // Tracking: the round's start, the heart of the death and the round's end, analytics only.
    std::vector<std::string> tracked;
    for (const json& t : client.Events("tracked")) {
        tracked.push_back(t["name"]);
        EXPECT_EQ(t["server"], false) << "a guest sends nothing to the server";
    }
    EXPECT_EQ(tracked, (std::vector<std::string>{"START_ROUND", "USE_HEART", "END_ROUND"})) << report;
    EXPECT_GT(IndexOf(e, "tracked", pause, [](const json& j) { return j["name"] == "END_ROUND"; }), 0)
        << "the round ends when the match is left";
    std::vector<json> rounds;
    for (const json& a : client.Analytics())
        if (a.value("op", "") == "log_event" && a.contains("params")) rounds.push_back(a);
    ASSERT_EQ(rounds.size(), 2u) << Slurp(dir.path() + "/analytics.jsonl");
    EXPECT_EQ(rounds[0]["name"], "USE_HEART");
    EXPECT_EQ(rounds[0]["params"], (json{{"Hearts", "1"}, {"Level", "1"}, {"UserID", "Guest"}}));
    EXPECT_EQ(rounds[1]["name"], "END_ROUND");
    EXPECT_EQ(rounds[1]["params"], (json{{"Level", "1"}, {"Token", "0"}, {"UserID", "Guest"}}))
        << "one death in this match, no tokens earned";
    EXPECT_EQ(Rows(server.db(), "SELECT COUNT(*) FROM analytics")[0][0], "0");
}

// In a room another client leads (its copy decides the lava), the tank driven into the lava comes
// back at its new spawn point and lives there: nothing of its last drive carries it back.
TEST(GuestFlow, InARoomAnotherClientLeadsARespawnAfterTheLavaStaysAtTheNewSpawnPoint) {
    net::test::RelayProcess relay({"eu"});
    enginetest::TempDir masterDir, dir;
    std::vector<std::string> play = RelaySettings(relay, {"eu"});
    play.insert(play.begin(), {"--play", "eu"});
    ClientProcess master(masterDir.path(), "master", "wait-for hud.aim_stick 60\n", play);
    ASSERT_TRUE(master.Until([&] { return !master.Events("script_done").empty(); })) << master.Report();
    // This tank enters second, at the south-east spawn point: west along the edge, north into the lava.
    ClientProcess client(dir.path(), "guest",
                         "wait-for hud.aim_stick 60\n"
                         "hold A 1.6\n"
                         "hold W 2.5\n"
                         "wait-for death.play_again 30\n"
                         "tap death.play_again\n"
                         "wait-for hud.aim_stick 60\n"
                         "key Space\n"
                         "wait 3\n"
                         "quit\n",
                         play);
    ASSERT_EQ(client.Wait(), 0) << client.Report();
    const std::vector<json> e = client.Events();
    const int spawned = IndexOf(e, "tank_spawned", 0, [](const json& j) { return j.value("mine", false); });
    ASSERT_GE(spawned, 0) << client.Report();
    const int view = e[spawned]["view"];
    auto mine = [view](const json& j) { return j.value("view", 0) == view; };
    EXPECT_LT(Distance(e[spawned]["position"], 14, -14), 0.01);
    const int death = IndexOf(e, "death", spawned, mine);
    ASSERT_GT(death, 0) << client.Report();
    const int respawn = IndexOf(e, "respawn", death, mine);
    ASSERT_GT(respawn, death) << client.Report();
    const int shot = IndexOf(e, "shot", respawn, mine);
    ASSERT_GT(shot, respawn) << client.Report();
    EXPECT_LT(Distance(e[shot]["from"], e[respawn]["position"][0], e[respawn]["position"][2]), 2.5)
        << "the tank fired from where it respawned: " << e[shot].dump() << " " << e[respawn].dump();
    EXPECT_EQ(IndexOf(e, "death", respawn, mine), -1) << client.Report();
    // The leading client saw one death of it, and the respawn.
    const std::vector<json> m = master.Events();
    const int seen = IndexOf(m, "death", 0, mine);
    ASSERT_GE(seen, 0) << master.Report();
    const int back = IndexOf(m, "respawn", seen, mine);
    ASSERT_GT(back, seen) << master.Report();
    EXPECT_EQ(IndexOf(m, "death", back, mine), -1) << master.Report();
}

}  // namespace
}  // namespace e2e
