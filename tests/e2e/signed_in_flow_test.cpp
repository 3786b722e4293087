// Signed-in players through the shipped client against the real relay and the real game API
// server: e-mail sign-in on the login pop-up, a match from join to quit with its tracking in the
// analytics file and on the server, a restart that plays with the stored sign-in (`--play`), a
// kill that pays tokens, the balances on the server after the client quit and on a second device.

#include <gtest/gtest.h>

#include <sstream>

#include "api/server_process.h"
#include "e2e/client_process.h"
#include "engine/temp_dir.h"
#include "support/fixed_day.h"

namespace e2e {
namespace {

class SignedInFlow : public ::testing::Test {
  protected:
    SignedInFlow() {
        server.AddAccount("ann@example.org", "correct horse", "Ann");
        server.AddAccount("bob@example.org", "battery staple", "Bob");
        for (auto& a : RelaySettings(relay, {"eu", "asia", "us"})) settings.push_back(a);
        for (auto& a : ApiSettings(server.url(), server.key())) settings.push_back(a);
        for (auto& a : proctest::ClientOnFoundryDay()) settings.push_back(a);
    }
    std::string Balance(const std::string& email, const std::string& column) {
        auto rows = Rows(server.db(), "SELECT " + column + " FROM accounts WHERE email = '" + email + "'");
        return rows.empty() ? "" : rows[0][0];
    }
    std::string Id(const std::string& email) { return Balance(email, "id"); }
    // The server's tracking events of an account: "event id data", oldest first.
    std::vector<std::string> ServerEvents(const std::string& email) {
        std::vector<std::string> out;
        for (auto& r : Rows(server.db(), "SELECT event_id, data FROM analytics WHERE account_id = " +
                                             Id(email) + " ORDER BY id"))
            out.push_back(r[0] + " " + r[1]);
        return out;
    }
    // Waits until a query of the server gives `value` (updates arrive in their own time).
    bool ServerHas(const std::string& email, const std::string& column, const std::string& value,
                   ClientProcess& client) {
        return client.Until([&] { return Balance(email, column) == value; }, 120);
    }

