// Matchmaking, properties, master client and connection rules, several clients on one loopback relay.
#include <memory>

#include "loopback_fixture.h"

namespace net::test {
namespace {

TEST_F(NetLoopback, RandomJoinHonoursFilterCapacityOpenAndVisible) {
    TestClient& master = Creator(0);
    // The whole log is compared, so a repeated or additional callback would fail as well as a
    // missing one.
    EXPECT_EQ(master.rec.log, (std::vector<std::string>{"connected", "created", "joined"}));

    TestClient& guest = Joiner(1);
    EXPECT_FALSE(guest.client.InRoom());
    // The guest flag differs from the room's, so the random join ends with a failure callback; the
    // client stays connected but in no room.
    EXPECT_TRUE(guest.rec.Saw(fmt::format("random failed {}", int(OpError::NoMatchFound))));

    // The creator and these five fill the room to its capacity of 6.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Joiner(0).client.InRoom()) << i;
    EXPECT_EQ(master.client.CurrentRoom()->players.size(), 6u);
    TestClient& seventh = Joiner(0);
    EXPECT_FALSE(seventh.client.InRoom()) << "capacity 6";

    const std::string name = master.client.CurrentRoom()->name;
    // The last client added is seventh. Joining by name gets past matchmaking, so the answer names
    // the real reason, RoomFull, where a random join only reports that nothing matched.
    clients.back()->client.JoinRoom(name);
    Pump();
    EXPECT_TRUE(seventh.rec.Saw(fmt::format("join failed {}", int(OpError::RoomFull))));

    // A second room: closed, then invisible, never found by a random join; invisible still joinable by name.
    TestClient& other = Connected("other");
    // Options unlike those of the first room, so the filter used below can only match this one.
    RoomOptions o = MatchOptions(0, 0, 1);
    other.client.CreateRoom("named", o);
    Pump();
    // Not pumped separately: Connected on the next line pumps, so the room is closed before late
    // looks for it.
    other.client.SetRoomOpen(false);
    TestClient& late = Connected("late");
    late.client.JoinRandomRoom(MatchFilter(0, 0, 1), 6);
    Pump();
    EXPECT_FALSE(late.client.InRoom()) << "closed room";
    // Opened again, so the next failure can only come from the room being invisible.
    other.client.SetRoomOpen(true);
    other.client.SetRoomVisible(false);
    Pump();
    late.client.JoinRandomRoom(MatchFilter(0, 0, 1), 6);
    Pump();
    EXPECT_FALSE(late.client.InRoom()) << "invisible room";
    late.client.JoinRoom("named");
    Pump();
    EXPECT_TRUE(late.client.InRoom());

    // Expected capacity is part of the filter.
    TestClient& wrongSize = Connected();
    wrongSize.client.JoinRandomRoom(MatchFilter(0, 0, 1), 4);
    Pump();
    EXPECT_FALSE(wrongSize.client.InRoom());

    // Six in the first room and two in "named". Clients that are connected but in no room are not
    // counted.
    EXPECT_EQ(Connected().client.PlayersInRooms(), 8);
}

TEST_F(NetLoopback, PropertiesKeepWidthsAndEchoOffNotifiesSenderLocallyOnce) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    ASSERT_TRUE(b.client.InRoom());
    int32_t me = b.client.LocalActor();

    // The cast makes -1 the byte 255. Two widths are sent so that the receiving side can be
    // checked for keeping both types.
    ASSERT_TRUE(b.client.SetPlayerProperties(
        me, {{"health", Value(static_cast<uint8_t>(-1))}, {"ping", Value(int32_t(1000))}}));
    // The sender's own copy and callback change at once, before any flush.
    EXPECT_EQ(ToInt(b.client.LocalPlayer()->properties, "health"), 255);
    EXPECT_EQ(b.rec.Count(fmt::format("player props {}", me)), 1u);
    Pump();
    // Still 1 after the relay has handled the write: the local callback was the only one.
    EXPECT_EQ(b.rec.Count(fmt::format("player props {}", me)), 1u) << "no echo to the sender";
    const Table& seen = a.client.FindPlayer(me)->properties;
    ASSERT_TRUE(seen.count("health"));
    // Equal numbers are not enough; a byte that came back as an Int32 would have lost its width on
    // the way.
    EXPECT_EQ(seen.at("health").type(), Value::Type::Byte);
    EXPECT_EQ(ToInt(seen, "health"), 255);
    EXPECT_EQ(seen.at("ping").type(), Value::Type::Int32);

