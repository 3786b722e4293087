// Network objects, remote calls, buffering, the state stream and misbehaving peers on the loopback relay.
#include <thread>

#include "loopback_fixture.h"
#include "net/state_stream.h"

namespace net::test {
namespace {

// The sender is b, neither the master nor the last to join, so that All, Others, MasterClient and
// Player each give a different set of receivers.
TEST_F(NetLoopback, RemoteCallsReachTheirTargets) {
    TestClient& a = Creator();  // master, actor 1
    TestClient& b = Joiner();   // actor 2, the sender below
    TestClient& c = Joiner();   // actor 3
    struct Case {
        RpcTarget target;
        // Matters only for RpcTarget::Player; the other targets pass 0.
        int32_t targetActor;
        bool a, b, c;  // who runs it
        bool bAtOnce;  // the sender runs it inside the call
    };
    // All and AllViaServer reach the same clients but differ in the last column: with All the
    // sender runs the call itself inside Rpc, with AllViaServer it waits for its copy from the
    // relay. Player 2 is the sender's own number, so that call also runs at once.
    std::vector<Case> cases = {
        {RpcTarget::All, 0, true, true, true, true},
        {RpcTarget::Others, 0, true, false, true, false},
        {RpcTarget::MasterClient, 0, true, false, false, false},
        {RpcTarget::Player, 3, false, false, true, false},
        {RpcTarget::Player, 2, false, true, false, true},
        {RpcTarget::AllViaServer, 0, true, true, true, false},
        {RpcTarget::AllBuffered, 0, true, true, true, true},
        {RpcTarget::OthersBuffered, 0, true, false, true, false},
        {RpcTarget::AllBufferedViaServer, 0, true, true, true, false},
    };
    for (auto& k : cases) {
        for (auto* t : {&a, &b, &c}) t->rec.rpcs.clear();
        std::string label = fmt::format("target {} actor {}", int(k.target), k.targetActor);
        b.client.Rpc(2001, "Call", k.target, {Value(int16_t(7))}, k.targetActor);
        // Checked before Pump, so only a local run can be counted here. The check on b after Pump
        // then shows that a call already run locally does not come back a second time.
        EXPECT_EQ(b.rec.rpcs.size(), k.bAtOnce ? 1u : 0u) << label;
        Pump();
        EXPECT_EQ(a.rec.rpcs.size(), k.a ? 1u : 0u) << label;
        EXPECT_EQ(b.rec.rpcs.size(), k.b ? 1u : 0u) << label;
        EXPECT_EQ(c.rec.rpcs.size(), k.c ? 1u : 0u) << label;
        for (auto* t : {&a, &b, &c})
            for (auto& e : t->rec.rpcs) {
                // The sender is filled in as 2 for local runs and for relayed ones alike.
                EXPECT_EQ(e.sender, 2) << label;
                EXPECT_EQ(e.args, (std::vector<Value>{Value(int16_t(7))})) << label;
            }
    }
    // The master calling MasterClient runs it itself without a round trip.
    a.rec.rpcs.clear();
    // No Pump follows, so the count of 1 can only come from a run inside the call.
    a.client.Rpc(999, "ToMaster", RpcTarget::MasterClient);
    EXPECT_EQ(a.rec.rpcs.size(), 1u);
}

TEST_F(NetLoopback, ViaServerCallsFromTwoSendersRunInOneOrderEverywhere) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    TestClient& c = Joiner();
    for (int i = 0; i < 20; ++i) {
        a.client.Rpc(1001, fmt::format("a{}", i), RpcTarget::AllViaServer);
        b.client.Rpc(2001, fmt::format("b{}", i), RpcTarget::AllViaServer);
        // The two senders flush at different intervals, b on every third round and a on every
        // fourth, so their calls reach the relay in uneven batches. The test demands no particular
        // order, only the same one on all three clients.
        if (i % 3 == 0) b.client.SendOutgoingCommands();
        if (i % 4 == 0) a.client.SendOutgoingCommands();
    }
    Pump();
    ASSERT_EQ(a.rec.rpcs.size(), 40u);
    EXPECT_EQ(a.rec.RpcMethods(), b.rec.RpcMethods());
    EXPECT_EQ(a.rec.RpcMethods(), c.rec.RpcMethods());
}

TEST_F(NetLoopback, MastersPropertyWritesArriveBeforeItsFollowingCall) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    b.rec.log.clear();
    // The cast makes -1 the byte 255. The master may write another player's properties.
    a.client.SetPlayerProperties(b.client.LocalActor(), {{"health", Value(static_cast<uint8_t>(-1))}});
    a.client.Rpc(2001, "RpcDeath", RpcTarget::All, {Value(int16_t(1001))});
    Pump();
    // One log holds both kinds of event, so this proves order across them: when RpcDeath runs, the
    // new health is already in place.
    EXPECT_EQ(b.rec.log, (std::vector<std::string>{"player props 2", "rpc RpcDeath 2001 from 1"}));
}

