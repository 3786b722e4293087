// From launch through the menus into the arena and back, end to end: the real rivetfall-relay
// and rivetfall-api as processes, the shipped client run headless by a UI script, and its events
// file read back. Guests and signed-in players, a relay without a region, a relay that hangs or
// is gone, and settings kept across a restart.

#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>

#include "api/server_process.h"
#include "engine/temp_dir.h"
#include "menus/client_process.h"
#include "net/relay_process.h"
#include "support/fixed_day.h"

namespace {

using menustest::ClientProcess;
using menustest::Count;
using menustest::json;
using net::test::RelayProcess;

constexpr const char* kConnectionFailed = "Connection failed. \nPlease try again.";

// A first start as a guest, up to the main menu.
const std::string kGuestStart =
    "wait-for loading.guest 60\n"
    "tap loading.guest\n"
    "wait-for loading.tap_to_start 60\n"
    "tap loading.tap_to_start\n"
    "wait-for menu.play 60\n";
// A first start signed in by e-mail through the login pop-up, up to the main menu.
const std::string kSignedInStart =
    "wait-for loading.login 60\n"
    "tap loading.login\n"
    "wait-for login.email\n"
    "wait 0.5\n"
    "type login.email ann@example.org\n"
    "type login.password correct horse\n"
    "tap login.submit\n"
    "wait-for loading.tap_to_start 60\n"
    "tap loading.tap_to_start\n"
    "wait-for menu.play 60\n"
    "# the invitation reward is asked for under the loading overlay (shown within a second)\n"
    "wait 1\n"
    "wait-gone share.loading 60\n";
// The game modes, measured to the end (the fastest region marked).
const std::string kMeasure =
    "tap menu.play\n"
    "wait-for modes.best 60\n";
// Play, reach the arena, leave it by the home button and its confirmation.
const std::string kPlayAndHome =
    "tap modes.play\n"
    "wait-for hud.home 60\n"
    "tap hud.home\n"
    "wait-for home.confirm\n"
    "wait 1\n"
    "tap home.confirm\n"
    "wait-for menu.play 60\n";
// Confirms the message dialog.
const std::string kOk =
    "wait-for information.panel 30\n"
    "wait 1\n"
    "tap dialog.ok\n"
    "wait 0.5\n";

std::vector<json> Named(const std::vector<json>& events, const std::string& name) {
    std::vector<json> out;
    for (auto& e : events)
        if (e.value("event", "") == name) out.push_back(e);
    return out;
}

// The scenes a run went through; the start-up scene's reload after a sign-in counts once.
std::vector<int> Scenes(const std::vector<json>& events) {
    std::vector<int> out;
    for (auto& e : Named(events, "scene_loaded")) {
        const int index = e["index"].get<int>();
        if (!(index == 0 && !out.empty() && out.back() == 0)) out.push_back(index);
    }
    return out;
}

std::vector<json> Dialogs(const std::vector<json>& events) {
    std::vector<json> out;
    for (auto& e : Named(events, "panel_opened"))
        if (e.value("name", "") == "information") out.push_back(e);
    return out;
}

// The region with the lowest measured ping, the earlier one on a tie.
std::string Fastest(const std::vector<json>& measured) {
    std::string best;
    int bestPing = 10000;
    for (auto& m : measured)
        if (m["ping"].get<int>() < bestPing) {
            bestPing = m["ping"].get<int>();
            best = m["region"];
        }
    return best;
}

// The heart balance of the one account in the API server's database (-1 when unreadable).
int HeartsOnServer(const std::string& dbPath) {
    sqlite3* db = nullptr;
    int hearts = -1;
    if (sqlite3_open_v2(dbPath.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 2000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT heart FROM accounts", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            hearts = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return hearts;
}

// Reads `hearts` until it gives `want` or 30 s have passed; the last value read.
int HeartsWithin(const std::function<int()>& hearts, int want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int got = hearts();
    while (got != want && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        got = hearts();
    }
    return got;
}

class LaunchFlow : public ::testing::Test {
  protected:
    // The client's settings for this relay (every region on its own port) and API server.
    std::vector<std::string> Settings(RelayProcess& relay, const std::string& asia = "") {
        auto s = menustest::RegionSettings(
            relay.AddressOf("eu"), asia.empty() ? relay.AddressOf("asia") : asia, relay.AddressOf("us"));
        s.insert(s.end(), {"--set", "api.server_host_url=" + api.url(), "--set", "api.key=" + api.key()});
        for (auto& a : proctest::ClientOnFoundryDay()) s.push_back(a);
        return s;
    }
    std::string Script(const std::string& name, const std::string& text) { return dir.Write(name, text); }
    std::string Data(const std::string& name) {
        std::string path = dir.path() + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }

    // The runs play the Foundry, the map of the day they start on.
    rftest::ApiServer api{proctest::ServerOnFoundryDay()};
    enginetest::TempDir dir;
};

// Checks one run from launch to the arena and back to the menu; returns the region it played in.
std::string ExpectArenaAndBack(const ClientProcess& c) {
    std::vector<json> e = c.Events();
    EXPECT_EQ(Scenes(e), (std::vector<int>{0, 1, 2, 1})) << c.Report();
    auto measured = Named(e, "region_measured");
    std::vector<std::string> order;
    for (auto& m : measured) order.push_back(m["region"]);
    EXPECT_EQ(order, (std::vector<std::string>{"eu", "asia", "us"})) << "measured in order";
    auto requested = Named(e, "match_requested");
    EXPECT_EQ(requested.size(), 1u) << c.Report();
    if (requested.empty()) return "";
    EXPECT_EQ(requested[0]["region"], Fastest(measured)) << "the fastest region was preselected";
    EXPECT_EQ(requested[0]["mode"], 0);
    EXPECT_EQ(Count(e, "joined_room"), 1) << c.Report();
    bool mine = false;
    for (auto& s : Named(e, "tank_spawned")) mine = mine || s.value("mine", false);
    EXPECT_TRUE(mine) << "the player's tank entered the arena";
    EXPECT_EQ(Count(e, "match_left"), 1);
    EXPECT_TRUE(Dialogs(e).empty()) << "no error on the way: " << c.Report();
    return requested[0]["region"];
}

TEST_F(LaunchFlow, AGuestAndASignedInPlayerGoFromLaunchThroughTheModesIntoTheArenaAndBackToTheMenu) {
    RelayProcess relay({"eu", "asia", "us"});
    {
        ClientProcess guest(Data("guest"),
                            Script("guest.txt", kGuestStart + kMeasure + kPlayAndHome + "quit\n"),
                            Settings(relay));
        ASSERT_EQ(guest.Wait(), 0) << guest.Report();
        ExpectArenaAndBack(guest);
        auto loaded = guest.All("progress_loaded");
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0]["guest"], true);
    }

    api.AddAccount("ann@example.org", "correct horse", "Ann");
    // Read from the server's database: a second session of the account would end the client's.
    auto hearts = [&] { return HeartsOnServer(api.db()); };
    const int heartsBefore = hearts();
    // In the arena the player stays a while, so the test sees the entry heart on the server.
    std::string inArena = kPlayAndHome;
    inArena.replace(inArena.find("tap hud.home"), 0, "wait 8\n");
    ClientProcess ann(Data("ann"), Script("ann.txt", kSignedInStart + kMeasure + inArena + "wait 600\n"),
                      Settings(relay));
    ASSERT_TRUE(ann.Until([](const std::vector<json>& e) { return Count(e, "joined_room") > 0; }, 120))
        << ann.Report();
    int inMatch = HeartsWithin(hearts, heartsBefore - 1);
    EXPECT_EQ(inMatch, heartsBefore - 1) << "joining the room charged one heart";
    ASSERT_TRUE(ann.Until([](const std::vector<json>& e) { return Scenes(e).size() >= 4; }, 120))
        << ann.Report();
    // Alone in the room, the home button gave the held heart back.
    int after = HeartsWithin(hearts, heartsBefore);
    EXPECT_EQ(after, heartsBefore);
    // Ended while its script still waits: status 1, as for any run cut short.
    EXPECT_EQ(ann.Stop(), 1) << ann.Report();
    ExpectArenaAndBack(ann);
    auto signedIn = ann.All("signed_in");
    ASSERT_EQ(signedIn.size(), 1u);
    EXPECT_EQ(signedIn[0]["guest"], false);
}

TEST_F(LaunchFlow, ASignedInPlayerWithoutHeartsIsStoppedInTheMenuWithTheMessage) {
    RelayProcess relay({"eu", "asia", "us"});
    api.AddAccount("ann@example.org", "correct horse", "Ann");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(api.db().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE accounts SET heart = 0", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    ClientProcess ann(Data("ann"),
                      Script("ann.txt", kSignedInStart + kMeasure + "tap modes.play\n" + kOk +
                                            "wait-for modes.panel\nquit\n"),
                      Settings(relay));
    ASSERT_EQ(ann.Wait(), 0) << ann.Report();
    auto e = ann.Events();
    auto dialogs = Dialogs(e);
    ASSERT_EQ(dialogs.size(), 1u) << ann.Report();
    EXPECT_EQ(dialogs[0]["title"], "Error");
    EXPECT_EQ(dialogs[0]["message"], "Oops! You ran out of hearts");
    EXPECT_EQ(Count(e, "match_requested"), 0) << "nothing else happens";
    EXPECT_EQ(Scenes(e), (std::vector<int>{0, 1}));
}

TEST_F(LaunchFlow, ARelayWithoutAsiaEndsTheMeasurementThereAndPlayStillReachesTheArenaInEu) {
    RelayProcess relay({"eu", "us"});
    // "asia" is sent to the eu port, which serves no such region and refuses it.
    ClientProcess c(Data("guest"),
                    Script("s.txt", kGuestStart + "tap menu.play\n" + kOk +
                                        "tap modes.play\nwait-for hud.home 60\nquit\n"),
                    Settings(relay, relay.AddressOf("eu")));
    ASSERT_EQ(c.Wait(), 0) << c.Report();
    auto e = c.Events();
    auto measured = Named(e, "region_measured");
    ASSERT_EQ(measured.size(), 1u) << c.Report();
    EXPECT_EQ(measured[0]["region"], "eu");
    auto dialogs = Dialogs(e);
    ASSERT_EQ(dialogs.size(), 1u) << "one report of the refusal: " << c.Report();
    EXPECT_EQ(dialogs[0]["message"], kConnectionFailed);
    EXPECT_EQ(Count(e, "region_timed_out"), 0) << "a refusal ends the measurement at once";
    auto requested = Named(e, "match_requested");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0]["region"], "eu") << "eu stays selected";
    EXPECT_EQ(Count(e, "joined_room"), 1);
    EXPECT_EQ(Scenes(e), (std::vector<int>{0, 1, 2}));
}

