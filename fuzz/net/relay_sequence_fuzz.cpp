// Drives one relay through a sequence of peers and messages chosen by the input: connections from
// a few addresses, hellos, joins and leaves, property writes, master operations, objects, calls,
// the stream, raw bytes and time passing, with limits small enough to be reached. Everything the
// relay sends must decode as one server message within the bounds.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "net/protocol.h"
#include "net/relay_core.h"

namespace {

// Turns whatever the relay sends into a check: each message is decoded on the channel it was sent
// on, and one that does not decode aborts the process, which libFuzzer records as a crash.
struct CheckingSink : net::RelaySink {
    // Peers that must not be used again, added both by the relay's own disconnects and by the main
    // loop's; pick() drops them from the open list.
    std::set<net::PeerId> closed;
    void Send(net::PeerId, uint8_t channel, const net::Bytes& m) override {
        try {
            // The decoded message is thrown away, since only the absence of a DecodeError matters
            // here.
            net::DecodeServerMessage(channel, m.data(), m.size());
        } catch (const net::DecodeError&) {
            std::abort();
        }
    }
    void Disconnect(net::PeerId peer, net::DisconnectCause) override { closed.insert(peer); }
};

net::Value SomeValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 4)) {
        case 0:
            return net::Value();
        case 1:
            return net::Value(in.ConsumeIntegral<uint8_t>());
        case 2:
            return net::Value(in.ConsumeIntegral<int32_t>());
        case 3:
            // Only the length comes from the input, so a large value costs few input bytes. Four
            // of the longest payloads hold 7200 bytes, more than the memberCachedBytes of 6144 set
            // below.
            return net::Value(std::vector<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 1800), 7));
        default:
            return net::Value(in.ConsumeRandomLengthString(40));
    }
}

// Draws up to three entries from a fixed set of keys; a key drawn twice overwrites its first
// value, so the table may end up smaller than the count.
net::Table SomeTable(FuzzedDataProvider& in) {
    static const char* keys[] = {"k0", "k1", "k2", "net.scene", "mode", "spawnId", "size"};
    net::Table t;
    for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n)
        t[keys[in.ConsumeIntegralInRange(0, 6)]] = SomeValue(in);
    return t;
}

// The narrow range makes it likely that messages name the same few actors again and again.
int32_t SomeActor(FuzzedDataProvider& in) {
    return in.ConsumeIntegralInRange(0, 5);
}
int32_t SomeView(FuzzedDataProvider& in) {
    // Places the view in the actor's own block of ids: actor 2 with offset 3 gives 2 *
    // kViewsPerActor + 3.
    return SomeActor(in) * net::kViewsPerActor + in.ConsumeIntegralInRange(0, 3);
}
// Few names, so that creates and joins often meet in the same room; the empty name is one of them.
std::string SomeRoom(FuzzedDataProvider& in) {
    static const char* names[] = {"r0", "r1", "", "zz"};
    return names[in.ConsumeIntegralInRange(0, 3)];
}

