// A hand-driven relay on 127.0.0.1 over real ENet: answers the hello and a room request, then
// sends whatever the test wants, to see how a client copes with a relay that misbehaves.
#pragma once

#include <enet/enet.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "net/enet_transport.h"
#include "net/protocol.h"

namespace net::test {

class FakeRelay {
  public:
    s2c::JoinedRoom room;  // sent in answer to a create or join request

    FakeRelay() {
        EnsureEnetInitialized();
        ENetAddress addr{};
        enet_address_set_host(&addr, "127.0.0.1");
        addr.port = 0;
        host_ = enet_host_create(&addr, 4, kChannelCount, 0, 0);
        if (!host_) throw std::runtime_error("fake relay: cannot bind");
        host_->maximumPacketSize = kMaxServerMessage;
        room.name = "fake";
        room.localActor = 1;
        room.master = 1;
        room.maxPlayers = 6;
        room.players = {PlayerInfo{1, "me", {}, false}, PlayerInfo{2, "other", {}, false}};
    }
    ~FakeRelay() { enet_host_destroy(host_); }
    FakeRelay(const FakeRelay&) = delete;
    FakeRelay& operator=(const FakeRelay&) = delete;

    std::string Address() const { return "127.0.0.1:" + std::to_string(host_->address.port); }
    bool Connected() const { return peer_ != nullptr; }

    void Pump() {
        ENetEvent ev;
        while (enet_host_service(host_, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) peer_ = ev.peer;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) peer_ = nullptr;
            if (ev.type != ENET_EVENT_TYPE_RECEIVE) continue;
            ClientMessage m = DecodeClientMessage(ev.packet->data, ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            if (auto* hello = std::get_if<c2s::Hello>(&m))
                Send(s2c::Welcome{"eu", 10, hello->clientTime, 0, 0});
            if (std::holds_alternative<c2s::CreateRoom>(m)) {
                Send(s2c::RoomCreated{});
                Send(room);
            }
        }
        enet_host_flush(host_);
    }
    void Send(const ServerMessage& m, uint8_t channel = kReliableChannel) {
        if (!peer_) return;
        Bytes b = Encode(m);
        uint32_t flags = channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
        enet_peer_send(peer_, channel, enet_packet_create(b.data(), b.size(), flags));
    }

  private:
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
};

}  // namespace net::test
