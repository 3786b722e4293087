// What the relay's room logic needs from a transport: deliver bytes to a peer, end a peer.
#pragma once

#include <cstdint>

#include "net/disconnect_cause.h"
#include "net/value.h"

namespace net {

using PeerId = uint32_t;
inline constexpr PeerId kNoPeer = 0;

class RelaySink {
  public:
    virtual ~RelaySink() = default;
    virtual void Send(PeerId peer, uint8_t channel, const Bytes& message) = 0;
    virtual void Disconnect(PeerId peer, DisconnectCause cause) = 0;
};

}  // namespace net