    a.client.SetRoomProperties({{"size", Value(std::vector<int32_t>(6, 0))}, {"spawnId", Value(int32_t(0))}});
    Pump();
    EXPECT_EQ(a.rec.Count("room props"), 1u);
    EXPECT_EQ(b.client.CurrentRoom()->properties.at("size"), Value(std::vector<int32_t>(6, 0)));

    // Removing a key with a null value.
    a.client.SetRoomProperties({{"spawnId", Value()}});
    Pump();
    EXPECT_FALSE(b.client.CurrentRoom()->properties.count("spawnId"));
}

TEST_F(NetLoopback, OversizedOutgoingMessageIsDroppedWithAWarningNotADisconnect) {
    TestClient& a = Creator();
    std::vector<std::string> warnings;
    a.client.onWarning = [&](const std::string& w) { warnings.push_back(w); };
    // The value alone fills the limit, so key and framing push the message over it. The next two
    // calls go over the stream limit in the same way and over the array limit by a single byte.
    a.client.SetRoomProperties({{"big", Value(Bytes(kMaxClientMessage, 1))}});
    a.client.SendState(1001, Bytes(kMaxStreamMessage, 1));
    a.client.Rpc(1001, "Long", RpcTarget::Others, {Value(Bytes(Limits{}.maxArray + 1, 0))});
    // An ordinary write after the three dropped ones shows that they leave the queue usable.
    a.client.SetRoomProperties({{"small", Value(uint8_t(1))}});
    Pump();
    EXPECT_EQ(warnings.size(), 3u);
    EXPECT_TRUE(a.client.InRoom());
    // A late joiner sees what the relay has stored, which proves that the big value was never
    // accepted there.
    TestClient& b = Joiner();
    EXPECT_TRUE(b.client.CurrentRoom()->properties.count("small"));
    EXPECT_FALSE(b.client.CurrentRoom()->properties.count("big"));
}

TEST_F(NetLoopback, EchoOnDeliversTheSendersChangeThroughTheRelay) {
    TestClient& a = Connected();
    RoomOptions o;
    o.echoProperties = true;
    a.client.CreateRoom("echo", o);
    Pump();
    a.client.SetRoomProperties({{"k", Value(uint8_t(1))}});
    // With echo on, the sender's callback waits for the relay, so nothing has happened before
    // Pump; with echo off it would already have run.
    EXPECT_EQ(a.rec.Count("room props"), 0u);
    Pump();
    EXPECT_EQ(a.rec.Count("room props"), 1u);
}

TEST_F(NetLoopback, PlayerPropertiesAreWrittenOnlyByThatPlayerAndTheMaster) {
    TestClient& master = Creator();
    TestClient& b = Joiner();
    TestClient& c = Joiner();
    int32_t bActor = b.client.LocalActor();

    // Another player's write is refused by the client, so its own copy never drifts.
    EXPECT_FALSE(c.client.SetPlayerProperties(bActor, {{"shield", Value(uint8_t(3))}}));
    EXPECT_FALSE(c.client.FindPlayer(bActor)->properties.count("shield"));
    EXPECT_TRUE(master.client.SetPlayerProperties(bActor, {{"shield", Value(uint8_t(1))}}));
    Pump();
    EXPECT_EQ(ToInt(b.client.LocalPlayer()->properties, "shield"), 1);

    // Sent anyway below the client API, the relay drops the write and keeps the writer connected.
    RawPeer raw(relay.NewTransport(), "local");
    // The relay takes these in the order sent, so an answer to the ping at the end shows that it
    // got past both refused writes without closing the connection.
    raw.Send(c2s::JoinRoom{master.client.CurrentRoom()->name});
    raw.Send(c2s::SetPlayerProps{bActor, {{"shield", Value(uint8_t(9))}}});
    // Actor 1 is the master, whose properties are protected from other players too.
    raw.Send(c2s::SetPlayerProps{1, {{"team", Value(uint8_t(4))}}});
    raw.Send(c2s::Ping{0});
    Pump();
    raw.Poll();
    EXPECT_FALSE(raw.closed);
    EXPECT_NE(raw.Find<s2c::Pong>(), nullptr) << "the writer is still served";
    EXPECT_EQ(ToInt(b.client.LocalPlayer()->properties, "shield"), 1);
    // ToInt gives 0 for a missing key, so the count check below is what proves that nothing was
    // stored.
    EXPECT_EQ(ToInt(master.client.LocalPlayer()->properties, "team"), 0);
    EXPECT_FALSE(master.client.LocalPlayer()->properties.count("team"));
}

TEST_F(NetLoopback, MasterHandOverOnLeaveIsAnnouncedBeforeTheLeave) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    TestClient& c = Joiner();
    int32_t aActor = a.client.LocalActor(), bActor = b.client.LocalActor();
    b.rec.log.clear();
    c.rec.log.clear();
    a.client.LeaveRoom();
    Pump();
    // The new master is announced first, so a handler for the leave already finds a valid master
    // in the room. It falls to b, the lower of the two numbers left.
    std::vector<std::string> expected = {fmt::format("master {}", bActor), fmt::format("left {}", aActor)};
    EXPECT_EQ(b.rec.log, expected);
    EXPECT_EQ(c.rec.log, expected);
    EXPECT_TRUE(b.client.IsMasterClient());
    EXPECT_TRUE(a.rec.Saw("left room"));
    // Leaving a room does not end the connection; the client is ready to create or join another.
    EXPECT_TRUE(a.client.IsConnectedAndReady());
}