TEST_F(LaunchFlow, AHangingOrAGoneRelayFailsPlayWithinTenSecondsWithTheMessageAndTheMenuStaysUsable) {
    // After the failed match: close the modes, open and close the settings, quit.
    const std::string usable =
        "wait-for modes.close\n"
        "tap modes.close\n"
        "wait 1\n"
        "tap menu.settings\n"
        "wait-for settings.panel\n"
        "wait 1\n"
        "tap settings.close\n"
        "wait 0.5\n"
        "quit\n";
    RelayProcess relay({"eu", "asia", "us"});
    const auto settings = Settings(relay);
    // Stopped, the relay keeps its ports but answers nothing: connections hang.
    ASSERT_EQ(kill(relay.pid(), SIGSTOP), 0);
    {
        ClientProcess c(
            Data("stopped"),
            Script("stopped.txt", kGuestStart + "tap menu.play\n" + kOk + "tap modes.play\n" + kOk + usable),
            settings);
        const int status = c.Wait(150);
        kill(relay.pid(), SIGCONT);
        ASSERT_EQ(status, 0) << c.Report();
        auto e = c.Events();
        auto dialogs = Dialogs(e);
        ASSERT_EQ(dialogs.size(), 2u) << c.Report();
        for (auto& d : dialogs) EXPECT_EQ(d["message"], kConnectionFailed);
        auto requested = Named(e, "match_requested");
        ASSERT_EQ(requested.size(), 1u);
        EXPECT_EQ(requested[0]["region"], "eu") << "the first row after a failed measurement";
        const double waited = dialogs[1]["game_t"].get<double>() - requested[0]["game_t"].get<double>();
        EXPECT_LE(waited, 10.5) << "play gave up within its 10 s";
        EXPECT_EQ(Count(e, "joined_room"), 0);
        EXPECT_EQ(Scenes(e), (std::vector<int>{0, 1}));
    }
    relay.Kill();
    {
        ClientProcess c(
            Data("gone"),
            Script("gone.txt", kGuestStart + "tap menu.play\n" + kOk + "tap modes.play\n" + kOk + usable),
            settings);
        ASSERT_EQ(c.Wait(150), 0) << c.Report();
        auto e = c.Events();
        auto dialogs = Dialogs(e);
        ASSERT_EQ(dialogs.size(), 2u) << c.Report();
        auto requested = Named(e, "match_requested");
        ASSERT_EQ(requested.size(), 1u);
        const double waited = dialogs[1]["game_t"].get<double>() - requested[0]["game_t"].get<double>();
        EXPECT_LE(waited, 10.5) << "play gave up within its 10 s";
        for (auto& d : dialogs) EXPECT_EQ(d["message"], kConnectionFailed);
        EXPECT_EQ(Scenes(e), (std::vector<int>{0, 1}));
    }
}

