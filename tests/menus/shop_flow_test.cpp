// The shop and the ranking end to end: the shipped client, driven by UI scripts, against the
// real rivetfall-relay and rivetfall-api. A signed-in player and a guest each earn tokens by a
// kill in an online match, buy a skin in the shop, and after a restart find the balance, the
// skin on their tank in the next match, and the ranking (the guest's without a row of theirs).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api_client.h"
#include "api/server_process.h"
#include "engine/temp_dir.h"
#include "net/relay_process.h"
#include "support/child_process.h"

namespace {
using nlohmann::json;

using proctest::JsonLines;
using proctest::Named;
using proctest::Slurp;

// One run of the client, in the background until Wait() or the destructor ends it.
class Client : public proctest::ChildProcess {
  public:
    Client(const std::vector<std::string>& args, std::string output)
        : ChildProcess(args, output), output_(std::move(output)) {}
    std::string output() const { return Slurp(output_); }

  private:
    std::string output_;
};

// Waits until the events file holds an event of that name.
bool WaitForEvent(const std::string& events, const std::string& name, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (!Named(JsonLines(events), name).empty()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

// The steps from the main menu into a free-for-all on the region "eu" and the Foundry, chosen
// in the map drop-down whatever the map of the day (hunter and target meet in its room).
const char* const kIntoMatch =
    "wait-for menu.play 30\n"
    "wait 2\n"  // the menu's first loading overlay
    "tap menu.play\n"
    "wait-for modes.region.eu 20\n"
    "wait 3\n"  // every region measured
    "tap modes.region.eu\n"
    "tap modes.map\n"
    "wait 0.3\n"
    "tap modes.map.0\n"
    "wait 0.3\n"
    "tap modes.play\n"
    "wait-for hud.aim_stick 30\n";

// The hunter's match: the autopilot plays until its first kill, then the player gives up,
// buys the skin "Steel" (50 tokens) in the shop and closes it.
const char* const kEarnAndBuy =
    "expect hud.kills 1 150\n"
    "key Escape\n"
    "wait-for pause.give_up 10\n"
    "tap pause.give_up\n"
    "wait-for menu.shop 30\n"
    "wait 1\n"
    "tap menu.shop\n"
    "wait-for shop.tab.skins 5\n"
    "wait 0.5\n"  // the frame pops in
    "tap shop.tab.skins\n"
    "wait 0.5\n"
    "tap shop.skin.1\n"
    "wait-for information.panel 5\n"
    "wait 0.5\n"
    "tap dialog.ok\n"
    "wait 0.5\n"
    "tap shop.close\n"
    "wait 2\n"  // the report reaches the server
    "quit\n";

// After a restart: the ranking, then a match in which the new skin drives.
const char* const kRankingThenMatch =
    "wait-for menu.ranking 30\n"
    "wait 2\n"
    "tap menu.ranking\n"
    "wait 0.5\n"
    "wait-for ranking.me 20\n"
    "wait 1\n"
    "tap ranking.close\n"
    "wait 1\n";

class ShopFlow : public ::testing::Test {
  protected:
    ShopFlow() : relay({"eu", "asia", "us"}) {}

    std::vector<std::string> Args(const std::string& data, const std::string& events,
                                  const std::string& script, bool autopilot) {
        std::vector<std::string> a = {net::test::RelayProcess::BinDir() + "/rivetfall",
                                      "--headless",
                                      "--realtime",
                                      "--data-dir",
                                      data,
                                      "--events",
                                      events,
                                      "--set",
                                      "net.app_id=rivetfall-test",
                                      "--set",
                                      "api.server_host_url=" + api.url(),
                                      "--set",
                                      "api.key=" + api.key()};
        for (const char* r : {"eu", "asia", "us"})
            a.insert(a.end(), {"--set", std::string("net.regions.") + r + "=" + relay.AddressOf(r)});
        if (!script.empty()) a.insert(a.end(), {"--script", script});
        if (autopilot) a.push_back("--autopilot");
        return a;
    }
    // The rewards of this client's kills (its views are numbered from its actor times 1000).
    static int Earned(const std::vector<json>& events) {
        auto joined = Named(events, "joined_room");
        if (joined.empty()) return 0;
        const int actor = joined[0]["actor"].get<int>();
        int tokens = 0;
        for (auto& k : Named(events, "kill"))
            if (k["killer"].is_object() && k["killer"].value("view", 0) / 1000 == actor)
                tokens += k["reward"].get<int>();
        return tokens;
    }
    static json MyTank(const std::vector<json>& events) {
        for (auto& t : Named(events, "tank_spawned"))
            if (t.value("mine", false)) return t;
        return json();
    }

    net::test::RelayProcess relay;
    rftest::ApiServer api;
    enginetest::TempDir dir;
};

TEST_F(ShopFlow, ASignedInPlayerEarnsBuysASkinAndFindsBalanceRankAndSkinAfterARestart) {
    api.AddAccount("ann@example.org", "correct horse", "Ann");
    api.AddAccount("bob@example.org", "battery staple", "Bob");
    auto signIn = [](const std::string& email, const std::string& password) {
        return "wait-for loading.login 30\n"
               "tap loading.login\n"
               "wait-for login.email 10\n"
               "type login.email " +
               email + "\ntype login.password " + password +
               "\ntap login.submit\n"
               "wait-for loading.tap_to_start 30\n"
               "tap loading.tap_to_start\n";
    };
    // Bob waits in the room, a target that does not fire back.
    const std::string bobEvents = dir.path() + "/bob.jsonl";
    Client bob(
        Args(dir.path() + "/bob", bobEvents,
             dir.Write("bob.txt", signIn("bob@example.org", "battery staple") + kIntoMatch + "wait 200\n"),
             false),
        dir.path() + "/bob.out");
    ASSERT_TRUE(WaitForEvent(bobEvents, "joined_room", 90)) << Slurp(bobEvents);

    const std::string annEvents = dir.path() + "/ann.jsonl";
    {
        Client ann(
            Args(dir.path() + "/ann", annEvents,
                 dir.Write("ann1.txt", signIn("ann@example.org", "correct horse") + kIntoMatch + kEarnAndBuy),
                 true),
            dir.path() + "/ann1.out");
        ASSERT_EQ(ann.Wait(240), 0) << ann.output() << Slurp(annEvents);
    }
    const std::vector<json> first = JsonLines(annEvents);
    const int earned = Earned(first);
    ASSERT_GE(earned, 90) << "a kill pays 100 less the server's 10 % tax";
    auto bought = Named(first, "purchase");
    ASSERT_EQ(bought.size(), 1u) << Slurp(annEvents);
    EXPECT_EQ(bought[0]["result"], "bought");
    EXPECT_EQ(bought[0]["id"], 1);
    EXPECT_EQ(bought[0]["token"], earned - 50);
    std::ofstream(annEvents, std::ios::trunc).close();

    // Restarted with the stored sign-in: the balance comes from the server, the ranking puts Ann
    // first with what she earned in play (the purchase is not play), and her tank wears Steel.
    {
        Client ann(Args(dir.path() + "/ann", annEvents,
                        dir.Write("ann2.txt", std::string("wait-for loading.tap_to_start 30\n"
                                                          "tap loading.tap_to_start\n") +
                                                  kRankingThenMatch + kIntoMatch + "wait 1\nquit\n"),
                        false),
                   dir.path() + "/ann2.out");
        ASSERT_EQ(ann.Wait(150), 0) << ann.output() << Slurp(annEvents);
    }
    const std::vector<json> second = JsonLines(annEvents);
    auto loaded = Named(second, "progress_loaded");
    ASSERT_EQ(loaded.size(), 1u) << Slurp(annEvents);
    EXPECT_FALSE(loaded[0]["guest"].get<bool>());
    EXPECT_EQ(loaded[0]["token"], earned - 50);
    EXPECT_EQ(loaded[0]["pending_updates"], 0) << "every change reached the server";
    auto ranking = Named(second, "ranking_shown");
    ASSERT_EQ(ranking.size(), 1u) << Slurp(annEvents);
    EXPECT_EQ(ranking[0]["rank"], 1);
    EXPECT_EQ(ranking[0]["score"], earned);
    EXPECT_EQ(ranking[0]["first"], "Ann");
    EXPECT_NE(ranking[0]["end"].get<std::string>().find(" remaining"), std::string::npos);
    const json tank = MyTank(second);
    ASSERT_FALSE(tank.is_null()) << Slurp(annEvents);
    EXPECT_EQ(tank["skin"], 1);
}

TEST_F(ShopFlow, AGuestEarnsBuysASkinKeepsItOnTheDeviceAndHasNoRowInTheRanking) {
    // A signed-in score on the server, for the guest's ranking to show.
    api.AddAccount("cy@example.org", "password3", "Cy");
    {
        rftest::ApiClient c(api.port(), api.key());
        const std::string token = c.SignIn("cy@example.org", "password3");
        const json info = c.UserInfo(token, "1.2.0");
        ASSERT_EQ(c.Post("/api/game/rivetfall",
                         rftest::RequestEnvelope("UpdateUser", info["GameSessionId"],
                                                 rftest::Update(info["UserID"], 270, 0, "Token from play")),
                         token)
                      .status,
                  201);
    }
    // A guest target in the guests' room of the Foundry.
    const std::string targetEvents = dir.path() + "/target.jsonl";
    Client target(Args(dir.path() + "/target", targetEvents,
                       dir.Write("target.txt", std::string("wait-for loading.guest 30\n"
                                                           "tap loading.guest\n"
                                                           "wait-for loading.tap_to_start 30\n"
                                                           "tap loading.tap_to_start\n") +
                                                   kIntoMatch + "wait 200\n"),
                       false),
                  dir.path() + "/target.out");
    ASSERT_TRUE(WaitForEvent(targetEvents, "joined_room", 90)) << Slurp(targetEvents);

    const std::string events = dir.path() + "/guest.jsonl";
    {
        Client guest(Args(dir.path() + "/guest", events,
                          dir.Write("guest1.txt", std::string("wait-for loading.guest 30\n"
                                                              "tap loading.guest\n"
                                                              "wait-for loading.tap_to_start 30\n"
                                                              "tap loading.tap_to_start\n") +
                                                      kIntoMatch + kEarnAndBuy),
                          true),
                     dir.path() + "/guest1.out");
        ASSERT_EQ(guest.Wait(240), 0) << guest.output() << Slurp(events);
    }
    const std::vector<json> first = JsonLines(events);
    const int earned = Earned(first);
    ASSERT_GE(earned, 90) << Slurp(events);
    auto bought = Named(first, "purchase");
    ASSERT_EQ(bought.size(), 1u) << Slurp(events);
    EXPECT_EQ(bought[0]["token"], earned - 50);
    std::ofstream(events, std::ios::trunc).close();

    // Restarted: the guest's save on the device starts at once; the ranking lists Cy but no
    // row is the guest's own, and the tank wears Steel.
    {
        Client guest(Args(dir.path() + "/guest", events,
                          dir.Write("guest2.txt", std::string("wait-for loading.tap_to_start 30\n"
                                                              "tap loading.tap_to_start\n") +
                                                      kRankingThenMatch + kIntoMatch + "wait 1\nquit\n"),
                          false),
                     dir.path() + "/guest2.out");
        ASSERT_EQ(guest.Wait(150), 0) << guest.output() << Slurp(events);
    }
    const std::vector<json> second = JsonLines(events);
    auto loaded = Named(second, "progress_loaded");
    ASSERT_EQ(loaded.size(), 1u) << Slurp(events);
    EXPECT_TRUE(loaded[0]["guest"].get<bool>());
    EXPECT_EQ(loaded[0]["token"], earned - 50);
    auto ranking = Named(second, "ranking_shown");
    ASSERT_EQ(ranking.size(), 1u) << Slurp(events);
    EXPECT_EQ(ranking[0]["rows"], 1);
    EXPECT_EQ(ranking[0]["first"], "Cy");
    EXPECT_EQ(ranking[0]["rank"], 0);
    EXPECT_EQ(ranking[0]["score"], 0);
    const json tank = MyTank(second);
    ASSERT_FALSE(tank.is_null()) << Slurp(events);
    EXPECT_EQ(tank["skin"], 1);
}

}  // namespace