TEST_F(NetLoopback, SeveralHandOverRequestsBeforeOneFlushSendOnlyTheLast) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    TestClient& c = Joiner();
    TestClient& d = Joiner();
    for (auto* t : {&a, &b, &c, &d}) t->rec.log.clear();
    // The requests only take effect when the relay announces them, so a still counts as master and
    // may change its mind twice before the flush.
    ASSERT_TRUE(a.client.SetMasterClient(b.client.LocalActor()));
    ASSERT_TRUE(a.client.SetMasterClient(c.client.LocalActor()));
    ASSERT_TRUE(a.client.SetMasterClient(d.client.LocalActor()));
    EXPECT_FALSE(b.client.SetMasterClient(b.client.LocalActor())) << "only the master hands over";
    a.client.SendOutgoingCommands();
    Pump();
    for (auto* t : {&a, &b, &c, &d}) {
        // Exactly one entry each: b and c were named in earlier requests but are never announced,
        // not even to themselves.
        EXPECT_EQ(t->rec.log, (std::vector<std::string>{fmt::format("master {}", d.client.LocalActor())}));
        EXPECT_EQ(t->client.CurrentRoom()->master, d.client.LocalActor());
    }
}

TEST_F(NetLoopback, PlayerListIsInAscendingActorOrderAndActorsAreAssignedByTheRelay) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    TestClient& c = Joiner();
    b.client.LeaveRoom();
    Pump();
    TestClient& d = Joiner();
    EXPECT_EQ(d.client.LocalActor(), 2) << "lowest free number is reused";
    std::vector<int32_t> actors;
    // d joined last but took number 2, so the list 1, 2, 3 follows actor numbers and not the order
    // of joining.
    for (auto* p : c.client.PlayerList()) actors.push_back(p->actor);
    EXPECT_EQ(actors, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(a.client.LocalActor(), 1);
}

TEST_F(NetLoopback, InactivePlayerIsKeptForTheRoomsTimeToLive) {
    // A region on a clock the test moves: the time-to-live is counted exactly, however loaded
    // the machine.
    // Shared with the region, which the fixture's clients still reach when they leave at teardown.
    auto now = std::make_shared<double>(0);
    RelayConfig config;
    config.regions = {"eu"};
    config.appId = "rivetfall-test";
    config.clock = [now] { return *now; };
    relay.AddRegion("stepped", config);
    auto connect = [&]() -> TestClient& {
        TestClient& c = Add();
        // Add points every code at "local", so this has to be overridden before connecting.
        c.client.regions.Set("eu", "stepped");
        EXPECT_TRUE(c.client.ConnectToRegion("eu"));
        Pump();
        return c;
    };
    TestClient& a = connect();
    RoomOptions o;
    // In milliseconds, while the test's clock counts seconds: the steps below bring it to 0.039
    // and then to 0.041, one millisecond either side of the limit.
    o.playerTtlMs = 40;
    a.client.CreateRoom("ttl", o);
    Pump();
    TestClient& b = connect();
    b.client.JoinRoom("ttl");
    Pump();
    int32_t bActor = b.client.LocalActor();
    // True asks to leave as an inactive player who may be kept, not to go for good.
    b.client.LeaveRoom(true);
    Pump();
    ASSERT_NE(a.client.FindPlayer(bActor), nullptr);
    EXPECT_TRUE(a.client.FindPlayer(bActor)->inactive);
    // The others hear of the leave straight away, even though the player is still in the list and
    // marked inactive.
    EXPECT_TRUE(a.rec.Saw(fmt::format("left {}", bActor)));
    *now += 0.039;
    Pump();
    EXPECT_NE(a.client.FindPlayer(bActor), nullptr) << "kept until its time-to-live has passed";
    *now += 0.002;
    Pump();
    EXPECT_EQ(a.client.FindPlayer(bActor), nullptr);

    // With the default time-to-live of 0 the player goes at once.
    TestClient& c = Connected();
    c.client.CreateRoom("no-ttl", RoomOptions{});
    Pump();
    TestClient& d = Connected();
    d.client.JoinRoom("no-ttl");
    Pump();
    d.client.LeaveRoom(true);
    Pump();
    // Only the creator is left, although d also asked to be kept.
    EXPECT_EQ(c.client.PlayerList().size(), 1u);
}

