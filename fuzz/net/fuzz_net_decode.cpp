// Feeds outside bytes to the message decoders, to the relay's room logic as a peer in a room, and
// to a client in a room as if the relay had sent them.
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "net/client.h"

#include "feed_transport.h"
#include "net/protocol.h"
#include "net/relay_core.h"

namespace {

struct NullSink : net::RelaySink {
    void Send(net::PeerId, uint8_t, const net::Bytes&) override {}
    void Disconnect(net::PeerId, net::DisconnectCause) override {}
};

template <class Message, class Decode>
void CheckStable(const uint8_t* data, size_t size, Decode decode) {
    for (uint8_t channel : {net::kReliableChannel, net::kStreamChannel}) {
        try {
            Message m = decode(channel, data, size, net::Limits{});
            net::Bytes once = net::Encode(m);
            Message again = decode(net::ChannelOf(m), once.data(), once.size(), net::Limits{});
            if (net::Encode(again) != once) std::abort();  // re-encoding must be stable
        } catch (const net::DecodeError&) {
        }
    }
}

using fuzznet::FeedTransport;

// A client in a room of two receives the bytes, split into messages by u16 length prefixes.
void FeedClient(const uint8_t* data, size_t size) {
    FeedTransport* feed = nullptr;
    net::Client client([&feed] {
        auto t = std::make_unique<FeedTransport>();
        feed = t.get();
        return t;
    });
    client.SetAutomaticallySyncScene(true);
    client.ConnectToAddress("fuzz");
    feed->Receive(net::s2c::Welcome{"eu", 1, 0, 0, 0});
    client.Service();
    client.CreateRoom("room", {});
    net::s2c::JoinedRoom joined;
    joined.name = "room";
    joined.localActor = 1;
    joined.master = 2;
    joined.echoProperties = false;
    joined.players = {net::PlayerInfo{1, "me", {}, false}, net::PlayerInfo{2, "other", {}, false}};
    feed->Receive(joined);
    client.Service();
    size_t at = 0;
    while (at + 2 <= size) {
        size_t n = std::min<size_t>(data[at] | (data[at + 1] << 8), size - at - 2);
        feed->Receive(net::Bytes(data + at + 2, data + at + 2 + n));
        at += 2 + n;
    }
    client.Service();
    client.Rpc(1001, "Probe", net::RpcTarget::All);
    client.SetPlayerProperties(1, {{"health", net::Value(uint8_t(3))}});
    client.Instantiate("Tank", {}, {});
    client.DestroyPlayerObjects(2);
    client.Service();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckStable<net::ClientMessage>(data, size, net::DecodeClientMessage);
    CheckStable<net::ServerMessage>(data, size, net::DecodeServerMessage);

    // The same bytes from a player in a room with another player; the relay must survive anything.
    NullSink sink;
    net::RelayConfig config;
    net::RelayCore core(config, sink);
    auto say = [&](net::PeerId peer, const net::ClientMessage& m) {
        net::Bytes b = net::Encode(m);
        core.OnReceive(peer, net::kReliableChannel, b.data(), b.size());
    };
    for (net::PeerId peer : {1u, 2u}) {
        core.OnConnect(peer);
        net::c2s::Hello hello;
        say(peer, hello);
    }
    net::RoomOptions options;
    options.cleanupOnLeave = false;
    say(1, net::c2s::CreateRoom{"room", options});
    say(2, net::c2s::JoinRoom{"room"});
    uint8_t channel = size > 0 ? data[0] % 2 : 0;
    if (size > 1) core.OnReceive(2, channel, data + 1, size - 1);
    core.OnReceive(2, net::kReliableChannel, data, size);
    core.OnDisconnect(1);
    core.Tick();

    FeedClient(data, size);
    return 0;
}
