// A relay address on ENet: the transport the relay served first, kept as the other choice.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "relay_host.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace relay {

class EnetRelayHost : public RelayHost {
  public:
    // Binds `address` (throws std::runtime_error when it cannot).
    // `pumpSeconds`: shortest time between two passes over the host, so that busy hosts batch their work.
    EnetRelayHost(const std::string& address, net::RelayConfig config, size_t maxPeers, double tickSeconds,
                  double pumpSeconds);
    ~EnetRelayHost() override;
    // Serves until `stop` turns true, then tells every peer the relay is shutting down.
    void Run(const std::atomic<bool>& stop) override;
    uint16_t port() const override;
    net::RelayCore& core() override { return *core_; }

    void Send(net::PeerId peer, uint8_t channel, const net::Bytes& message) override;
    void Disconnect(net::PeerId peer, net::DisconnectCause cause) override;
    void SendMany(const std::vector<net::PeerId>& peers, uint8_t channel, const net::Bytes& message) override;

    // Slots the host keeps free for new players by dropping half-open connection requests.
    size_t headroom() const { return headroom_; }
    size_t HalfOpenCount() const;

  private:
    void Pump(int timeoutMs);
    void Publish();
    uint64_t messagesIn_ = 0, messagesOut_ = 0;
    // Keeps `headroom_` slots free: half-open requests go first, then peers that never said hello.
    void KeepHeadroom();
    ENetHost* host_ = nullptr;
    size_t headroom_ = 0;
    std::vector<double> halfOpenSince_;  // per slot: when it was first seen half-open (0: not)
    std::unique_ptr<net::RelayCore> core_;
    std::unordered_map<net::PeerId, ENetPeer*> peers_;
    net::PeerId next_ = 1;
    double tickSeconds_, pumpSeconds_;
};

}  // namespace relay
