/*
 * Connects clients to relay cores within one process, without sockets. A client's messages go
 * straight into the core as function calls, while what the core sends back waits in the endpoint's
 * inbox until the client polls. Endpoints are found by peer id, and their open flag decides
 * whether traffic passes in either direction.
 */
#include "net/loopback.h"

namespace net {

class LoopbackTransport : public Transport {
  public:
    // This address is the client's own, as shown to the core; the one given to Connect selects the
    // region. The transport keeps a reference to the relay and must not outlive it.
    LoopbackTransport(LoopbackRelay& relay, std::string address)
        : relay_(relay), id_(relay.Open()), address_(std::move(address)) {}
    ~LoopbackTransport() override { relay_.Close(id_); }

    bool Connect(const std::string& address) override {
        auto& ep = relay_.endpoints_.at(id_);
        if (ep.open) return false;
        ep.core = relay_.Region(address);
        if (!ep.core) {
            ep.inbox.push_back({TransportEvent::Kind::Disconnected, 0, {}, DisconnectCause::ConnectFailed});
            return true;
        }
        // The endpoint is opened and Connected queued before the core is told, because the core
        // may answer within OnConnect: a reply to a closed endpoint would be dropped, and an
        // earlier one would precede Connected.
        ep.open = true;
        ep.inbox.push_back({TransportEvent::Kind::Connected, 0, {}, DisconnectCause::None});
        ep.core->OnConnect(id_, address_);
        return true;
    }
    void Send(uint8_t channel, Bytes message) override {
        auto& ep = relay_.endpoints_.at(id_);
        if (ep.open) ep.core->OnReceive(id_, channel, message.data(), message.size());
    }
    void Flush() override {}
    bool Poll(TransportEvent& event) override {
        auto& inbox = relay_.endpoints_.at(id_).inbox;
        if (inbox.empty()) return false;
        event = std::move(inbox.front());
        inbox.pop_front();
        return true;
    }
    void Disconnect(DisconnectCause cause) override {
        auto& ep = relay_.endpoints_.at(id_);
        if (!ep.open) return;
        // Closed before the core hears of it, so anything it sends this peer during the call is
        // discarded and Disconnected comes last.
        ep.open = false;
        ep.core->OnDisconnect(id_);
        ep.inbox.push_back({TransportEvent::Kind::Disconnected, 0, {}, cause});
    }

  private:
    LoopbackRelay& relay_;
    PeerId id_;
    std::string address_;
};

LoopbackRelay::~LoopbackRelay() = default;

RelayCore& LoopbackRelay::AddRegion(const std::string& address, RelayConfig config) {
    auto& core = regions_[address];
    // Adding the same address again destroys the earlier core. Endpoints hold plain pointers to
    // their core, so set up regions before clients connect.
    core = std::make_unique<RelayCore>(std::move(config), *this);
    return *core;
}

RelayCore* LoopbackRelay::Region(const std::string& address) {
    auto it = regions_.find(address);
    return it == regions_.end() ? nullptr : it->second.get();
}

void LoopbackRelay::Tick() {
    for (auto& [address, core] : regions_) core->Tick();
}

std::unique_ptr<Transport> LoopbackRelay::NewTransport(const std::string& clientAddress) {
    return std::make_unique<LoopbackTransport>(*this, clientAddress);
}

PeerId LoopbackRelay::Open() {
    // Ids only count up, so a late message for a closed peer finds no endpoint rather than a newer
    // client.
    PeerId id = next_++;
    endpoints_[id] = Endpoint{};
    return id;
}

void LoopbackRelay::Close(PeerId peer) {
    auto it = endpoints_.find(peer);
    if (it == endpoints_.end()) return;
    // The core is told only if the connection is still open, so it does not hear of the same end
    // twice.
    if (it->second.open) it->second.core->OnDisconnect(peer);
    endpoints_.erase(it);
}

void LoopbackRelay::Send(PeerId peer, uint8_t channel, const Bytes& message) {
    auto it = endpoints_.find(peer);
    if (it != endpoints_.end() && it->second.open)
        it->second.inbox.push_back({TransportEvent::Kind::Received, channel, message, DisconnectCause::None});
}

void LoopbackRelay::Disconnect(PeerId peer, DisconnectCause cause) {
    auto it = endpoints_.find(peer);
    if (it == endpoints_.end() || !it->second.open) return;
    // The core asked for this itself, so it gets no OnDisconnect. Messages queued earlier stay in
    // the inbox and are polled before the Disconnected event.
    it->second.open = false;
    it->second.inbox.push_back({TransportEvent::Kind::Disconnected, 0, {}, cause});
}

}  // namespace net