    net::test::RelayProcess relay{{"eu", "asia", "us"}};
    // The matches are on the Foundry, whose lava the scripts drive into.
    rftest::ApiServer server{proctest::ServerOnFoundryDay()};
    std::vector<std::string> settings;
};

TEST_F(SignedInFlow, EmailSignInThroughTheScreensAMatchFromJoinToQuitAndItsEventsOnTheServer) {
    enginetest::TempDir dir;
    ClientProcess ann(dir.path(), "ann",
                      steps::EmailSignIn("ann@example.org", "correct horse") + steps::MenuToMatch() +
                          steps::LavaDeathAndPlayAgain() + steps::GiveUpToMenu(),
                      settings);
    ASSERT_TRUE(ann.Until([&] { return !ann.Events("script_done").empty(); }, 180)) << ann.Report();
    // One heart to enter, one for the death; the respawn after play again costs nothing more.
    EXPECT_TRUE(ServerHas("ann@example.org", "heart", "8", ann)) << Balance("ann@example.org", "heart");
    EXPECT_TRUE(ann.Until([&] { return ServerEvents("ann@example.org").size() >= 3; }))
        << "the events were sent while the client ran";
    ASSERT_EQ(ann.Quit(), 0) << ann.Report();

    const std::vector<json> e = ann.Events();
    const int signedIn = IndexOf(e, "signed_in");
    ASSERT_GE(signedIn, 0) << ann.Report();
    EXPECT_EQ(e[signedIn]["kind"], "EMAIL");
    EXPECT_EQ(e[signedIn]["guest"], false);
    const int progress = IndexOf(e, "progress_loaded", signedIn);
    ASSERT_GT(progress, signedIn);
    EXPECT_EQ(e[progress]["heart"], 10);
    const int joined = IndexOf(e, "joined_room", progress);
    const int left = IndexOf(e, "match_left", joined);
    ASSERT_GT(joined, 0) << ann.Report();
    ASSERT_GT(left, joined) << ann.Report();
    EXPECT_GT(IndexOf(e, "scene_loaded", left, [](const json& j) { return j["index"] == 1; }), left);

    // The same three events in the analytics file (with the account's id) and on the server.
    std::vector<std::string> tracked;
    for (const json& t : ann.Events("tracked")) {
        tracked.push_back(t["name"]);
        EXPECT_EQ(t["server"], true);
    }
    EXPECT_EQ(tracked, (std::vector<std::string>{"START_ROUND", "USE_HEART", "END_ROUND"}));
    std::vector<json> logged;
    for (const json& a : ann.Analytics())
        if (a.value("op", "") == "log_event" && a["name"] != "game_action") logged.push_back(a);
    ASSERT_EQ(logged.size(), 3u) << Slurp(dir.path() + "/analytics.jsonl");
    EXPECT_EQ(logged[0]["name"], "START_ROUND");
    EXPECT_FALSE(logged[0].contains("params")) << "the start of a round has the user id only";
    const std::string id = Id("ann@example.org");
    EXPECT_EQ(logged[1]["params"], (json{{"Hearts", "1"}, {"Level", "1"}, {"UserID", id}}));
    EXPECT_EQ(logged[2]["params"], (json{{"Level", "1"}, {"Token", "0"}, {"UserID", id}}));
    EXPECT_EQ(
        ServerEvents("ann@example.org"),
        (std::vector<std::string>{"0 {}", "2 {\"Level\":1,\"Hearts\":1}", "1 {\"Level\":1,\"Token\":0}"}));
    EXPECT_TRUE(ServerEvents("bob@example.org").empty());

    // Every request of the run reached the API's own paths, joined with one "/" to the base URL.
    std::istringstream log(server.Log());
    int requests = 0;
    for (std::string line; std::getline(log, line);) {
        EXPECT_EQ(line.find(" POST //"), std::string::npos) << line;
        requests += line.find(" POST /api/") != std::string::npos;
    }
    EXPECT_GE(requests, 4) << server.Log();
}

// Ann and Bob signed in on their devices before. A guest plays in a region; Bob, restarted with his
// stored sign-in, waits in a match there; so does Ann, who meets Bob (never the guest) and shoots him.
TEST_F(SignedInFlow, ARestartPlaysWithTheStoredSignInAKillPaysAndTheServerAndASecondDeviceHoldIt) {
    enginetest::TempDir annDir, bobDir, guestDir, secondDir;
    {
        ClientProcess ann(annDir.path(), "sign-in",
                          steps::EmailSignIn("ann@example.org", "correct horse") + "quit\n", settings);
        ClientProcess bob(bobDir.path(), "sign-in",
                          steps::EmailSignIn("bob@example.org", "battery staple") + "quit\n", settings);
        ASSERT_EQ(ann.Wait(), 0) << ann.Report();
        ASSERT_EQ(bob.Wait(), 0) << bob.Report();
    }
    std::vector<std::string> play = settings;
    play.insert(play.begin(), {"--play", "eu"});
    ClientProcess guest(guestDir.path(), "guest", "wait-for hud.aim_stick 60\n", play);
    ASSERT_TRUE(guest.Until([&] { return !guest.Events("script_done").empty(); })) << guest.Report();
    ClientProcess bob(bobDir.path(), "play", "wait-for hud.aim_stick 60\n", play);
    ASSERT_TRUE(bob.Until([&] { return !bob.Events("script_done").empty(); })) << bob.Report();

    // Ann enters second (the next spawn point, east of Bob's), drives west and fires at him.
    std::string shots;
    for (int i = 0; i < 8; ++i) shots += "key Space\nwait 1.2\n";
    ClientProcess ann(annDir.path(), "play",
                      "wait-for hud.aim_stick 60\nhold A 2.2\n" + shots +
                          "tap hud.home\nwait-for home.confirm 10\nwait 0.5\ntap home.confirm\n",
                      play);
    ASSERT_EQ(ann.Wait(), 0) << ann.Report();
    const std::vector<json> e = ann.Events();
    const int loaded = IndexOf(e, "progress_loaded");
    ASSERT_GE(loaded, 0) << ann.Report();
    EXPECT_EQ(e[loaded]["guest"], false);
    EXPECT_EQ(e[loaded]["heart"], 10) << "the account the server holds, loaded before the match";
    const int joined = IndexOf(e, "joined_room", loaded);
    ASSERT_GT(joined, loaded) << "the match starts once the account is loaded: " << ann.Report();
    EXPECT_EQ(e[joined]["room"], bob.Events("joined_room").at(0)["room"]) << "signed-in players meet";
    EXPECT_NE(e[joined]["room"], guest.Events("joined_room").at(0)["room"]) << "a guest plays apart";
    const int kill = IndexOf(e, "kill", joined);
    ASSERT_GT(kill, 0) << ann.Report();
    EXPECT_EQ(e[kill]["victim"]["name"], "Bob");
    EXPECT_EQ(e[kill]["reward"], 90) << "100 less the server's 10 % tax";

    // The run ended with its changes on the server: the kill's tokens, the entry heart (home with
    // another player in the room gives nothing back and tracks the heart), and the round's events.
    EXPECT_EQ(Balance("ann@example.org", "token"), "90");
    EXPECT_EQ(Balance("ann@example.org", "heart"), "9");
    std::vector<std::string> tracked;
    for (const json& t : ann.Events("tracked")) tracked.push_back(t["name"]);
    EXPECT_EQ(tracked, (std::vector<std::string>{"START_ROUND", "USE_HEART", "END_ROUND"}));
    EXPECT_EQ(
        ServerEvents("ann@example.org"),
        (std::vector<std::string>{"0 {}", "2 {\"Level\":0,\"Hearts\":1}", "1 {\"Level\":0,\"Token\":90}"}))
        << "no deaths in this match, 90 tokens earned";
    EXPECT_EQ(bob.Quit(), 0) << bob.Report();
    EXPECT_EQ(guest.Quit(), 0) << guest.Report();

    // A second device signing in sees the same balances.
    ClientProcess second(secondDir.path(), "sign-in",
                         steps::EmailSignIn("ann@example.org", "correct horse") + "quit\n", settings);
    ASSERT_EQ(second.Wait(), 0) << second.Report();
    const auto other = second.Events("progress_loaded");
    ASSERT_EQ(other.size(), 1u) << second.Report();
    EXPECT_EQ(other[0]["token"], 90);
    EXPECT_EQ(other[0]["heart"], 9);
}

// Signing out in the settings ends the access token on the server too, and the next start asks again.
TEST_F(SignedInFlow, SigningOutInTheSettingsEndsTheTokenOnTheServerAndTheNextStartAsksAgain) {
    enginetest::TempDir dir;
    auto tokens = [&] {
        return Rows(server.db(),
                    "SELECT COUNT(*) FROM access_tokens WHERE account_id = " + Id("ann@example.org"))[0][0];
    };
    ClientProcess ann(dir.path(), "sign-out",
                      steps::EmailSignIn("ann@example.org", "correct horse") +
                          "tap menu.settings\n"
                          "wait-for settings.sign_in 30\n"
                          "wait 0.5\n"
                          "tap settings.sign_in\n"
                          "wait-for loading.login 60\n"
                          "wait-for loading.guest 60\n",
                      settings);
    ASSERT_TRUE(ann.Until([&] { return !ann.Events("script_done").empty(); }, 180)) << ann.Report();
    EXPECT_TRUE(ann.Until([&] { return tokens() == "0"; })) << "tokens left: " << tokens();
    ASSERT_EQ(ann.Quit(), 0) << ann.Report();
    const std::vector<json> e = ann.Events();
    EXPECT_GT(IndexOf(e, "scene_loaded", IndexOf(e, "progress_loaded"),
                      [](const json& j) { return j["index"] == 0; }),
              0)
        << "signing out starts over at the start-up screen: " << ann.Report();

    ClientProcess again(dir.path(), "again", "wait-for loading.login 60\nwait-for loading.guest 10\nquit\n",
                        settings);
    ASSERT_EQ(again.Wait(), 0) << again.Report();
    EXPECT_TRUE(again.Events("signed_in").empty()) << "no stored sign-in is left: " << again.Report();
}

}  // namespace
}  // namespace e2e
