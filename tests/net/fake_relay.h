// A hand-driven relay on 127.0.0.1 over the real datagram transport: answers the hello and a room
// request, then sends whatever the test wants, to see how a client copes with a relay that
// misbehaves.
#pragma once

#include <stdexcept>
#include <string>

#include "net/datagram_host.h"
#include "net/protocol.h"

namespace net::test {

class FakeRelay {
  public:
    s2c::JoinedRoom room;  // sent in answer to a create or join request

    FakeRelay() : host_("127.0.0.1:0", Config(), true) {
        room.name = "fake";
        room.localActor = 1;
        room.master = 1;
        room.maxPlayers = 6;
        room.players = {PlayerInfo{1, "me", {}, false}, PlayerInfo{2, "other", {}, false}};
    }

    std::string Address() const { return "127.0.0.1:" + std::to_string(host_.port()); }
    bool Connected() const { return peer_ != kNoPeer; }

    void Pump() {
        host_.Service(0, [this](const DatagramEvent& e) {
            if (e.kind == DatagramEvent::Kind::Connected) peer_ = e.peer;
            if (e.kind == DatagramEvent::Kind::Disconnected) peer_ = kNoPeer;
            if (e.kind != DatagramEvent::Kind::Received) return;
            ClientMessage m = DecodeClientMessage(e.channel, e.data, e.size);
            if (auto* hello = std::get_if<c2s::Hello>(&m))
                Send(s2c::Welcome{"eu", 10, hello->clientTime, 0, 0});
            if (std::holds_alternative<c2s::CreateRoom>(m)) {
                Send(s2c::RoomCreated{});
                Send(room);
            }
        });
        host_.Flush();
    }
    void Send(const ServerMessage& m) { SendBytes(ChannelOf(m), Encode(m)); }
    void SendBytes(uint8_t channel, const Bytes& b) {
        if (peer_ != kNoPeer) host_.Send(peer_, channel, b.data(), b.size());
    }

  private:
    static DatagramConfig Config() {
        DatagramConfig c;
        c.maxPeers = 4;
        return c;
    }
    DatagramHost host_;
    PeerId peer_ = kNoPeer;
};

}  // namespace net::test