// Builds one well-formed message whose field values may still be unacceptable to the relay. Adding
// a case means raising the upper bound of the range too, or the default keeps taking its number.
net::ClientMessage SomeMessage(FuzzedDataProvider& in) {
    using namespace net::c2s;
    switch (in.ConsumeIntegralInRange(0, 17)) {
        case 0: {
            Hello h;
            h.region = in.ConsumeBool() ? "eu" : "us";
            h.nickname = in.ConsumeRandomLengthString(100);
            return h;
        }
        case 1:
            return JoinLobby{};
        case 2:
            // The filter asks for mode 1 while CreateRoom below draws 0 or 1, so a random join can
            // meet both matching and non-matching rooms.
            return JoinRandom{in.ConsumeBool() ? net::Table{{"mode", net::Value(uint8_t(1))}} : net::Table{},
                              in.ConsumeIntegralInRange<uint8_t>(0, 4)};
        case 3: {
            net::RoomOptions o;
            // Runs from 0 to one above the config's maxPlayersPerRoom of 4, so both ends of the
            // limit are tried.
            o.maxPlayers = in.ConsumeIntegralInRange<uint8_t>(0, 5);
            o.playerTtlMs = in.ConsumeBool() ? 2000 : 0;
            o.cleanupOnLeave = in.ConsumeBool();
            o.echoProperties = in.ConsumeBool();
            o.lobbyKeys = {"mode"};
            o.properties = {{"mode", net::Value(uint8_t(in.ConsumeIntegralInRange(0, 1)))}};
            o.visible = in.ConsumeBool();
            return CreateRoom{SomeRoom(in), o};
        }
        case 4:
            return JoinRoom{SomeRoom(in)};
        case 5:
            return LeaveRoom{in.ConsumeBool()};
        case 6:
            return SetPlayerProps{SomeActor(in), SomeTable(in)};
        case 7:
            return SetRoomProps{SomeTable(in)};
        case 8:
            return SetRoomFlags{in.ConsumeBool(), in.ConsumeBool()};
        case 9:
            return SetMaster{SomeActor(in)};
        case 10:
            return Instantiate{SomeView(in), in.ConsumeBool() ? "Tank" : "", {}, {}, 0, {SomeValue(in)}};
        case 11:
            return Destroy{SomeView(in)};
        case 12:
            return DestroyPlayerObjects{SomeActor(in)};
        case 13:
            return Rpc{SomeView(in),
                       "M",
                       static_cast<net::RpcTarget>(in.ConsumeIntegralInRange(0, 7)),
                       SomeActor(in),
                       {SomeValue(in)}};
        case 14:
            return RemoveBufferedRpcs{SomeView(in)};
        case 15:
            return State{SomeView(in), in.ConsumeIntegral<uint16_t>(),
                         in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 40))};
        case 16:
            return Ping{in.ConsumeFloatingPointInRange(-1e6, 1e6)};
        default:
            return GetStats{};
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider in(data, size);
    CheckingSink sink;
    // The relay's only configured clock, moved by the time step alone, so a saved input replays
    // with the same timing. The config's lambda refers to this variable, which therefore has to be
    // declared before the core and outlive it.
    double now = 0;
    net::RelayConfig config;
    config.regions = {"eu", "us"};
    config.clock = [&now] { return now; };
    config.maxPeers = 6;
    config.maxPlayersPerRoom = 4;
    config.maxCachedEvents = 24;
    config.maxCachedBytes = 16 << 10;
    config.memberCachedEvents = 6;
    config.memberCachedBytes = 6 << 10;
    config.maxRefusals = 8;
    config.messagesPerSecond = 20;
    config.messageBurst = 40;
    config.addressShare = 2;
    config.connectsPerSecond = 1;
    config.connectBurst = 4;
    config.addressMemory = 30;
    net::RelayCore core(config, sink);

    std::vector<net::PeerId> open;
    // Ids count up from 1 and are not reused, so an entry in sink.closed cannot hide a later
    // connection.
    net::PeerId next = 1;
    // Chooses a peer that is still connected, or kNoPeer when there is none; callers test the
    // result as a condition and skip the step on kNoPeer.
    auto pick = [&]() -> net::PeerId {
        std::erase_if(open, [&](net::PeerId p) { return sink.closed.count(p) > 0; });
        if (open.empty()) return net::kNoPeer;
        return open[in.ConsumeIntegralInRange<size_t>(0, open.size() - 1)];
    };
    for (int step = 0; step < 400 && in.remaining_bytes() > 0; ++step) {
        // Values 4 to 9 fall to the default, so about six steps in ten send a well-formed message.
        switch (in.ConsumeIntegralInRange(0, 9)) {
            case 0: {
                net::PeerId id = next++;
                std::string address;
                if (in.ConsumeBool())
                    address = std::string(1, static_cast<char>('a' + in.ConsumeIntegralInRange(0, 2)));
                core.OnConnect(id, address);
                open.push_back(id);
                // Most peers say hello at once, so the input goes into rooms rather than handshakes.
                if (in.ConsumeBool()) {
                    net::Bytes hello = net::Encode(net::ClientMessage(net::c2s::Hello{}));
                    core.OnReceive(id, net::kReliableChannel, hello.data(), hello.size());
                }
                break;
            }
            case 1:
                if (net::PeerId p = pick()) {
                    core.OnDisconnect(p);
                    // The harness marks the peer itself, because it ended this connection and must
                    // not pick the id again whether or not the relay calls Disconnect.
                    sink.closed.insert(p);
                }
                break;
            case 2: {
                // Moves time forward by 0 to 8 seconds in thousandths, and never back; Tick then
                // lets the relay act on it.
                now += in.ConsumeIntegralInRange(0, 8000) / 1000.0;
                core.Tick();
                break;
            }
            case 3:
                if (net::PeerId p = pick()) {
                    auto bytes = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 64));
                    core.OnReceive(p, in.ConsumeIntegralInRange(0, 2), bytes.data(), bytes.size());
                }
                break;
            default:
                if (net::PeerId p = pick()) {
                    net::ClientMessage m = SomeMessage(in);
                    net::Bytes b = net::Encode(m);
                    // The comparison with 0.05 binds before the inequality, so a draw below 0.05
                    // flips the channel. A State with 0.50 gives true != false and goes on the
                    // stream; with 0.01 it gives true != true and goes on the reliable channel.
                    bool stream =
                        std::holds_alternative<net::c2s::State>(m) != in.ConsumeProbability<float>() < 0.05f;
                    core.OnReceive(p, stream ? net::kStreamChannel : net::kReliableChannel, b.data(),
                                   b.size());
                }
                break;
        }
        // Checked after each step, so a breach stops at the step that caused it.
        if (core.PeerCount() > config.maxPeers) std::abort();
    }
    // Shuts down with whatever peers and rooms remain, so messages sent on the way out pass
    // through the sink's check as well.
    core.DisconnectAll(net::DisconnectCause::ServerShutdown);
    return 0;
}
