// The guests' ad banner against every menu screen, end to end: the shipped client, the real relay
// and API server, a guest whose banner is up (the menu shows it again once the shop closes), and
// on each screen and panel a check that the banner lies over nothing a tap would reach.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/server_process.h"
#include "engine/temp_dir.h"
#include "menus/client_process.h"
#include "net/relay_process.h"

namespace {

using menustest::ClientProcess;
using menustest::Count;
using net::test::RelayProcess;

// Opens a screen by `open`, waits for `shown`, checks the banner, closes it by `close`.
std::string Visit(const std::string& open, const std::string& shown, const std::string& close,
                  const std::string& before = "") {
    return "tap " + open + "\nwait-for " + shown + " 30\n" + before +
           "wait 1\nexpect-uncovered ad.banner\ntap " + close + "\nwait-gone " + shown + " 10\nwait 0.5\n";
}

TEST(AdBanner, OnEveryMenuScreenAndPanelTheGuestsBannerCoversNothingThatTakesTaps) {
    RelayProcess relay({"eu", "asia", "us"});
    rftest::ApiServer api;
    enginetest::TempDir dir;
    auto settings =
        menustest::RegionSettings(relay.AddressOf("eu"), relay.AddressOf("asia"), relay.AddressOf("us"));
    settings.insert(settings.end(),
                    {"--set", "api.server_host_url=" + api.url(), "--set", "api.key=" + api.key()});
    const std::string script =
        std::string(
            "wait-for loading.guest 60\n"
            "tap loading.guest\n"
            "wait-for loading.tap_to_start 60\n"
            "tap loading.tap_to_start\n"
            "wait-for menu.play 60\n"
            "wait-gone share.loading 60\n"
            // The first menu visit loads the banner hidden; the next showing puts it up.
            "wait 2\n"
            "tap menu.shop\n"
            "wait-for shop.close 10\n"
            "wait 1\n"
            "tap shop.close\n"
            "wait-for ad.banner 20\n"
            "wait 1\n"
            "expect-uncovered ad.banner\n"
            // The game modes, measured, then joining a private room without a code: its error dialog.
            "tap menu.play\n"
            "wait-for modes.best 60\n"
            "wait 1\n"
            "expect-uncovered ad.banner\n"
            "tap modes.join_private\n"
            "wait-for information.panel 20\n"
            "wait 1\n"
            "expect-uncovered ad.banner\n"
            "tap dialog.ok\n"
            "wait-gone information.panel 10\n"
            "tap modes.close\n"
            "wait-gone modes.panel 10\n"
            "wait 0.5\n") +
        Visit("menu.profile", "profile.panel", "profile.close") +
        Visit("menu.ranking", "ranking.panel", "ranking.close", "wait-gone ranking.loading 30\n") +
        Visit("menu.settings", "settings.panel", "settings.close") +
        Visit("menu.invite", "invite.panel", "invite.close") +
        Visit("menu.match_setup", "setup.panel", "setup.close") +
        "wait-for ad.banner 5\n"
        "quit\n";
    ClientProcess c(dir.path(), dir.Write("banner.txt", script), settings);
    ASSERT_EQ(c.Wait(180), 0) << c.Report();
    EXPECT_EQ(Count(c.Events(), "script_failed"), 0) << c.Report();
}

}  // namespace
