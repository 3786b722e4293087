// A relay address on our own datagram transport: batched receive and send, one datagram per peer
// and pass, and an optional send window per recipient.
#pragma once

#include <memory>
#include <string>
#include <unordered_set>

#include "net/datagram_host.h"
#include "relay_host.h"

namespace relay {

class DatagramRelayHost : public RelayHost {
  public:
    // Binds `address` (throws std::runtime_error when it cannot).
    DatagramRelayHost(const std::string& address, net::RelayConfig config, net::DatagramConfig transport,
                      double tickSeconds);
    ~DatagramRelayHost() override;
    void Run(const std::atomic<bool>& stop) override;
    uint16_t port() const override { return host_->port(); }
    uint16_t sharedPort() const { return host_->sharedPort(); }  // 0: none
    net::RelayCore& core() override { return *core_; }

    void Send(net::PeerId peer, uint8_t channel, const net::Bytes& message) override;
    void Disconnect(net::PeerId peer, net::DisconnectCause cause) override;

  private:
    void OnEvent(const net::DatagramEvent& e);
    void Publish();  // the transport's counters into the metrics
    std::unique_ptr<net::DatagramHost> host_;
    std::unique_ptr<net::RelayCore> core_;
    std::unordered_set<net::PeerId> live_;  // peers the room logic knows
    double tickSeconds_;
};

}  // namespace relay
