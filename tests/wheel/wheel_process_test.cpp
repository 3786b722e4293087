// The shipped client driven by UI scripts against the real rivetfall-api: a signed-in player and
// a guest spin the wheel, and after a restart the reward is in their balances and progress, the
// used spins stay used, and a day later on the network clock both spins are back.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "api/api_client.h"
#include "api/server_process.h"
#include "engine/temp_dir.h"
#include "persistence/player_save_data.h"
#include "support/child_process.h"

namespace {
using nlohmann::json;

using proctest::JsonLines;
using proctest::Named;
using proctest::Slurp;

// A web host whose "date" header runs `ahead` of the real time (behind when negative).
class ShiftedClock {
  public:
    explicit ShiftedClock(std::chrono::minutes ahead) {
        server_.Get("/", [ahead](const httplib::Request&, httplib::Response& res) {
            const std::time_t t =
                std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + ahead);
            std::tm tm{};
            gmtime_r(&t, &tm);
            char text[64];
            std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
            res.set_header("Date", text);
            res.set_content("ok", "text/plain");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~ShiftedClock() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

  private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Up to the menu, the wheel opened, both spins used.
const char* kSpinBoth =
    "wait-for menu.spin 60\n"
    "wait 3\n"  // a signed-in player's invitation reward request
    "tap menu.spin\n"
    "wait-for spin.panel\n"
    "wait 1\n"
    "tap spin.free\n"
    "wait-for item.panel 90\n"
    "wait 0.5\n"
    "tap item.ok\n"
    "wait 0.5\n"
    "tap spin.video\n"
    "wait-for item.panel 120\n"
    "wait 0.5\n"
    "tap item.ok\n"
    "wait 3\n"
    "quit\n";
// After a restart: the menu, the wheel shown, nothing else.
const char* kLookAtTheWheel =
    "wait-for loading.tap_to_start 60\n"
    "tap loading.tap_to_start\n"
    "wait-for menu.spin 60\n"
    "wait 3\n"
    "tap menu.spin\n"
    "wait-for spin.panel\n"
    "wait 0.5\n"
    "quit\n";

class WheelProcess : public ::testing::Test {
  protected:
    WheelProcess() { server.AddAccount("ann@example.org", "correct horse", "Ann"); }

    // Runs one client life with `script`; returns its events file.
    std::string Run(const std::string& name, const std::string& script, std::vector<std::string> extra = {}) {
        const std::string events = dir.path() + "/" + name + ".jsonl";
        const std::string output = dir.path() + "/" + name + ".out";
        std::vector<std::string> args = {std::string(std::getenv("RF_BIN_DIR")) + "/rivetfall",
                                         "--headless",
                                         "--data-dir",
                                         dir.path() + "/data",
                                         "--events",
                                         events,
                                         "--script",
                                         dir.Write(name + ".txt", script),
                                         "--set",
                                         "api.server_host_url=" + server.url(),
                                         "--set",
                                         "api.key=" + server.key(),
                                         "--set",
                                         "ads.show_seconds=1"};
        args.insert(args.end(), extra.begin(), extra.end());
        const int status = proctest::RunToEnd(args, output, 240, {{"SDL_VIDEODRIVER", "offscreen"}});
        EXPECT_EQ(status, 0) << Slurp(output) << Slurp(events);
        return events;
    }
    // The spins' last event and a check that both spins ran.
    json LastSpin(const std::string& events) {
        auto spins = Named(JsonLines(events), "spin");
        EXPECT_EQ(spins.size(), 2u) << Slurp(events);
        return spins.empty() ? json() : spins.back();
    }
    static void ExpectProgress(const game::PlayerSaveData& save, const json& spin) {
        EXPECT_EQ(save.FreeSpinRemain(), 0);
        EXPECT_EQ(save.FreeWatchAdsSpinRemain(), 0);
        EXPECT_GT(save.NextFreeSpin(), 0);
        EXPECT_EQ(save.AmountPowerUpShield(), spin["shield"]);
        EXPECT_EQ(save.AmountPowerUpBounceBullet(), spin["bounce_bullet"]);
        EXPECT_EQ(save.AmountPowerUpPowerBullet(), spin["power_bullet"]);
    }
    static void ExpectWheel(const std::string& events, int spins, const std::string& label) {
        auto shown = Named(JsonLines(events), "spin_wheel_shown");
        ASSERT_EQ(shown.size(), 1u) << Slurp(events);
        EXPECT_EQ(shown[0]["free"], spins);
        EXPECT_EQ(shown[0]["video"], spins);
        EXPECT_EQ(shown[0]["free_text"].get<std::string>().substr(0, label.size()), label) << shown[0].dump();
    }

    // Network clocks 12 hours behind and 12.5 hours ahead of this server's own clock stand for
    // two days; the server accepts request times that far off.
    rftest::ApiServer server{{"--event-time-window", "50000"}};
    enginetest::TempDir dir;
};

TEST_F(WheelProcess, ASignedInPlayersSpinsAreOnTheServerAndComeBackADayLaterOnTheNetworkClock) {
    ShiftedClock today(std::chrono::minutes(-12 * 60)), tomorrow(std::chrono::minutes(12 * 60 + 30));
    const std::vector<std::string> onToday = {"--set", "net_time.url=" + today.url()};
    const std::string first = Run("spin",
                                  std::string("wait-for loading.login 60\n"
                                              "tap loading.login\n"
                                              "wait-for login.email\n"
                                              "type login.email ann@example.org\n"
                                              "type login.password correct horse\n"
                                              "tap login.submit\n"
                                              "wait-for loading.tap_to_start 60\n"
                                              "tap loading.tap_to_start\n") +
                                      kSpinBoth,
                                  onToday);
    const json spin = LastSpin(first);
    ASSERT_FALSE(spin.is_null());
    EXPECT_EQ(spin["guest"], false);

    // The server holds the hearts and the progress the spins left.
    rftest::ApiClient http(server.port(), server.key());
    const rftest::Json account = http.UserInfo(http.SignIn("ann@example.org", "correct horse"));
    EXPECT_EQ(account["Heart"], spin["heart"]);
    EXPECT_EQ(account["Token"], spin["token"]);
    ExpectProgress(game::ParsePlayerSavePack(rftest::Text(account["GameSave"])).SaveData, spin);

    // A restart sees the same balance, and the spins stay used.
    const std::string second = Run("again", kLookAtTheWheel, onToday);
    auto loaded = Named(JsonLines(second), "progress_loaded");
    ASSERT_EQ(loaded.size(), 1u) << Slurp(second);
    EXPECT_EQ(loaded[0]["heart"], spin["heart"]);
    EXPECT_EQ(loaded[0]["token"], spin["token"]);
    ExpectWheel(second, 0, "23:5");

    // The network clock a day on: one of each, again.
    const std::string third = Run("tomorrow", kLookAtTheWheel, {"--set", "net_time.url=" + tomorrow.url()});
    ExpectWheel(third, 1, "FREE SPIN");
}

TEST_F(WheelProcess, AGuestsSpinsStayOnTheDeviceAcrossARestart) {
    const std::string first = Run("guest", std::string("wait-for loading.guest 60\n"
                                                       "tap loading.guest\n"
                                                       "wait-for loading.tap_to_start 60\n"
                                                       "tap loading.tap_to_start\n") +
                                               kSpinBoth);
    const json spin = LastSpin(first);
    ASSERT_FALSE(spin.is_null());
    EXPECT_EQ(spin["guest"], true);

    const std::string second = Run("guest_again", kLookAtTheWheel);
    auto loaded = Named(JsonLines(second), "progress_loaded");
    ASSERT_EQ(loaded.size(), 1u) << Slurp(second);
    EXPECT_EQ(loaded[0]["guest"], true);
    EXPECT_EQ(loaded[0]["token"], spin["token"]);
    ExpectWheel(second, 0, "23:5");
    const json prefs = json::parse(Slurp(dir.path() + "/data/prefs.json"), nullptr, false);
    const json stored = prefs.is_object() ? prefs["entries"]["KEY_GUEST_SAVE"]["string"] : json();
    ASSERT_TRUE(stored.is_string()) << prefs.dump();
    ExpectProgress(game::ParsePlayerSavePack(stored.get<std::string>()).SaveData, spin);
}

}  // namespace
