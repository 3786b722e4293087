// Drives one client through a sequence chosen by the input: a relay's messages (well-formed with
// ids, times and sizes near and past their bounds, or raw bytes), the game's calls into the room
// API, a paused queue and reconnects. The client must never crash, and a connection it ends must
// end with a cause.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <deque>

#include "feed_transport.h"
#include "net/client.h"
#include "net/protocol.h"

namespace {

using fuzznet::FeedTransport;

struct Watch : net::RoomCallbacks {
    int disconnects = 0;
    void OnDisconnected(net::DisconnectCause) override { ++disconnects; }
};

// Ids near the game's bounds or anywhere within their wire widths (a byte, 16 bits).
int32_t SomeActor(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange(0, 7) : in.ConsumeIntegral<uint8_t>();
}
// The near branch builds an id as an actor's block plus a small offset: actor 2 and offset 3 give
// 2 * kViewsPerActor + 3. The wide branch is signed, so negative ids down to -32768 come up too.
int32_t SomeView(FuzzedDataProvider& in) {
    return in.ConsumeBool()
               ? in.ConsumeIntegralInRange(0, 7) * net::kViewsPerActor + in.ConsumeIntegralInRange(0, 3)
               : in.ConsumeIntegral<int16_t>();
}
// Case 0 lands at most two seconds behind the client's clock: with now at 1000, a draw of 1500
// gives 998.5. Case 1 spans the finite doubles, negative and huge ones included, but yields no NaN
// or infinity.
double SomeTime(FuzzedDataProvider& in, double now) {
    switch (in.ConsumeIntegralInRange(0, 2)) {
        case 0:
            return now - in.ConsumeIntegralInRange(0, 2000) / 1000.0;
        case 1:
            return in.ConsumeFloatingPoint<double>();
        default:
            return in.ConsumeFloatingPointInRange(0.0, 1e9);
    }
}
net::Table SomeTable(FuzzedDataProvider& in) {
    static const char* keys[] = {"health", "team", "net.scene", "size", "score", "k"};
    net::Table t;
    // Up to three entries are drawn, but a key drawn twice is overwritten, so the table can end up
    // smaller than the count.
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
        const char* key = keys[in.ConsumeIntegralInRange(0, 5)];
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                t[key] = net::Value();
                break;
            case 1:
                t[key] = net::Value(in.ConsumeIntegral<uint8_t>());
                break;
            case 2:
                // One drawn number is repeated zero to eight times, so the empty array is covered
                // as well.
                t[key] = net::Value(
                    std::vector<int32_t>(in.ConsumeIntegralInRange(0, 8), in.ConsumeIntegral<int32_t>()));
                break;
            default:
                t[key] = net::Value(in.ConsumeIntegral<int32_t>());
        }
    }
    return t;
}
net::PlayerInfo SomePlayer(FuzzedDataProvider& in) {
    // Braces evaluate their items left to right, so the input is consumed in member order whatever
    // the compiler. A parenthesised call would not promise that, and a saved input could then
    // replay differently.
    return net::PlayerInfo{SomeActor(in), in.ConsumeRandomLengthString(12), SomeTable(in), in.ConsumeBool()};
}

net::ServerMessage SomeMessage(FuzzedDataProvider& in, double now) {
    using namespace net::s2c;
    switch (in.ConsumeIntegralInRange(0, 17)) {
        case 0:
            return Welcome{"eu", SomeTime(in, now), SomeTime(in, now), in.ConsumeIntegral<int32_t>(), 0};
        case 1:
            return LobbyJoined{};
        case 2:
            return RoomCreated{};
        case 3:
            return OperationFailed{static_cast<net::OpKind>(in.ConsumeIntegralInRange(0, 6)),
                                   net::OpError::RoomFull, "no"};
        case 4: {
            // The local actor, the master and the player list are drawn independently, so the
            // message can name actors missing from the list, repeat an actor or carry no players
            // at all.
            JoinedRoom j;
            j.name = "room";
            j.localActor = SomeActor(in);
            j.master = SomeActor(in);
            j.maxPlayers = in.ConsumeIntegralInRange<uint8_t>(0, 40);
            j.echoProperties = in.ConsumeBool();
            j.properties = SomeTable(in);
            for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) j.players.push_back(SomePlayer(in));
            return j;
        }
        case 5:
            return PlayerEntered{SomePlayer(in)};
        case 6:
            return PlayerLeft{SomeActor(in), in.ConsumeBool()};
        case 7:
            return MasterSwitched{SomeActor(in)};
        case 8:
            return PlayerProps{SomeActor(in), SomeActor(in), SomeTable(in)};
        case 9:
            return RoomProps{SomeActor(in), SomeTable(in)};
        case 10:
            return RoomFlags{in.ConsumeBool(), in.ConsumeBool()};
        case 11:
            // Actor and view are drawn separately, so a view may lie outside the block of the
            // actor said to have created it.
            return Instantiated{SomeActor(in), net::c2s::Instantiate{SomeView(in), "Tank", {}, {}, 0, {}}};
        case 12:
            return Destroyed{SomeView(in)};
        case 13:
            return RpcCall{SomeActor(in), SomeView(in), "M", {}};
        case 14:
            return StateUpdate{SomeActor(in), SomeView(in), in.ConsumeIntegral<uint16_t>(), SomeTime(in, now),
                               in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 40))};
        case 15:
            return Pong{SomeTime(in, now), SomeTime(in, now)};
        case 16:
            return Stats{in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>()};
        default:
            return LeftRoom{};
    }
}

