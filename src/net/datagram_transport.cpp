/*
 * Adapts the datagram host, which serves many peers, to the Transport interface with its single
 * connection. Connect opens a host with room for one peer, and from then on Poll drives
 * everything: it services the host, OnEvent turns host events into queued transport events, and
 * Poll hands them out one per call. The connection state changes only inside that path, so a
 * caller that stops polling never sees the connection open or end.
 */
#include "net/datagram_transport.h"

#include "net/protocol.h"

namespace net {

DatagramTransport::~DatagramTransport() {
    // A last farewell, so the relay frees the seat at once rather than after its time-out.
    if (host_ && connected_) {
        // Flushing comes first because DisconnectNow forgets the peer, and output still waiting
        // for it would go with it.
        host_->Flush();
        host_->DisconnectNow(peer_, DisconnectCause::ClientRequested);
    }
}

// A bad address still returns true and is reported by Poll as ConnectFailed; false means a host is
// already in use.
bool DatagramTransport::Connect(const std::string& address) {
    if (host_) return false;
    DatagramConfig config;
    config.maxPeers = 1;
    config.maxMessage = kMaxServerMessage;
    host_ = std::make_unique<DatagramHost>("0.0.0.0:0", config, false);
    peer_ = host_->Connect(address);
    if (peer_ == kNoPeer) {
        host_.reset();
        pending_.push_back({TransportEvent::Kind::Disconnected, 0, {}, DisconnectCause::ConnectFailed});
    }
    return true;
}

void DatagramTransport::Send(uint8_t channel, Bytes message) {
    if (host_ && connected_) host_->Send(peer_, channel, message.data(), message.size());
}

void DatagramTransport::Flush() {
    if (host_) host_->Flush();
}

void DatagramTransport::OnEvent(const DatagramEvent& e) {
    switch (e.kind) {
        case DatagramEvent::Kind::Connected:
            connected_ = true;
            pending_.push_back({TransportEvent::Kind::Connected, 0, {}, DisconnectCause::None});
            break;
        case DatagramEvent::Kind::Received:
            // The event only points at the bytes, so they are copied to outlive the callback.
            pending_.push_back({TransportEvent::Kind::Received, e.channel, Bytes(e.data, e.data + e.size),
                                DisconnectCause::None});
            break;
        case DatagramEvent::Kind::Disconnected:
            connected_ = false;
            pending_.push_back({TransportEvent::Kind::Disconnected, 0, {}, e.cause});
            break;
    }
}

bool DatagramTransport::Poll(TransportEvent& out) {
    if (pending_.empty() && host_) {
        host_->Service(0, [this](const DatagramEvent& e) { OnEvent(e); });
        // The host is done once its one peer is gone; a new Connect makes a fresh one.
        if (host_->PeerCount() == 0) host_.reset();
    }
    if (pending_.empty()) return false;
    out = std::move(pending_.front());
    pending_.pop_front();
    return true;
}

void DatagramTransport::Disconnect(DisconnectCause cause) {
    if (!host_) return;
    // Before Connected there is no output to deliver, so the host is dropped and the event queued
    // here. Otherwise the host stays until it reports Disconnected itself.
    if (!connected_) {
        host_.reset();
        pending_.push_back({TransportEvent::Kind::Disconnected, 0, {}, cause});
        return;
    }
    host_->Disconnect(peer_, cause);
}

uint32_t DatagramTransport::PacketsLost() const {
    return host_ ? static_cast<uint32_t>(host_->stats().resent) : 0;
}

}  // namespace net
