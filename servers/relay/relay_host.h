// One UDP address of the relay: a transport feeding one RelayCore (the regions served there).
// Every host logs its connections, disconnects and rooms and keeps the counters of /metrics.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "net/relay_core.h"
#include "relay_metrics.h"

namespace relay {

class RelayHost : public net::RelaySink, public net::RelayObserver {
  public:
    // Serves until `stop` turns true, then tells every peer the relay is shutting down.
    virtual void Run(const std::atomic<bool>& stop) = 0;
    virtual uint16_t port() const = 0;
    virtual net::RelayCore& core() = 0;
    const HostMetrics& metrics() const { return metrics_; }

    void OnRoomCreated(const std::string& region, const std::string& name) override;
    void OnRoomRemoved(const std::string& region, const std::string& name) override;
    void OnPeerEnded(net::PeerId peer, net::DisconnectCause cause) override;

  protected:
    void PeerConnected(net::PeerId peer, const std::string& address);
    // The transport ended the peer (it left, or went silent).
    void PeerGone(net::PeerId peer, net::DisconnectCause cause);
    void PublishGauges();
    HostMetrics metrics_;
};

}  // namespace relay
