// The in-process relay: the relay's room logic for one or more regions, reached through loopback
// transports without sockets. Tests step several clients against one; offline mode uses a private one.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

#include "net/relay_core.h"
#include "net/transport.h"

namespace net {

class LoopbackRelay : public RelaySink {
  public:
    LoopbackRelay() = default;
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;
    ~LoopbackRelay() override;

    // Serves a region at `address` (any name a client's region table points at).
    RelayCore& AddRegion(const std::string& address, RelayConfig config);
    RelayCore* Region(const std::string& address);
    void Tick();
    // `clientAddress` is where the relay believes the client comes from; empty: no address limits.
    std::unique_ptr<Transport> NewTransport(const std::string& clientAddress = {});

    // RelaySink
    void Send(PeerId peer, uint8_t channel, const Bytes& message) override;
    void Disconnect(PeerId peer, DisconnectCause cause) override;

  private:
    friend class LoopbackTransport;
    struct Endpoint {
        RelayCore* core = nullptr;
        std::deque<TransportEvent> inbox;
        bool open = false;
    };
    PeerId Open();
    void Close(PeerId peer);
    std::map<std::string, std::unique_ptr<RelayCore>> regions_;
    std::map<PeerId, Endpoint> endpoints_;
    PeerId next_ = 1;
};

}  // namespace net
