// Playing with a friend by a private room code, end to end: one client opens a private room
// from the game modes and sees its code in the arena, a second joins it by that code after a
// wrong one, and a third joining at random in the same region lands elsewhere.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/temp_dir.h"
#include "menus/client_process.h"
#include "net/relay_process.h"

namespace {

using menustest::ClientProcess;
using menustest::Count;
using menustest::json;

const std::string kGuestToModes =
    "wait-for loading.guest 60\n"
    "tap loading.guest\n"
    "wait-for loading.tap_to_start 60\n"
    "tap loading.tap_to_start\n"
    "wait-for menu.play 60\n"
    "tap menu.play\n"
    "wait-for modes.best 60\n";

std::string RoomOf(const ClientProcess& c) {
    auto joined = c.All("joined_room");
    return joined.empty() ? "" : joined[0]["room"].get<std::string>();
}

TEST(PrivateRoom, TwoClientsMeetByTheCodeWhileARandomJoinInTheSameRegionLandsElsewhere) {
    net::test::RelayProcess relay({"eu", "asia", "us"});
    enginetest::TempDir dir;
    auto data = [&](const std::string& name) {
        std::filesystem::create_directories(dir.path() + "/" + name);
        return dir.path() + "/" + name;
    };
    const auto settings =
        menustest::RegionSettings(relay.AddressOf("eu"), relay.AddressOf("asia"), relay.AddressOf("us"));
    auto joined = [](const std::vector<json>& e) { return Count(e, "joined_room") > 0; };

    ClientProcess host(data("host"),
                       dir.Write("host.txt", kGuestToModes + "tap modes.create_private\n"
                                                             "wait-for hud.room_code 60\n"
                                                             "wait 600\n"),
                       settings);
    ASSERT_TRUE(host.Until(joined, 120)) << host.Report();
    const std::string code = RoomOf(host);
    ASSERT_EQ(code.size(), 6u) << "the room is named by its code: " << code;
    auto requested = host.All("match_requested");
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0]["private"], code);
    const std::string region = requested[0]["region"];
    EXPECT_EQ(std::string(1, code[0]), region == "eu" ? "E" : region == "asia" ? "A" : "U");

    // A code nobody holds is refused with the message, then the friend's code is typed in lower case.
    std::string lower = code;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    std::string erase = "tap modes.room_code\n";  // the field keeps what was typed
    for (int i = 0; i < 6; ++i) erase += "key Backspace\n";
    const std::string unknown = code[0] + std::string(code.substr(1) == "ZZZZZ" ? "YYYYY" : "ZZZZZ");
    ClientProcess friendClient(data("friend"),
                               dir.Write("friend.txt", kGuestToModes + "type modes.room_code " + unknown +
                                                           "\n"
                                                           "tap modes.join_private\n"
                                                           "wait-for information.panel 30\n"
                                                           "wait 1\n"
                                                           "tap dialog.ok\n"
                                                           "wait 0.5\n" +
                                                           erase + "type modes.room_code " + lower +
                                                           "\n"
                                                           "tap modes.join_private\n"
                                                           "wait-for hud.room_code 60\n"
                                                           "wait 600\n"),
                               settings);
    ASSERT_TRUE(friendClient.Until(joined, 120)) << friendClient.Report();
    EXPECT_EQ(RoomOf(friendClient), code);
    auto refused = friendClient.All("private_room_failed");
    ASSERT_EQ(refused.size(), 1u) << friendClient.Report();
    EXPECT_EQ(refused[0]["code"], unknown);
    bool told = false;
    for (auto& p : friendClient.All("panel_opened"))
        told = told || p.value("message", "") == "No room has the code " + unknown + ", or it is full";
    EXPECT_TRUE(told) << friendClient.Report();

    // A random join of the same region makes or finds a room of its own.
    ClientProcess stranger(data("stranger"), dir.Write("stranger.txt", "wait-for hud.aim_stick 60\nquit\n"),
                           [&] {
                               auto s = settings;
                               s.insert(s.begin(), {"--play", region});
                               return s;
                           }());
    ASSERT_EQ(stranger.Wait(), 0) << stranger.Report();
    EXPECT_NE(RoomOf(stranger), "");
    EXPECT_NE(RoomOf(stranger), code);

    ASSERT_TRUE(host.Until([](const std::vector<json>& e) { return Count(e, "player_entered") > 0; }, 60))
        << host.Report();
    EXPECT_EQ(host.Stop(), 1);
    EXPECT_EQ(friendClient.Stop(), 1);
    EXPECT_EQ(Count(host.Events(), "player_entered"), 1) << "only the friend came in: " << host.Report();
}

}  // namespace
