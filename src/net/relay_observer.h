// What the room logic tells its operator: rooms coming and going, and the peers it ends with a cause.
#pragma once

#include <string>

#include "net/disconnect_cause.h"
#include "net/relay_sink.h"

namespace net {

class RelayObserver {
  public:
    virtual ~RelayObserver() = default;
    virtual void OnRoomCreated(const std::string& region, const std::string& name) {}
    virtual void OnRoomRemoved(const std::string& region, const std::string& name) {}
    virtual void OnPeerEnded(PeerId peer, DisconnectCause cause) {}
};

}  // namespace net
