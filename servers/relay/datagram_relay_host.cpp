#include "datagram_relay_host.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>

namespace relay {

DatagramRelayHost::DatagramRelayHost(const std::string& address, net::RelayConfig config,
                                     net::DatagramConfig transport, double tickSeconds)
    : tickSeconds_(tickSeconds) {
    transport.maxMessage = net::kMaxClientMessage + 1;  // larger ones end the peer with cause 7
    // The room logic fills its table first and then makes room by evicting peers that never said
    // hello; the transport's spare slots hold the ones still saying goodbye.
    config.maxPeers = transport.maxPeers;
    transport.maxPeers += std::max<size_t>(64, transport.maxPeers / 8);
    // An address over its connect rate is paced (or refused) before the transport keeps anything
    // for it, without a log line per attempt.
    transport.admit = [this](const sockaddr_in& from, bool take) {
        char ip[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
        net::DisconnectCause refused = core_->AdmitConnection(ip, take);
        if (take && refused != net::DisconnectCause::None)
            metrics_.Disconnected(static_cast<uint32_t>(refused));
        return refused;
    };
    host_ = std::make_unique<net::DatagramHost>(address, std::move(transport), true);
    config.observer = this;
    core_ = std::make_unique<net::RelayCore>(std::move(config), *this);
}

DatagramRelayHost::~DatagramRelayHost() {
    core_.reset();
}

void DatagramRelayHost::Send(net::PeerId peer, uint8_t channel, const net::Bytes& message) {
    host_->Send(peer, channel, message.data(), message.size());
}

void DatagramRelayHost::Disconnect(net::PeerId peer, net::DisconnectCause cause) {
    if (!live_.erase(peer)) return;
    // A peer that never said hello is owed nothing in flight: its slot is freed at once.
    if (cause == net::DisconnectCause::HandshakeTimeout)
        host_->DisconnectNow(peer, cause);
    else
        host_->Disconnect(peer, cause);
}

void DatagramRelayHost::OnEvent(const net::DatagramEvent& e) {
    switch (e.kind) {
        case net::DatagramEvent::Kind::Connected: {
            live_.insert(e.peer);
            std::string address = host_->AddressOf(e.peer);
            PeerConnected(e.peer, address);
            // Limits follow the sender's IP, whatever port it comes from.
            core_->OnConnect(e.peer, address.substr(0, address.rfind(':')), true);
            break;
        }
        case net::DatagramEvent::Kind::Received:
            if (live_.count(e.peer)) core_->OnReceive(e.peer, e.channel, e.data, e.size);
            break;
        case net::DatagramEvent::Kind::Disconnected:
            if (live_.erase(e.peer)) {
                PeerGone(e.peer, e.cause);
                core_->OnDisconnect(e.peer);
            }
            break;
    }
}

void DatagramRelayHost::Publish() {
    PublishGauges();
    const net::DatagramStats& s = host_->stats();
    auto set = [](auto& atom, uint64_t v) { atom.store(v, std::memory_order_relaxed); };
    set(metrics_.messagesIn, s.messagesIn), set(metrics_.messagesOut, s.messagesOut);
    set(metrics_.bytesIn, s.bytesIn), set(metrics_.bytesOut, s.bytesOut);
    set(metrics_.datagramsIn, s.datagramsIn), set(metrics_.datagramsOut, s.datagramsOut);
    set(metrics_.sendCalls, s.sendCalls), set(metrics_.resent, s.resent), set(metrics_.refused, s.dropped);
    for (size_t i = 0; i < kBatchBuckets && i < s.batchSizes.size(); ++i)
        set(metrics_.batchSizes[i], s.batchSizes[i]);
}

void DatagramRelayHost::Run(const std::atomic<bool>& stop) {
    using Clock = std::chrono::steady_clock;
    auto handle = [this](const net::DatagramEvent& e) { OnEvent(e); };
    auto nextTick = Clock::now();
    while (!stop.load(std::memory_order_relaxed)) {
        // Waits on the socket at most 1 ms, takes in everything waiting, then sends it all out.
        host_->Wait(1);
        auto started = Clock::now();
        uint64_t before = host_->stats().messagesIn;
        host_->Service(0, handle);
        if (started >= nextTick) {
            core_->Tick();
            Publish();
            nextTick = started + std::chrono::duration_cast<Clock::duration>(
                                     std::chrono::duration<double>(tickSeconds_));
        }
        host_->Flush();
        if (host_->stats().messagesIn != before)
            metrics_.Handled(std::chrono::duration<double>(Clock::now() - started).count());
    }
    core_->DisconnectAll(net::DisconnectCause::ServerShutdown);
    host_->Flush();
    // Queued output gets up to a second to be acknowledged, then the farewells leave.
    auto until = Clock::now() + std::chrono::milliseconds(1500);
    while (Clock::now() < until && host_->Closing()) {
        host_->Service(5, handle);
        host_->Flush();
    }
}

}  // namespace relay
