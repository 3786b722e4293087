#include "enet_relay_host.h"

#include <enet/enet.h>

#include <algorithm>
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
    // ENet drops connection requests once every slot is taken, before the relay sees them: the host
    // gets spare slots beyond the relay's peer limit, kept free by dropping half-open requests.
    headroom_ = std::max<size_t>(64, maxPeers / 8);
    size_t slots = std::min<size_t>(ENET_PROTOCOL_MAXIMUM_PEER_ID, maxPeers + headroom_);
    maxPeers = slots - headroom_;
    host_ = enet_host_create(&addr, slots, net::kChannelCount, 0, 0);
    if (!host_) throw std::runtime_error("cannot bind " + address);
    // Packets the protocol never needs are refused by ENet itself.
    host_->maximumPacketSize = net::kMaxServerMessage;
    host_->maximumWaitingData = 4 * net::kMaxClientMessage;
    config.observer = this;
    halfOpenSince_.assign(host_->peerCount, 0);
    config.maxPeers = maxPeers;
    core_ = std::make_unique<net::RelayCore>(std::move(config), *this);
}

size_t EnetRelayHost::HalfOpenCount() const {
    size_t n = 0;
    for (size_t i = 0; i < host_->peerCount; ++i)
        if (host_->peers[i].state == ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) ++n;
    return n;
}

void EnetRelayHost::KeepHeadroom() {
    double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    size_t free = 0;
    std::vector<size_t> halfOpen;
    for (size_t i = 0; i < host_->peerCount; ++i) {
        ENetPeer& peer = host_->peers[i];
        if (peer.state == ENET_PEER_STATE_DISCONNECTED) ++free;
        if (peer.state != ENET_PEER_STATE_ACKNOWLEDGING_CONNECT) {
            halfOpenSince_[i] = 0;
            continue;
        }
        if (halfOpenSince_[i] == 0) halfOpenSince_[i] = now;
        halfOpen.push_back(i);
    }
    if (free >= headroom_) return;
    // A half-open request has not shown it can receive: it holds no relay state and goes first,
    // oldest first. One younger than a round trip may be a player about to answer: it goes only
    // when the host would otherwise fill up.
    std::sort(halfOpen.begin(), halfOpen.end(),
              [&](size_t a, size_t b) { return halfOpenSince_[a] < halfOpenSince_[b]; });
    constexpr double kAnswerTime = 0.1;
    for (bool young : {false, true}) {
        size_t want = young ? headroom_ / 4 : headroom_;
        for (size_t i : halfOpen) {
            if (free >= want) break;
            if (halfOpenSince_[i] == 0 || (!young && now - halfOpenSince_[i] < kAnswerTime)) continue;
            enet_peer_reset(&host_->peers[i]);
            halfOpenSince_[i] = 0;
            ++free;
        }
    }
    if (free < headroom_ / 4) core_->EvictUnwelcomed(headroom_ / 4 - free);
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
    // A peer that never said hello is owed nothing in flight: its slot is freed at once.
    if (cause == net::DisconnectCause::HandshakeTimeout)
        enet_peer_disconnect_now(it->second, static_cast<uint32_t>(cause));
    else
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
            case ENET_EVENT_TYPE_CONNECT: {
                id = next_++;
                ev.peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(id));
                peers_[id] = ev.peer;
                PeerConnected(id, AddressText(ev.peer->address));
                // The same time-out as the client's: a peer silent for 3 to 10 s is gone.
                enet_peer_timeout(ev.peer, 0, 3000, 10000);
                // The state stream is sequenced per view above ENet; its throttle would only drop
                // state packets.
                ev.peer->packetThrottleDeceleration = 0;
                char ip[64] = {};
                enet_address_get_host_ip(&ev.peer->address, ip, sizeof ip);
                core_->OnConnect(id, ip);
                break;
            }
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
    auto nextTick = Clock::now(), nextHeadroom = Clock::now();
    const auto pumpEvery =
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(pumpSeconds_));
    while (!stop.load(std::memory_order_relaxed)) {
        auto started = Clock::now();
        // Without a batching interval, wait on the socket (at most 1 ms) and react at once.
        Pump(pumpSeconds_ > 0 ? 0 : 1);
        if (Clock::now() >= nextHeadroom) {
            KeepHeadroom();
            nextHeadroom = Clock::now() + std::chrono::milliseconds(20);
        }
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
