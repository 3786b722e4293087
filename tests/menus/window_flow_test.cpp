// The desktop window as the player left it: F11 switches full screen, and the windowed size and
// the full-screen choice come back on the next run. The shipped client in a window drawn
// off-screen, its events file and preference file read back. And typing into it on a virtual
// X display, the keys sent as a keyboard sends them.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/temp_dir.h"
#include "menus/client_process.h"
#include "support/child_process.h"

namespace {

using menustest::ClientProcess;
using menustest::json;

std::vector<json> Windows(const ClientProcess& c) {
    return c.All("window");
}

engine::PrefMap Prefs(const std::string& dir) {
    auto map = engine::ParsePreferences(menustest::Slurp(dir + "/prefs.json"));
    return map ? *map : engine::PrefMap{};
}

int Int(const engine::PrefMap& prefs, const char* key) {
    auto it = prefs.find(key);
    return it != prefs.end() && std::holds_alternative<int>(it->second) ? std::get<int>(it->second) : -1;
}

TEST(DesktopWindow, F11SwitchesFullScreenAndTheWindowOpensAsItWasLeft) {
    enginetest::TempDir dir;
    const std::string script = dir.Write("f11.txt", "wait 0.5\nkey F11\nwait 0.5\nquit\n");
    const std::vector<std::string> quiet = {"--set", "audio.mute=true"};
    {
        ClientProcess c(dir.path(), script, quiet, true);
        ASSERT_EQ(c.Wait(), 0) << c.Report();
        auto w = Windows(c);
        ASSERT_EQ(w.size(), 2u) << c.Report();
        EXPECT_EQ(w[0]["fullscreen"], false);
        EXPECT_EQ(w[0]["width"], 1280);
        EXPECT_EQ(w[1]["fullscreen"], true);
        EXPECT_EQ(Int(Prefs(dir.path()), "window_fullscreen"), 1);
    }
    // The player had left the window at 1000 x 600 before going full screen.
    {
        engine::PrefMap prefs = Prefs(dir.path());
        prefs["window_width"] = 1000;
        prefs["window_height"] = 600;
        std::ofstream(dir.path() + "/prefs.json") << engine::SerializePreferences(prefs);
    }
    {
        ClientProcess c(dir.path(), script, quiet, true);
        ASSERT_EQ(c.Wait(), 0) << c.Report();
        auto w = Windows(c);
        ASSERT_EQ(w.size(), 2u) << c.Report();
        EXPECT_EQ(w[0]["fullscreen"], true) << "opened full screen as it was left";
        EXPECT_EQ(w[1]["fullscreen"], false);
        EXPECT_EQ(w[1]["width"], 1000);
        EXPECT_EQ(w[1]["height"], 600);
        const auto prefs = Prefs(dir.path());
        EXPECT_EQ(Int(prefs, "window_fullscreen"), 0);
        EXPECT_EQ(Int(prefs, "window_width"), 1000);
    }
    {
        // A size no window can have is not taken.
        engine::PrefMap prefs = Prefs(dir.path());
        prefs["window_width"] = 5;
        std::ofstream(dir.path() + "/prefs.json") << engine::SerializePreferences(prefs);
        ClientProcess c(dir.path(), dir.Write("quit.txt", "wait 0.5\nquit\n"), quiet, true);
        ASSERT_EQ(c.Wait(), 0) << c.Report();
        auto w = Windows(c);
        ASSERT_FALSE(w.empty());
        EXPECT_EQ(w[0]["fullscreen"], false);
        EXPECT_EQ(w[0]["width"], 1280);
    }
}

// The number of the display a virtual X server opened ("" until it has), from its -displayfd output.
std::string DisplayOf(const std::string& output) {
    std::string text = menustest::Slurp(output);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos ? ":" + text : "";
}

TEST(DesktopWindow, FiftyKeysTypedTenMillisecondsApartArriveWhole) {
    if (!std::filesystem::exists("/usr/bin/Xvfb") || !std::filesystem::exists("/usr/bin/xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/packages.txt)";
    enginetest::TempDir dir;
    const std::string xOut = dir.path() + "/xvfb.txt";
    proctest::ChildProcess xvfb(
        {"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"}, xOut);
    std::string display;
    for (int i = 0; i < 500 && display.empty(); ++i) {
        display = DisplayOf(xOut);
        if (display.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(display.empty()) << menustest::Slurp(xOut);

    // 50 keys: a name typed with slips erased by Backspace.
    std::vector<std::string> keys;
    std::string expected;
    auto type = [&](const std::string& letters) {
        for (char c : letters) keys.emplace_back(1, c), expected += c;
    };
    auto erase = [&](int n) {
        for (int i = 0; i < n; ++i) keys.emplace_back("BackSpace"), expected.pop_back();
    };
    type("testerannx");
    erase(1);
    type("elongernamq");
    erase(2);
    type("meofaplayerwhotypesfastyx");
    erase(1);
    ASSERT_EQ(keys.size(), 50u);

    // The e-mail field of the login pop-up takes the keyboard; the screenshot tells the test so.
    const std::string events = dir.path() + "/events.jsonl";
    const std::string script = dir.Write("type.txt",
                                         "wait-for loading.login 60\n"
                                         "tap loading.login\n"
                                         "wait-for login.email 30\n"
                                         "wait 0.5\n"
                                         "tap login.email\n"
                                         "screenshot " +
                                             dir.path() +
                                             "/focused.png\n"
                                             "expect login.email " +
                                             expected + " 30\nquit\n");
    const std::vector<std::pair<std::string, std::string>> env = {{"DISPLAY", display},
                                                                  {"ASAN_OPTIONS", "detect_leaks=0"}};
    proctest::ChildProcess client({net::test::RelayProcess::BinDir() + "/rivetfall", "--data-dir", dir.path(),
                                   "--events", events, "--script", script, "--set", "audio.mute=true"},
                                  dir.path() + "/client.txt", env);
    auto focused = [&] { return !proctest::Named(proctest::JsonLines(events), "screenshot").empty(); };
    for (int i = 0; i < 3000 && !focused(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(focused()) << menustest::Slurp(dir.path() + "/client.txt");
    // The window takes the X keyboard focus; then a key every 10 ms.
    ASSERT_EQ(proctest::RunToEnd(
                  {"/usr/bin/xdotool", "search", "--sync", "--name", "Rivetfall", "windowfocus", "--sync"},
                  dir.path() + "/focus.txt", 30, env),
              0)
        << menustest::Slurp(dir.path() + "/focus.txt");
    std::vector<std::string> press = {"/usr/bin/xdotool", "key", "--delay", "10"};
    press.insert(press.end(), keys.begin(), keys.end());
    ASSERT_EQ(proctest::RunToEnd(press, dir.path() + "/keys.txt", 30, env), 0)
        << menustest::Slurp(dir.path() + "/keys.txt");
    EXPECT_EQ(client.Wait(60), 0) << menustest::Slurp(dir.path() + "/client.txt");
}

}  // namespace
