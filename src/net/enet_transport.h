// The client's UDP transport: one ENet host with one peer, two channels.
#pragma once

#include <deque>
#include <memory>

#include "net/transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace net {

class EnetTransport : public Transport {
  public:
    EnetTransport();
    ~EnetTransport() override;
    bool Connect(const std::string& address) override;  // "host:port"
    void Send(uint8_t channel, Bytes message) override;
    void Flush() override;
    bool Poll(TransportEvent& event) override;
    void Disconnect(DisconnectCause cause) override;
    uint32_t PacketsLost() const override;
    // The id the relay tells this connection apart by (0 when not connecting).
    uint32_t ConnectId() const;

  private:
    void Close();
    ENetHost* host_ = nullptr;
    ENetPeer* peer_ = nullptr;
    bool connected_ = false;
    bool closing_ = false;
    DisconnectCause closeCause_ = DisconnectCause::None;
    std::deque<TransportEvent> pending_;
};

// Initialises ENet once per process; safe to call from any thread.
void EnsureEnetInitialized();
// Splits "host:port"; false when the text is not of that form.
bool ParseAddress(const std::string& text, std::string& host, uint16_t& port);

}  // namespace net