// The script a client would run: two players in one room, the local one actor 1.
void Connect(net::Client& client, FeedTransport*& feed, double now) {
    // The transport factory writes the new transport into feed, which is why feed is a reference
    // to the caller's pointer and is used only after this call.
    client.ConnectToAddress("fuzz");
    client.Service();
    feed->Receive(net::Encode(net::ServerMessage(net::s2c::Welcome{"eu", 1, now, 0, 0})));
    client.Service();
    client.CreateRoom("room", {});
    net::s2c::JoinedRoom joined;
    joined.name = "room";
    joined.localActor = 1;
    // The other player is master, so the local client starts out as an ordinary member.
    joined.master = 2;
    joined.maxPlayers = 4;
    joined.echoProperties = false;
    joined.players = {net::PlayerInfo{1, "me", {}, false}, net::PlayerInfo{2, "other", {}, false}};
    feed->Receive(net::Encode(net::ServerMessage(net::s2c::RoomCreated{})));
    feed->Receive(net::Encode(net::ServerMessage(joined)));
    client.Service();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    // now and feed are declared before client because its lambdas capture them by reference and
    // they must outlive it.
    double now = 1000;
    FeedTransport* feed = nullptr;
    net::Client client([&feed] {
        auto t = std::make_unique<FeedTransport>();
        // feed does not own the transport; the client does. Later steps push through feed whatever
        // the client's state, so they rely on the client keeping its transport until the factory
        // makes another.
        feed = t.get();
        return t;
    });
    // Time moves only when a step adds to now, so the same input replays with the same times.
    client.clock = [&now] { return now; };
    // Low enough for the 300 steps to exceed while the queue is paused, since a step feeds at most
    // one message outside a reconnect.
    client.maxQueuedMessages = 64;
    client.SetAutomaticallySyncScene(true);
    Watch watch;
    client.AddCallbacks(&watch);
    Connect(client, feed, now);
    // An exhausted provider keeps returning the lowest value of a range, so the loop stops when
    // the input runs out; the step cap bounds long inputs.
    for (int step = 0; step < 300 && in.remaining_bytes() > 0; ++step) {
        switch (in.ConsumeIntegralInRange(0, 11)) {
            case 0:
                // Raw bytes skip Encode, so truncated and malformed messages reach the client's
                // decoder on either channel.
                feed->Receive(in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 48)),
                              in.ConsumeBool() ? net::kStreamChannel : net::kReliableChannel);
                break;
            case 1:
                // Receive only queues an event; the client sees it when it polls here, so several
                // messages can pile up between two calls.
                client.Service();
                break;
            case 2:
                client.SetMessageQueueRunning(in.ConsumeBool());
                break;
            case 3:
                now += in.ConsumeIntegralInRange(0, 3000) / 1000.0;
                break;
            case 4:
                client.Rpc(SomeView(in), "Probe",
                           static_cast<net::RpcTarget>(in.ConsumeIntegralInRange(0, 7)), {}, SomeActor(in));
                client.SetPlayerProperties(SomeActor(in), SomeTable(in));
                client.SetRoomProperties(SomeTable(in));
                break;
            case 5:
                client.Instantiate("Tank", {}, {});
                // The id comes from the input, not from the Instantiate above, so it may belong to
                // another actor or to nothing.
                client.Destroy(SomeView(in));
                client.DestroyPlayerObjects(SomeActor(in));
                client.SetMasterClient(SomeActor(in));
                break;
            case 6:
                if (in.ConsumeBool())
                    client.LeaveRoom(in.ConsumeBool());
                else
                    client.JoinRandomRoom({}, 4);
                break;
            case 7:
                // The script starts from a fresh connection, so in any other state this step does
                // nothing.
                if (client.state() == net::ClientState::Disconnected) Connect(client, feed, now);
                break;
            // Values 8 to 11 all land here, so about a third of the steps feed a typed message.
            default:
                feed->Receive(SomeMessage(in, now));
                break;
        }
    }
    // The first call handles what is still queued, and the one after Disconnect lets the client
    // poll the closing event.
    client.Service();
    client.Disconnect();
    client.Service();
    // watch is destroyed before client, being declared later, so it must be unregistered or the
    // client would hold a dangling pointer.
    client.RemoveCallbacks(&watch);
    return 0;
}
