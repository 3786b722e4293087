// Feeds outside bytes to the message decoders and to the relay's room logic as a peer in a room.
#include <cstdint>
#include <cstdlib>

#include "net/protocol.h"
#include "net/relay_core.h"

namespace {

struct NullSink : net::RelaySink {
    void Send(net::PeerId, uint8_t, const net::Bytes&) override {}
    void Disconnect(net::PeerId, net::DisconnectCause) override {}
};

template <class Message, class Decode>
void CheckStable(const uint8_t* data, size_t size, Decode decode) {
    try {
        Message m = decode(data, size, net::Limits{});
        net::Bytes once = net::Encode(m);
        Message again = decode(once.data(), once.size(), net::Limits{});
        if (net::Encode(again) != once) std::abort();  // re-encoding must be stable
    } catch (const net::DecodeError&) {
    }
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
    return 0;
}
