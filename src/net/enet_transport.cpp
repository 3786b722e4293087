/*
 * Runs one client connection over ENet and reports it through a queue of transport events. Connect
 * creates a host with a single peer, Poll services ENet and translates its events, and Disconnect
 * only asks for the end, which Poll reports later if the connection was up. Close is the common
 * way back to the unconnected state, after which Connect may be called again.
 */
#include "net/enet_transport.h"

#include <enet/enet.h>
#include <openssl/rand.h>

#include <charconv>
#include <cstdlib>
#include <mutex>

#include "net/protocol.h"

namespace net {

// ENet's cleanup is registered for process exit only if its initialisation succeeded.
void EnsureEnetInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

// Splits at the last colon and wants a host before it and nothing but a 16-bit number after it.
// "relay:5055" gives "relay" and 5055; "relay:" and "relay:50x" fail, and so does "relay:70000",
// which is out of range. The host is already written when the port turns out bad, so use the
// outputs only on true.
bool ParseAddress(const std::string& text, std::string& host, uint16_t& port) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = text.substr(0, colon);
    const char* begin = text.data() + colon + 1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(begin, end, port);
    return ec == std::errc() && ptr == end && begin != end;
}

EnetTransport::EnetTransport() {
    EnsureEnetInitialized();
}

EnetTransport::~EnetTransport() {
    if (peer_ && connected_) {
        enet_peer_disconnect_now(peer_, static_cast<uint32_t>(DisconnectCause::ClientRequested));
    }
    Close();
}

// The peer lives inside the host's memory, so both pointers are cleared together.
void EnetTransport::Close() {
    if (host_) enet_host_destroy(host_);
    host_ = nullptr;
    peer_ = nullptr;
    connected_ = false;
}

bool EnetTransport::Connect(const std::string& address) {
    if (host_) return false;
    std::string hostName;
    uint16_t port = 0;
    ENetAddress addr{};
    // An address that cannot be parsed or resolved counts as a failed attempt: true is returned
    // and Poll delivers the event. The false returns below queue no event.
    if (!ParseAddress(address, hostName, port) || enet_address_set_host(&addr, hostName.c_str()) != 0) {
        pending_.push_back({TransportEvent::Kind::Disconnected, 0, {}, DisconnectCause::ConnectFailed});
        return true;
    }
    addr.port = port;
    host_ = enet_host_create(nullptr, 1, kChannelCount, 0, 0);
    if (!host_) return false;
    host_->maximumPacketSize = kMaxServerMessage;
    host_->maximumWaitingData = 4 * kMaxServerMessage;
    // ENet seeds its connect ids from the host's address and the clock, so a client reconnecting
    // within the second can repeat one and be taken for its own dropped connection: seed at random.
    RAND_bytes(reinterpret_cast<unsigned char*>(&host_->randomSeed), sizeof host_->randomSeed);
    peer_ = enet_host_connect(host_, &addr, kChannelCount, 0);
    if (!peer_) {
        Close();
        return false;
    }
    // The 0 keeps ENet's default retry limit; the other two bound the time-out between 3 and 10
    // seconds without acknowledgement.
    enet_peer_timeout(peer_, 0, 3000, 10000);
    // Close leaves this flag alone, so it is reset here; left set, it would block Send and make a
    // later disconnect report the old cause.
    closing_ = false;
    return true;
}

void EnetTransport::Send(uint8_t channel, Bytes message) {
    if (!peer_ || !connected_ || closing_) return;
    uint32_t flags = channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
    // ENet takes ownership of the packet only when the send succeeds, so a refused one is freed
    // here.
    if (enet_peer_send(peer_, channel, packet) != 0) enet_packet_destroy(packet);
}

void EnetTransport::Flush() {
    if (host_) enet_host_flush(host_);
}

bool EnetTransport::Poll(TransportEvent& out) {
    if (pending_.empty() && host_) {
        ENetEvent ev;
        // Stops at the first event that queues something; the rest wait inside ENet for later
        // calls.
        while (host_ && pending_.empty() && enet_host_service(host_, &ev, 0) > 0) {
            switch (ev.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    connected_ = true;
                    // The state stream is sequenced per view above ENet; its throttle would only
                    // drop state packets. (Set once connected: the handshake checks the values.)
                    peer_->packetThrottleDeceleration = 0;
                    pending_.push_back({TransportEvent::Kind::Connected, 0, {}, DisconnectCause::None});
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    // The bytes are copied because the packet is destroyed right after.
                    pending_.push_back({TransportEvent::Kind::Received, ev.channelID,
                                        Bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength),
                                        DisconnectCause::None});
                    enet_packet_destroy(ev.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT: {
                    // Our own request reports its cause; otherwise the server's data, or a timeout.
                    DisconnectCause cause = closing_       ? closeCause_
                                            : ev.data != 0 ? static_cast<DisconnectCause>(ev.data)
                                            : connected_   ? DisconnectCause::ServerTimeout
                                                           : DisconnectCause::ConnectFailed;
                    // Close clears the connected flag, so the cause has to be worked out before
                    // it. With no request of our own, data 12 gives ServerFull, while data 0 gives
                    // ServerTimeout on an open connection and ConnectFailed on one that never
                    // opened.
                    Close();
                    pending_.push_back({TransportEvent::Kind::Disconnected, 0, {}, cause});
                    break;
                }
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
        }
    }
    if (pending_.empty()) return false;
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

void EnetTransport::Disconnect(DisconnectCause cause) {
    if (!peer_) return;
    if (!connected_) {
        Close();
        pending_.push_back({TransportEvent::Kind::Disconnected, 0, {}, cause});
        return;
    }
    closing_ = true;
    closeCause_ = cause;
    // ENet sends the packets already queued before it disconnects; the closing flag keeps Send
    // from adding more meanwhile.
    enet_peer_disconnect_later(peer_, static_cast<uint32_t>(cause));
}

uint32_t EnetTransport::ConnectId() const {
    return peer_ ? peer_->connectID : 0;
}

uint32_t EnetTransport::PacketsLost() const {
    return peer_ ? peer_->packetsLost : 0;
}

}  // namespace net
