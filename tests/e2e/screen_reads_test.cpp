// What a player reads on the screen of the shipped client, checked by its UI script (`expect`):
// the HUD's token counter after a kill, offline and online against the real relay, and the
// menu's message after the relay stopped or the network went in the middle of a match.

#include <gtest/gtest.h>

#include <memory>

#include "api/server_process.h"
#include "e2e/client_process.h"
#include "engine/temp_dir.h"
#include "support/udp_proxy.h"

namespace e2e {
namespace {

// The kills this client's tank made (its views are numbered from its actor times 1000; offline,
// the local tank is the one spawned as "mine").
std::vector<json> MyKills(const ClientProcess& c) {
    int view = 0;
    for (const json& t : c.Events("tank_spawned"))
        if (t.value("mine", false)) view = t.value("view", 0);
    std::vector<json> out;
    for (const json& k : c.Events("kill"))
        if (k["killer"].is_object() && k["killer"].value("view", -1) == view) out.push_back(k);
    return out;
}

// A guest's tokens start at 0 and a kill earns 100 less the 10 % tax.
constexpr const char* kAfterOneKill = "90";

TEST(ScreenReads, OfflineTheHudTokenCounterShowsTheBalanceAfterAKill) {
    enginetest::TempDir dir;
    // The bot driver steers the player's tank until it has destroyed a bot.
    ClientProcess client(dir.path(), "offline",
                         std::string("wait-for hud.aim_stick 60\n"
                                     "expect stats.tokens 0\n"
                                     "expect stats.tokens ") +
                             kAfterOneKill + " 900\nquit\n",
                         {"--offline", "--map", "0", "--autopilot", "--seed", "5"});
    ASSERT_EQ(client.Wait(240), 0) << client.Report();
    const std::vector<json> kills = MyKills(client);
    ASSERT_FALSE(kills.empty()) << client.Report();
    EXPECT_EQ(kills[0]["reward"], 90);
}

TEST(ScreenReads, OnlineTheHudTokenCounterShowsTheBalanceAfterAKill) {
    net::test::RelayProcess relay({"eu"});
    enginetest::TempDir bobDir, annDir;
    std::vector<std::string> play = RelaySettings(relay, {"eu"});
    play.insert(play.begin(), {"--play", "eu", "--map", "0"});
    // Bob waits in the room, a target that does not fire back.
    ClientProcess bob(bobDir.path(), "bob", "wait-for hud.aim_stick 60\n", play);
    ASSERT_TRUE(bob.Until([&] { return !bob.Events("script_done").empty(); })) << bob.Report();
    // Ann enters second (the spawn point east of Bob's), drives west and fires at him.
    std::string shots;
    for (int i = 0; i < 8; ++i) shots += "key Space\nwait 1.2\n";
    ClientProcess ann(annDir.path(), "ann",
                      "wait-for hud.aim_stick 60\nexpect stats.tokens 0\nhold A 2.2\n" + shots +
                          "expect stats.tokens " + kAfterOneKill + " 10\nquit\n",
                      play);
    ASSERT_EQ(ann.Wait(), 0) << ann.Report();
    const std::vector<json> kills = MyKills(ann);
    ASSERT_FALSE(kills.empty()) << ann.Report();
    EXPECT_EQ(kills[0]["reward"], 90);
    EXPECT_EQ(bob.Quit(), 0) << bob.Report();
}

// A guest goes from the menu into a match, and waits there until the test takes the connection
// away; then it reads the menu's message.
std::string DroppedScript(const std::string& reason) {
    return steps::GuestStart() + steps::MenuToMatch() +
           "expect information.panel \"Connection lost\" 60\n"
           "expect information.panel \"" +
           reason +
           "\"\n"
           "wait-for menu.play\n"
           "quit\n";
}

bool InMatch(const ClientProcess& c) {
    for (const json& t : c.Events("tank_spawned"))
        if (t.value("mine", false)) return true;
    return false;
}

// The message dialog opened on the main menu after the match, titled "Connection lost".
void ExpectToldOnTheMenu(const ClientProcess& c) {
    const std::vector<json> e = c.Events();
    const int match = IndexOf(e, "joined_room");
    ASSERT_GE(match, 0) << c.Report();
    const int menu = IndexOf(e, "scene_loaded", match, [](const json& j) { return j["index"] == 1; });
    ASSERT_GT(menu, match) << "back on the main menu: " << c.Report();
    const int told =
        IndexOf(e, "panel_opened", menu, [](const json& j) { return j["name"] == "information"; });
    ASSERT_GE(told, 0) << c.Report();
    EXPECT_EQ(e[told]["title"], "Connection lost");
}

const std::vector<std::string> kRegions = {"eu", "asia", "us"};

TEST(ScreenReads, ARelayStoppedMidMatchLeavesThePlayerOnTheMenuWithItsReason) {
    net::test::RelayProcess relay(kRegions);
    rftest::ApiServer server;
    enginetest::TempDir dir;
    std::vector<std::string> settings = RelaySettings(relay, kRegions);
    settings.push_back("--realtime");  // the connection's time-outs run on the wall clock
    for (auto& a : ApiSettings(server.url(), server.key())) settings.push_back(a);
    ClientProcess client(dir.path(), "stopped", DroppedScript("server shutdown"), settings);
    ASSERT_TRUE(client.Until([&] { return InMatch(client); })) << client.Report();
    ASSERT_EQ(relay.Terminate(), 0);
    ASSERT_EQ(client.Wait(), 0) << client.Report();
    ExpectToldOnTheMenu(client);
}

TEST(ScreenReads, ANetworkGoneMidMatchLeavesThePlayerOnTheMenuWithItsReason) {
    net::test::RelayProcess relay(kRegions);
    rftest::ApiServer server;
    enginetest::TempDir dir;
    // Every region through a path of its own, all cut at once while the match runs.
    std::vector<std::unique_ptr<nettest::UdpProxy>> paths;
    std::vector<std::string> settings = {"--realtime", "--set", "net.app_id=rivetfall-test"};
    for (const std::string& r : kRegions) {
        paths.push_back(std::make_unique<nettest::UdpProxy>(relay.AddressOf(r), nettest::PathFaults{}));
        settings.insert(settings.end(), {"--set", "net.regions." + r + "=" + paths.back()->address()});
    }
    for (auto& a : ApiSettings(server.url(), server.key())) settings.push_back(a);
    ClientProcess client(dir.path(), "cut", DroppedScript("server timeout"), settings);
    ASSERT_TRUE(client.Until([&] { return InMatch(client); })) << client.Report();
    for (auto& p : paths) p->SetFaults({.loss = 1});
    ASSERT_EQ(client.Wait(), 0) << client.Report();
    ExpectToldOnTheMenu(client);
    const std::vector<json> dropped = client.Events("disconnected");
    ASSERT_FALSE(dropped.empty()) << client.Report();
    EXPECT_EQ(dropped.back()["name"], "server timeout");
}

}  // namespace
}  // namespace e2e
