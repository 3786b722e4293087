// A client's connection to one relay address: UDP on the datagram transport, or the in-process loopback.
#pragma once

#include <cstdint>
#include <string>

#include "net/disconnect_cause.h"
#include "net/value.h"

namespace net {

struct TransportEvent {
    enum class Kind { Connected, Received, Disconnected } kind = Kind::Received;
    uint8_t channel = 0;
    Bytes data;
    DisconnectCause cause = DisconnectCause::None;
};

class Transport {
  public:
    virtual ~Transport() = default;
    // Starts connecting; the outcome arrives as a Connected or Disconnected event.
    virtual bool Connect(const std::string& address) = 0;
    // Channel 0 is reliable and ordered, channel 1 unreliable and sequenced.
    virtual void Send(uint8_t channel, Bytes message) = 0;
    virtual void Flush() = 0;
    virtual bool Poll(TransportEvent& event) = 0;
    // Ends the connection; a Disconnected event follows.
    virtual void Disconnect(DisconnectCause cause) = 0;
    virtual uint32_t PacketsLost() const { return 0; }
};

}  // namespace net
