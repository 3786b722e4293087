// The desktop window as the player left it: F11 switches full screen, and the windowed size and
// the full-screen choice come back on the next run. The shipped client in a window drawn
// off-screen, its events file and preference file read back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/prefs.h"
#include "engine/temp_dir.h"
#include "menus/client_process.h"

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

}  // namespace