TEST_F(NetLoopback, LateJoinerGetsObjectsAndBufferedCallsUntilRemoved) {
    TestClient& a = Creator();
    // The first object of actor 1 gets id 1001. The object exists locally before the relay has
    // heard of it, which the check on created shows by running before any Pump.
    int32_t tank = a.client.Instantiate("TankBlue", {1, 2, 3}, {}, 0, {Value(uint8_t(4))});
    EXPECT_EQ(tank, 1001);
    ASSERT_EQ(a.rec.created.size(), 1u) << "created here at once";
    // Ids 5 and 6 name no object created here; calls on such views are buffered and removed in the
    // same way.
    a.client.Rpc(5, "Pickup", RpcTarget::AllBuffered, {Value(int16_t(tank))});
    a.client.Rpc(tank, "RpcRespawn", RpcTarget::AllBufferedViaServer, {Value(int16_t(-1))});
    a.client.Rpc(6, "Return", RpcTarget::All);  // not buffered
    Pump();

    TestClient& b = Joiner();
    ASSERT_EQ(b.rec.created.size(), 1u);
    EXPECT_EQ(b.rec.created[0].viewId, tank);
    EXPECT_EQ(b.rec.created[0].owner, 1);
    EXPECT_EQ(b.rec.created[0].prefab, "TankBlue");
    EXPECT_EQ(b.rec.created[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(b.rec.created[0].data, (std::vector<Value>{Value(uint8_t(4))}));
    // The buffered calls are replayed in the order they were made. Return was not buffered and so
    // never reaches a late joiner.
    EXPECT_EQ(b.rec.RpcMethods(), (std::vector<std::string>{"Pickup", "RpcRespawn"}));
    EXPECT_EQ(b.client.OwnerOf(tank), 1);

    // Removing one view's buffered calls; a non-owner that is not master cannot.
    b.client.RemoveBufferedRpcs(tank);
    a.client.RemoveBufferedRpcs(5);
    // Buffered after the removal for the same view, so it survives: removal clears what is stored
    // at that moment and does not stop later calls.
    a.client.Rpc(5, "Drop", RpcTarget::AllBuffered, {Value(Vec3{4, 0, 4})});
    Pump();
    TestClient& c = Joiner();
    EXPECT_EQ(c.rec.RpcMethods(), (std::vector<std::string>{"RpcRespawn", "Drop"}));

    // Destroying removes the object and its buffered calls for everyone, and for later joiners.
    EXPECT_FALSE(b.client.Destroy(tank)) << "neither owner nor master";
    ASSERT_TRUE(a.client.Destroy(tank));
    Pump();
    EXPECT_EQ(b.rec.destroyed, (std::vector<int32_t>{tank}));
    EXPECT_EQ(c.rec.destroyed, (std::vector<int32_t>{tank}));
    TestClient& d = Joiner();
    EXPECT_TRUE(d.rec.created.empty());
    // RpcRespawn belonged to the destroyed view and went with it; Drop sits on view 5 and stays.
    EXPECT_EQ(d.rec.RpcMethods(), (std::vector<std::string>{"Drop"}));
}

TEST_F(NetLoopback, ActorNumbersAreReusedOnceALeaversObjectsAreGone) {
    // The game's room: clean-up on leave off, so the master destroys a leaver's objects.
    TestClient& master = Creator();
    // Stands in for the game's own handler: whenever a player leaves, the master destroys that
    // player's objects, which frees the actor number.
    struct Cleaner : RoomCallbacks {
        Client* client;
        void OnPlayerLeftRoom(const NetPlayer& p) override { client->DestroyPlayerObjects(p.actor); }
    } cleaner;
    cleaner.client = &master.client;
    master.client.AddCallbacks(&cleaner);
    TestClient& stayer = Joiner();
    int32_t highest = 0;
    // Master and stayer hold 1 and 2, so every joiner in the loop should get 3. If numbers were
    // not reused, the last of the 40 would get 42.
    for (int i = 0; i < 40; ++i) {
        TestClient& p = Joiner();
        ASSERT_TRUE(p.client.InRoom()) << i;
        int32_t view = p.client.Instantiate("Tank", {}, {});
        ASSERT_GT(view, 0);
        ASSERT_LE(view, kMaxViewId);
        highest = std::max(highest, p.client.LocalActor());
        // Lets the new object reach the others before its owner goes. The second Pump lets the
        // leave and the master's clean-up finish before the next join.
        Pump();
        p.client.Disconnect();
        Pump();
    }
    // Ends the clean-up for the second half, and also takes the local object out of the client
    // before it goes out of scope.
    master.client.RemoveCallbacks(&cleaner);
    EXPECT_EQ(highest, 3);
    // The stayer saw every object come and go, so none was left behind to hold a number.
    EXPECT_TRUE(stayer.rec.created.size() == 40 && stayer.rec.destroyed.size() == 40);

    // Without the clean-up the number stays held by the leaver's object.
    TestClient& keeper = Joiner();
    EXPECT_EQ(keeper.client.LocalActor(), 3);
    keeper.client.Instantiate("Tank", {}, {});
    Pump();
    keeper.client.LeaveRoom();
    Pump();
    // Number 3 is free of a player but still owns an object. Handing it out again would give a
    // newcomer the leaver's object, so the relay moves on to 4.
    EXPECT_EQ(Joiner().client.LocalActor(), 4);
}

TEST_F(NetLoopback, CleanupOnLeaveRemovesALeaversObjectsAndCalls) {
    TestClient& a = Connected();
    RoomOptions o;
    // The relay does the clean-up itself here, so no callback on the master is needed.
    o.cleanupOnLeave = true;
    a.client.CreateRoom("clean", o);
    Pump();
    TestClient& b = Connected();
    b.client.JoinRoom("clean");
    Pump();
    int32_t view = b.client.Instantiate("Tank", {}, {});
    // Made on view 7, which is not an object of b. It is still gone for the later joiner, so the
    // clean-up goes by who made the call as well as by who owned the object.
    b.client.Rpc(7, "Pickup", RpcTarget::AllBuffered);
    Pump();
    b.client.LeaveRoom();
    Pump();
    EXPECT_EQ(a.rec.destroyed, (std::vector<int32_t>{view}));
    TestClient& c = Connected();
    c.client.JoinRoom("clean");
    Pump();
    EXPECT_TRUE(c.rec.created.empty());
    EXPECT_TRUE(c.rec.rpcs.empty());
}

TEST_F(NetLoopback, StateStreamCarriesServerTimeFromTheOwnerOnly) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    int32_t tank = a.client.Instantiate("Tank", {}, {});
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // relay time travels in whole ms
    a.client.SendState(tank, StateWriter().Put(Vec3{1, 0, 2}).Put(int16_t(90)).Take());
    b.client.SendState(tank, StateWriter().Put(Vec3{9, 9, 9}).Take());  // not the owner: ignored
    Pump();
    // Exactly one state arrives, the owner's. The list on a is empty too, so b's attempt was not
    // passed on and the owner gets no copy of its own state.
    ASSERT_EQ(b.rec.states.size(), 1u);
    EXPECT_TRUE(a.rec.states.empty());
    const StateEvent& s = b.rec.states[0];
    EXPECT_EQ(s.viewId, tank);
    EXPECT_EQ(s.sender, 1);
    EXPECT_EQ(s.data, StateWriter().Put(Vec3{1, 0, 2}).Put(int16_t(90)).Take());
    EXPECT_GT(s.serverTime, 0.0);
    // Both times are in seconds; 0.05 leaves room for the client's reading of relay time to lag a
    // little behind the relay's stamp.
    EXPECT_LE(s.serverTime, b.client.ServerTime() + 0.05);
}

TEST_F(NetLoopback, MisbehavingPeersAreDroppedWhileTheOthersPlayOn) {
    TestClient& a = Creator();
    TestClient& b = Joiner();
    const std::string room = a.client.CurrentRoom()->name;
    // One offence per case: act commits it as an ordinary member of the room, and cause is what
    // the offender must be told.
    struct Case {
        const char* what;
        std::function<void(RawPeer&)> act;
        DisconnectCause cause;
    };
    std::vector<Case> cases = {
        {"garbage",
         [](RawPeer& r) {
             r.SendBytes(0, {0xde, 0xad, 0xbe, 0xef});
         },
         DisconnectCause::MalformedMessage},
        {"oversized", [](RawPeer& r) { r.SendBytes(0, Bytes(kMaxClientMessage + 10, 7)); },
         DisconnectCause::MessageTooLarge},
        {"state on the reliable channel",
         [](RawPeer& r) {
             // With its type byte, as every message but the stream's has on the reliable channel.
             Bytes state = Encode(ClientMessage(c2s::State{2001, 0, {}}));
             state.insert(state.begin(), 15);
             r.SendBytes(kReliableChannel, state);
         },
         DisconnectCause::ProtocolViolation},
        {"forged view id",
         [](RawPeer& r) {
             // The intruder joins third, as actor 3, while 1005 falls in the range of actor 1.
             r.Send(c2s::Instantiate{1005, "Tank", {}, {}, 0, {}});
         },
         DisconnectCause::ProtocolViolation},
        {"second hello", [](RawPeer& r) { r.Send(c2s::Hello{}); }, DisconnectCause::ProtocolViolation},
        {"flooding",
         [](RawPeer& r) {
             // All 1000 go out before the relay ticks again, so they count as a single burst.
             for (int i = 0; i < 1000; ++i) r.Send(c2s::Ping{0});
         },
         DisconnectCause::Flooding},
    };
    for (auto& k : cases) {
        RawPeer raw(relay.NewTransport(), "local");
        raw.Send(c2s::JoinRoom{room});
        Pump();
        raw.Poll();
        // The offender has to be a member first; otherwise the others would have no leave to see.
        ASSERT_NE(raw.Find<s2c::JoinedRoom>(), nullptr) << k.what;
        int32_t rawActor = raw.Find<s2c::JoinedRoom>()->localActor;
        // Actor numbers are reused from case to case, so a "left" line from an earlier case would
        // satisfy the check below if the log were kept.
        a.rec.log.clear();
        k.act(raw);
        Pump();
        raw.Poll();
        EXPECT_TRUE(raw.closed) << k.what;
        EXPECT_EQ(raw.cause, k.cause) << k.what;
        EXPECT_TRUE(a.rec.Saw(fmt::format("left {}", rawActor))) << k.what;
        b.rec.rpcs.clear();
        a.client.Rpc(999, "StillHere", RpcTarget::Others);
        Pump();
        EXPECT_EQ(b.rec.RpcMethods(), (std::vector<std::string>{"StillHere"})) << k.what;
    }
    // A message before the hello breaks the protocol too.
    RawPeer early(relay.NewTransport(), "local", false);
    early.Send(c2s::JoinLobby{});
    // No Pump is needed: the relay has dealt with the message by the time the send returns, and
    // the refusal is waiting.
    early.Poll();
    EXPECT_EQ(early.cause, DisconnectCause::ProtocolViolation);
    // Another protocol version is refused with its cause, whatever follows the version field.
    c2s::Hello newer;
    newer.protocol = kProtocolVersion + 1;
    Bytes older = {0, 1, 0, 0xff, 0xff, 0xff};  // version 1, then fields this version does not read
    // The first hello is complete and differs only in its version; the second breaks off into
    // bytes that do not decode as a hello. Both must give ProtocolMismatch, so the version has to
    // be judged before the rest is read.
    for (const Bytes& hello : {Encode(ClientMessage(newer)), older}) {
        RawPeer mismatch(relay.NewTransport(), "local", false);
        mismatch.SendBytes(kReliableChannel, hello);
        mismatch.Poll();
        EXPECT_EQ(mismatch.cause, DisconnectCause::ProtocolMismatch);
    }
    EXPECT_TRUE(a.client.InRoom() && b.client.InRoom());
}

}  // namespace
}  // namespace net::test
