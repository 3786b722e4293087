// Offline mode: the same room API without any relay or socket.
#include <gtest/gtest.h>

#include "net_test_util.h"

namespace net::test {
namespace {

TEST(NetOffline, RoomObjectsCallsAndPropertiesRunLocally) {
    TestClient t([]() -> std::unique_ptr<Transport> {
        // Fails the test as soon as the client asks for a transport, whatever the later checks
        // find.
        ADD_FAILURE() << "offline mode must not open a transport";
        return nullptr;
    });
    Client& c = t.client;
    ASSERT_TRUE(c.SetOfflineMode(true));
    // A region connection is refused while offline, yet the next Service still brings the client
    // to the ready state.
    EXPECT_FALSE(c.ConnectToRegion("eu"));
    c.Service();
    ASSERT_TRUE(c.IsConnectedAndReady());
    // No room exists yet, so this ends in "random failed 1" and the test goes on to create one.
    c.JoinRandomRoom(MatchFilter(1), 6);
    c.Service();
    c.CreateRoom("", MatchOptions(1));
    c.Service();
    ASSERT_TRUE(c.InRoom());
    EXPECT_TRUE(c.IsMasterClient());
    // Compares the entire log, so an extra, missing or reordered callback fails here.
    EXPECT_EQ(t.rec.log, (std::vector<std::string>{"connected", "random failed 1", "created", "joined"}));

    int32_t bot = c.Instantiate("BotRed", {}, {});
    EXPECT_EQ(bot, 1001);
    EXPECT_EQ(t.rec.created.size(), 1u);
    c.Rpc(bot, "RpcDeath", RpcTarget::All, {Value(int16_t(-1))});
    c.Rpc(bot, "CmdShoot", RpcTarget::AllViaServer);
    // The local player is alone in the room, so this call reaches nobody and is absent from the
    // expected methods below.
    c.Rpc(bot, "Others", RpcTarget::Others);
    c.SetRoomProperties({{"size", Value(std::vector<int32_t>(6, 0))}});
    c.SetPlayerProperties(c.LocalActor(), {{"health", Value(uint8_t(10))}});
    c.Service();
    EXPECT_EQ(t.rec.RpcMethods(), (std::vector<std::string>{"RpcDeath", "CmdShoot"}));
    EXPECT_EQ(ToInt(c.LocalPlayer()->properties, "health"), 10);
    EXPECT_TRUE(c.CurrentRoom()->properties.count("size"));

    c.LeaveRoom();
    c.Service();
    EXPECT_TRUE(t.rec.Saw("left room"));
    c.Disconnect();
    c.Service();
    EXPECT_EQ(t.rec.disconnects, (std::vector<DisconnectCause>{DisconnectCause::None}))
        << "cause 0: no failure";
    // Disconnecting also ends offline mode.
    EXPECT_FALSE(c.OfflineMode());
}

}  // namespace
}  // namespace net::test
