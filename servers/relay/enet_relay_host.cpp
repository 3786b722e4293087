#include "enet_relay_host.h"

#include <enet/enet.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "net/enet_transport.h"
#include "net/protocol.h"

namespace relay {

namespace {
std::string AddressText(const ENetAddress& a) {
    char host[64] = {};
    enet_address_get_host_ip(&a, host, sizeof host);
    return fmt::format("{}:{}", host, a.port);
}
}  // namespace

EnetRelayHost::EnetRelayHost(const std::string& address, net::RelayConfig config, size_t maxPeers,
                             double tickSeconds, double pumpSeconds)
    : tickSeconds_(tickSeconds), pumpSeconds_(pumpSeconds) {
    net::EnsureEnetInitialized();
    std::string hostName;
    uint16_t port = 0;
    ENetAddress addr{};
    if (!net::ParseAddress(address, hostName, port) || enet_address_set_host(&addr, hostName.c_str()) != 0)
        throw std::runtime_error("bad address " + address);
    addr.port = port;
    host_ = enet_host_create(&addr, maxPeers, net::kChannelCount, 0, 0);
    if (!host_) throw std::runtime_error("cannot bind " + address);
    // Packets the protocol never needs are refused by ENet itself.
    host_->maximumPacketSize = net::kMaxServerMessage;
    host_->maximumWaitingData = 4 * net::kMaxClientMessage;
    config.observer = this;
    core_ = std::make_unique<net::RelayCore>(std::move(config), *this);
}

EnetRelayHost::~EnetRelayHost() {
    core_.reset();
    if (host_) enet_host_destroy(host_);
}

uint16_t EnetRelayHost::port() const {
    return host_->address.port;
}

void EnetRelayHost::Send(net::PeerId peer, uint8_t channel, const net::Bytes& message) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    ++messagesOut_;
    uint32_t flags = channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
    if (enet_peer_send(it->second, channel, packet) != 0) enet_packet_destroy(packet);
}

void EnetRelayHost::SendMany(const std::vector<net::PeerId>& peers, uint8_t channel,
                             const net::Bytes& message) {
    uint32_t flags = channel == net::kReliableChannel ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(message.data(), message.size(), flags);
    for (net::PeerId id : peers)
        if (auto it = peers_.find(id); it != peers_.end()) {
            enet_peer_send(it->second, channel, packet);
            ++messagesOut_;
        }
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
}

void EnetRelayHost::Disconnect(net::PeerId peer, net::DisconnectCause cause) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    enet_peer_disconnect_later(it->second, static_cast<uint32_t>(cause));
    it->second->data = nullptr;
    peers_.erase(it);
}

void EnetRelayHost::Pump(int timeoutMs) {
    ENetEvent ev;
    int r = enet_host_service(host_, &ev, timeoutMs);
    auto started = std::chrono::steady_clock::now();
    bool handled = r > 0;
    while (r > 0) {
        auto id = static_cast<net::PeerId>(reinterpret_cast<uintptr_t>(ev.peer->data));
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                id = next_++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                peers_[id] = ev.peer;
                PeerConnected(id, AddressText(ev.peer->address));
                core_->OnConnect(id);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                ++messagesIn_;
                if (id != net::kNoPeer)
                    core_->OnReceive(id, ev.channelID, ev.packet->data, ev.packet->dataLength);
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (id != net::kNoPeer) {
                    peers_.erase(id);
                    PeerGone(id, ev.data != 0 ? static_cast<net::DisconnectCause>(ev.data)
                                              : net::DisconnectCause::ServerTimeout);
                    core_->OnDisconnect(id);
                }
                ev.peer->data = nullptr;
                break;
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        r = enet_host_check_events(host_, &ev);
    }
    enet_host_flush(host_);
    if (handled)
        metrics_.Handled(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

void EnetRelayHost::Publish() {
    PublishGauges();
    auto set = [](auto& atom, uint64_t v) { atom.store(v, std::memory_order_relaxed); };
    set(metrics_.messagesIn, messagesIn_), set(metrics_.messagesOut, messagesOut_);
    set(metrics_.bytesIn, host_->totalReceivedData), set(metrics_.bytesOut, host_->totalSentData);
    set(metrics_.datagramsIn, host_->totalReceivedPackets),
        set(metrics_.datagramsOut, host_->totalSentPackets);
}

void EnetRelayHost::Run(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    auto nextTick = Clock::now();
    const auto pumpEvery =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pumpSeconds_));
    while (!stop.load(std::memory_order_relaxed)) {
        auto started = Clock::now();
        // Without a batching interval, wait on the socket (at most 1 ms) and react at once.
        Pump(pumpSeconds_ > 0 ? 0 : 1);
        if (Clock::now() >= nextTick) {
            core_->Tick();
            Publish();
            enet_host_flush(host_);
            nextTick = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(tickSeconds_));
        }
        // Each pass over the host visits every peer: under load, wait a little and take a batch.
        if (pumpSeconds_ > 0) std::this_thread::sleep_until(started + pumpEvery);
    }
    core_->DisconnectAll(net::DisconnectCause::ServerShutdown);
    // Give the disconnect notices a moment to leave and be acknowledged.
    auto until = Clock::now() + std::chrono::milliseconds(500);
    auto busy = [this] {
        for (size_t i = 0; i < host_->peerCount; ++i)
            if (host_->peers[i].state != ENET_PEER_STATE_DISCONNECTED) return true;
        return false;
    };
    while (Clock::now() < until && busy()) Pump(5);
}

}  // namespace relay
