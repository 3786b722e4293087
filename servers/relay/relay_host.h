// One UDP address of the relay: a transport feeding one RelayCore (the regions served there).
#pragma once

#include <atomic>
#include <cstdint>

#include "net/relay_core.h"

namespace relay {

class RelayHost : public net::RelaySink {
  public:
    // Serves until `stop` turns true, then tells every peer the relay is shutting down.
    virtual void Run(const std::atomic<bool>& stop) = 0;
    virtual uint16_t port() const = 0;
    virtual net::RelayCore& core() = 0;
};

}  // namespace relay