TEST_F(LaunchFlow, TheMatchSetupPlaysOfflineAgainstBotsAndOnTheLanRelay) {
    RelayProcess relay({"eu", "asia", "us"});
    const std::string open =
        "tap menu.match_setup\n"
        "wait-for setup.panel\n"
        "wait 1\n"
        "tap setup.network\n"
        "wait 0.3\n";
    {
        ClientProcess c(Data("offline"),
                        Script("offline.txt", kGuestStart + open +
                                                  "tap setup.network.2\n"
                                                  "tap setup.play\n"
                                                  "wait-for hud.home 60\n"
                                                  "wait 2\n"
                                                  "hold Tab 0.5\n"
                                                  "quit\n"),
                        Settings(relay));
        ASSERT_EQ(c.Wait(), 0) << c.Report();
        auto e = c.Events();
        auto requested = Named(e, "match_requested");
        ASSERT_EQ(requested.size(), 1u);
        EXPECT_EQ(requested[0]["network"], 2);
        EXPECT_EQ(Scenes(e), (std::vector<int>{0, 1, 2}));
        int bots = 0;
        for (auto& t : Named(e, "tank_spawned")) bots += !t.value("mine", false);
        EXPECT_GT(bots, 0) << "bots fill the offline arena: " << c.Report();
        EXPECT_EQ(Count(e, "region_measured"), 0) << "nothing was measured online";
        // The HUD's rows come up with their names, and the Tab board lists the bots too.
        auto rows = Named(e, "leaderboard_row");
        EXPECT_EQ(static_cast<int>(rows.size()), bots + 1) << c.Report();
        for (auto& row : rows) EXPECT_NE(row["name"], "unknown") << c.Report();
        // The board held up lists every tank whose row had come up by then (the bots arrive one
        // after another).
        int rowsUp = 0;
        json board;
        for (auto& ev : e) {
            if (ev.value("event", "") == "leaderboard_row") ++rowsUp;
            if (ev.value("event", "") == "panel_opened" && ev.value("name", "") == "scoreboard") {
                board = ev;
                break;
            }
        }
        ASSERT_TRUE(board.contains("players")) << c.Report();
        EXPECT_GE(rowsUp, 2);
        EXPECT_EQ(static_cast<int>(board["players"].size()), rowsUp) << board.dump();
    }
    // LAN: the server field replaces the default address with the relay's.
    std::string lan = open + "tap setup.network.1\nwait 0.3\ntap setup.server\n";
    for (int i = 0; i < 12; ++i) lan += "key Backspace\n";
    lan += "type setup.server " + relay.AddressOf("eu") +
           "\n"
           "tap setup.play\n"
           "wait-for hud.home 60\n"
           "quit\n";
    // Every region points nowhere: only the LAN address can reach the relay.
    auto nowhere = menustest::RegionSettings("127.0.0.1:9", "127.0.0.1:9", "127.0.0.1:9");
    for (auto& a : proctest::ClientOnFoundryDay()) nowhere.push_back(a);
    ClientProcess c(Data("lan"), Script("lan.txt", kGuestStart + lan), nowhere);
    ASSERT_EQ(c.Wait(), 0) << c.Report();
    auto e = c.Events();
    auto requested = Named(e, "match_requested");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0]["network"], 1);
    EXPECT_EQ(Count(e, "joined_room"), 1) << c.Report();
}

