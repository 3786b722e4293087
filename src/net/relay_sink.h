// What the relay's room logic needs from a transport: deliver bytes to a peer, end a peer.
#pragma once

#include <cstdint>
#include <vector>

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
    // One message to several peers; a transport may share one buffer between them.
    virtual void SendMany(const std::vector<PeerId>& peers, uint8_t channel, const Bytes& message) {
        for (PeerId p : peers) Send(p, channel, message);
    }
};

}  // namespace net
