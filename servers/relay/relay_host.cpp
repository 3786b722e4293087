/*
 * Turns connection and room events into log lines and counters, and copies the core's current peer
 * and room counts into the gauges.
 */
#include "relay_host.h"

#include <spdlog/spdlog.h>

namespace relay {

void RelayHost::OnRoomCreated(const std::string& region, const std::string& name) {
    spdlog::info("room {} created in {}", name, region);
}

void RelayHost::OnRoomRemoved(const std::string& region, const std::string& name) {
    spdlog::info("room {} removed from {}", name, region);
}

// The number is logged beside the name because Disconnected files causes outside its table under
// slot 0.
void RelayHost::OnPeerEnded(net::PeerId peer, net::DisconnectCause cause) {
    metrics_.Disconnected(static_cast<uint32_t>(cause));
    spdlog::info("peer {} disconnected: {} ({})", peer, net::CauseName(cause), static_cast<uint32_t>(cause));
}

void RelayHost::PeerConnected(net::PeerId peer, const std::string& address) {
    spdlog::info("peer {} connected from {}", peer, address);
}

void RelayHost::PeerGone(net::PeerId peer, net::DisconnectCause cause) {
    OnPeerEnded(peer, cause);
}

// The gauges keep the last published counts until this is called again.
void RelayHost::PublishGauges() {
    metrics_.peers.store(static_cast<int64_t>(core().PeerCount()), std::memory_order_relaxed);
    metrics_.rooms.store(core().RoomCount(), std::memory_order_relaxed);
}

}  // namespace relay