// The last value a run stored for each setting.
std::map<std::string, double> Stored(const std::vector<json>& events) {
    std::map<std::string, double> out;
    for (auto& e : Named(events, "setting_changed")) out[e["key"]] = e["value"].get<double>();
    return out;
}

TEST_F(LaunchFlow, SettingsAndTheNicknameChosenInTheMenuSurviveARestartAndReachTheMatch) {
    RelayProcess relay({"eu", "asia", "us"});
    const std::string data = Data("guest");
    // The profile's field starts with the drawn guest name: cleared, then the chosen one.
    std::string nickname =
        "tap menu.profile\n"
        "wait-for profile.panel\n"
        "wait 1\n"
        "tap profile.nickname\n";
    for (int i = 0; i < 12; ++i) nickname += "key Backspace\n";
    nickname +=
        "type profile.nickname  Rivet Fan \n"
        "tap profile.save_nickname\n"
        "tap profile.close\n"
        "wait 1\n";
    {
        ClientProcess c(data,
                        Script("change.txt", kGuestStart + nickname +
                                                 "tap menu.settings\n"
                                                 "wait-for settings.panel\n"
                                                 "wait 1\n"
                                                 "drag settings.music -150 0 0.3\n"
                                                 "drag settings.camera_height 120 0 0.3\n"
                                                 "drag settings.camera_distance -100 0 0.3\n"
                                                 "tap settings.network\n"
                                                 "tap settings.close\n"
                                                 "wait 0.5\n"
                                                 "quit\n"),
                        Settings(relay));
        ASSERT_EQ(c.Wait(), 0) << c.Report();
    }
    const auto first = ClientProcess::EventsOf(data);
    const auto named = Named(first, "nickname_changed");
    ASSERT_EQ(named.size(), 1u) << menustest::Slurp(data + "/events.jsonl");
    EXPECT_EQ(named[0]["name"], "Rivet Fan") << "blanks at the ends dropped";
    const auto changed = Stored(first);
    ASSERT_EQ(changed.count("Music_volume"), 1u);
    EXPECT_LT(changed.at("Music_volume"), 0.35) << "dragged below the default 0.4";
    EXPECT_GT(changed.at("camera_height"), 0.55);
    EXPECT_LT(changed.at("camera_distance"), 0.45);
    EXPECT_EQ(changed.at("display_network_information"), 0);

    // The next run opens the settings with the stored values and applies them in a match.
    ClientProcess c(data,
                    Script("restart.txt",
                           "wait-for loading.tap_to_start 60\n"
                           "tap loading.tap_to_start\n"
                           "wait-for menu.play 60\n"
                           "tap menu.settings\n"
                           "wait-for settings.panel\n"
                           "wait 1\n"
                           "tap settings.close\n"
                           "wait 0.5\n" +
                               kMeasure +
                               "tap modes.play\n"
                               "wait-for hud.pause 60\n"
                               "tap hud.pause\n"
                               "wait-for pause.settings\n"
                               "wait 1\n"
                               "tap pause.settings\n"
                               "wait-for settings.panel\n"
                               "wait 1\n"
                               "tap settings.close\n"
                               "wait 0.5\n"
                               "quit\n"),
                    Settings(relay));
    ASSERT_EQ(c.Wait(), 0) << c.Report();
    auto e = c.Events();
    const auto reopened = Stored(e);
    for (const char* key : {"Music_volume", "Sound_volume", "camera_height", "camera_distance"})
        EXPECT_FLOAT_EQ(reopened.at(key), changed.at(key)) << key;
    auto applied = Named(e, "camera_applied");
    ASSERT_FALSE(applied.empty()) << "the pause menu's settings reached the match camera: " << c.Report();
    EXPECT_NEAR(applied.back()["height"].get<double>(), 3 + 14 * changed.at("camera_height"), 1e-3);
    EXPECT_NEAR(applied.back()["distance"].get<double>(), 7 + 6 * changed.at("camera_distance"), 1e-3);
    std::string tankName;
    for (auto& t : Named(e, "tank_spawned"))
        if (t.value("mine", false)) tankName = t["name"];
    EXPECT_EQ(tankName, "Rivet Fan") << "the kept nickname is the one matchmaking uses";
}

}  // namespace