TEST_F(NetLoopback, DisconnectCausesAndHandshakeRefusals) {
    TestClient& a = Creator();
    a.client.Disconnect();
    Pump();
    EXPECT_EQ(a.rec.disconnects, (std::vector<DisconnectCause>{DisconnectCause::ClientRequested}));
    // Fixes the number as well as the name, so a cause inserted ahead of it would be noticed.
    EXPECT_EQ(int(DisconnectCause::ClientRequested), 15);

    TestClient& wrongApp = Add();
    // Set before connecting, since the hello carries it and a refusal ends the connection.
    wrongApp.client.appId = "another-game";
    wrongApp.client.ConnectToRegion("eu");
    Pump();
    EXPECT_EQ(wrongApp.rec.disconnects, (std::vector<DisconnectCause>{DisconnectCause::InvalidAppId}));

    TestClient& unknownRegion = Add();
    // The client's table knows the code, so the connection is made; the refusal comes from the
    // relay, whose configuration does not list "mars".
    unknownRegion.client.regions.Set("mars", "local");
    unknownRegion.client.ConnectToRegion("mars");
    Pump();
    EXPECT_EQ(unknownRegion.rec.disconnects, (std::vector<DisconnectCause>{DisconnectCause::InvalidRegion}));
    // Fails inside the call, as there is no address to connect to.
    EXPECT_FALSE(Add().client.ConnectToRegion("nowhere")) << "a code missing from the region table";
}

TEST_F(NetLoopback, PausedQueueHoldsEverythingUntilResumed) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    b.rec.log.clear();
    b.client.SetMessageQueueRunning(false);
    a.client.SetRoomProperties({{"spawnId", Value(int32_t(2))}});
    a.client.Rpc(999, "AddPlayer", RpcTarget::Player, {}, b.client.LocalActor());
    Pump();
    EXPECT_TRUE(b.rec.log.empty());
    // The pause holds back the data as well as the callbacks, so the room never shows a change
    // that the game has not been told about.
    EXPECT_FALSE(b.client.CurrentRoom()->properties.count("spawnId"));
    b.client.SetMessageQueueRunning(true);
    Pump();
    // Held messages of different kinds come out in the order they were sent.
    EXPECT_EQ(b.rec.log, (std::vector<std::string>{"room props", "rpc AddPlayer 999 from 1"}));
}

TEST_F(NetLoopback, SceneSyncLoadsTheMastersSceneOnJoinAndChange) {
    TestClient& a = Creator();
    a.client.SetAutomaticallySyncScene(true);
    a.client.LoadLevel(2);
    // The master loads its own scene inside the call, before any Pump.
    EXPECT_EQ(a.rec.scenes, (std::vector<int>{2}));
    Pump();
    // Joiner is not used here because syncing has to be switched on before the client enters the
    // room.
    TestClient& b = Add();
    b.client.SetAutomaticallySyncScene(true);
    b.client.ConnectToRegion("eu");
    Pump();
    b.client.JoinRandomRoom(MatchFilter(0), 6);
    Pump();
    // A single load on joining; the next scene is added only when the master changes level.
    EXPECT_EQ(b.rec.scenes, (std::vector<int>{2}));
    a.client.LoadLevel(3);
    Pump();
    EXPECT_EQ(b.rec.scenes, (std::vector<int>{2, 3}));
}

TEST_F(NetLoopback, ServerTimeAndPingAreMeasured) {
    TestClient& a = Connected();
    double t0 = a.client.ServerTime();
    EXPECT_GE(t0, 0.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // No Pump runs in between, so the client has to advance relay time by itself. Time is in
    // seconds, and 0.015 leaves 5 ms of slack under the 20 ms sleep.
    EXPECT_GT(a.client.ServerTime(), t0 + 0.015);
    // Within one process the round trip may well measure as 0, so only a negative value fails.
    EXPECT_GE(a.client.Ping(), 0);
    EXPECT_EQ(a.client.CurrentRegion(), "eu");
}

}  // namespace
}  // namespace net::test
