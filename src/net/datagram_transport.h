// The client's UDP transport on our own datagram host: one peer, the relay.
#pragma once

#include <deque>
#include <memory>

#include "net/datagram_host.h"
#include "net/transport.h"

namespace net {

class DatagramTransport : public Transport {
  public:
    DatagramTransport() = default;
    ~DatagramTransport() override;
    bool Connect(const std::string& address) override;  // "host:port"
    void Send(uint8_t channel, Bytes message) override;
    void Flush() override;
    bool Poll(TransportEvent& event) override;
    void Disconnect(DisconnectCause cause) override;
    uint32_t PacketsLost() const override;

  private:
    void OnEvent(const DatagramEvent& e);
    std::unique_ptr<DatagramHost> host_;
    PeerId peer_ = kNoPeer;
    bool connected_ = false;
    std::deque<TransportEvent> pending_;
};

}  // namespace net
