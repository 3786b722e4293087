// Our own UDP transport: one socket and many peers, read and written in batches (recvmmsg and
// sendmmsg). Each peer has a reliable ordered stream (sequenced, acknowledged, resent, fragmented)
// on channel 0 and unreliable datagrams on channel 1; everything queued for a peer in one pass
// leaves in one datagram. A connection opens through a stateless cookie exchange, so hellos that
// are never answered cost the host nothing. The packet layout is in docs/wire-format.md.
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "net/disconnect_cause.h"
#include "net/relay_sink.h"
#include "net/value.h"

namespace net {

struct DatagramConfig {
    size_t maxPeers = 4095;
    size_t maxMessage = 65536;      // largest reliable message taken in; a larger one ends the peer (cause 7)
    double sendWindow = 0;          // seconds a peer's output may wait for more to share its datagram
    double timeout = 10;            // seconds of silence before a peer is dropped
    double connectTimeout = 5;      // seconds a connection attempt may take
    std::function<double()> clock;  // seconds; empty: the steady system clock
    // Asked before a cookie is made for a hello (not `take`: may this address connect now? any
    // cause: the hello goes unanswered, and its next repeat asks again) and once the cookie has
    // come back (`take`: this connection counts; a cause refuses it with that cause), before any
    // state is kept for it. None admits; empty: all admitted.
    std::function<DisconnectCause(const sockaddr_in& from, bool take)> admit;
    // "host:port" this host also serves, shared with other hosts of this machine (SO_REUSEPORT):
    // the kernel spreads clients over them by their address and port. Each peer is answered from
    // the socket it came to. Empty: only the host's own address.
    std::string sharedAddress;
};

struct DatagramEvent {
    enum class Kind { Connected, Received, Disconnected } kind = Kind::Received;
    PeerId peer = kNoPeer;
    uint8_t channel = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    DisconnectCause cause = DisconnectCause::None;
};

// Counters for the relay's statistics and metrics.
struct DatagramStats {
    uint64_t datagramsIn = 0, datagramsOut = 0, bytesIn = 0, bytesOut = 0;
    uint64_t messagesIn = 0, messagesOut = 0;
    uint64_t sendCalls = 0, receiveCalls = 0;
    uint64_t resent = 0, dropped = 0;  // segments sent again; datagrams that were refused
    uint64_t challenges = 0;
    // Datagrams per sendmmsg call: 1, 2-3, 4-7, ... 64 and more.
    std::array<uint64_t, 8> batchSizes{};
};

class DatagramHost {
  public:
    using Handler = std::function<void(const DatagramEvent&)>;
    // Binds `address` ("host:port", port 0 picks one); `accept`: take incoming connections.
    // Throws std::runtime_error when the address is bad or cannot be bound.
    DatagramHost(const std::string& address, DatagramConfig config, bool accept);
    ~DatagramHost();
    DatagramHost(const DatagramHost&) = delete;
    DatagramHost& operator=(const DatagramHost&) = delete;

    uint16_t port() const { return port_; }
    uint16_t sharedPort() const { return sharedPort_; }  // 0: no shared address
    // Starts connecting; Connected or Disconnected (cause 1) follows. kNoPeer for a bad address.
    PeerId Connect(const std::string& address);
    // Channel 0: reliable and ordered; channel 1: unreliable.
    void Send(PeerId peer, uint8_t channel, const uint8_t* data, size_t size);
    // Ends the peer once its reliable output is delivered (at most a second); Disconnected follows.
    void Disconnect(PeerId peer, DisconnectCause cause);
    // Sends the farewell at once and forgets the peer, without an event (a host going away).
    void DisconnectNow(PeerId peer, DisconnectCause cause);
    // Waits up to `timeoutMs` for a datagram to arrive; true when one waits.
    bool Wait(int timeoutMs);
    // Waits up to `timeoutMs` for datagrams, takes in all that wait and runs the timers.
    void Service(int timeoutMs, const Handler& handle);
    // Sends what is due, in batches.
    void Flush();
    size_t PeerCount() const { return byId_.size(); }
    bool Closing() const { return closing_ > 0; }
    std::string AddressOf(PeerId peer) const;
    const DatagramStats& stats() const { return stats_; }
    // Only for tests of lossy paths: each outgoing datagram is dropped with this probability.
    void SetLossForTesting(double probability) { loss_ = probability; }
    // Only for fuzzing: outgoing datagrams go to `hook` instead of the socket, and datagrams are
    // taken in from the caller.
    using SendHook = std::function<void(const sockaddr_in& to, const uint8_t* data, size_t size)>;
    void SetSendHookForTesting(SendHook hook) { sendHook_ = std::move(hook); }
    void ReceiveForTesting(const sockaddr_in& from, const uint8_t* data, size_t size, const Handler& handle) {
        Receive(from, data, size, handle);
        double now = Now();
        if (now >= nextTimers_) Timers(now, handle);
        SendBatch();
    }

  private:
    struct Segment;
    struct Peer;
    double Now() const;
    void Receive(const sockaddr_in& from, const uint8_t* data, size_t size, const Handler& handle);
    void OnData(Peer& p, const uint8_t* data, size_t size, const Handler& handle);
    void OnAck(Peer& p, uint16_t ack, uint32_t bits, double now);
    void Deliver(Peer& p, uint8_t head, const uint8_t* data, size_t size, const Handler& handle);
    void Timers(double now, const Handler& handle);
    void Remove(Peer& p, DisconnectCause cause, const Handler& handle);
    void Close(Peer& p, DisconnectCause cause);
    void MarkDirty(Peer& p);
    void Watch(Peer& p);
    void TimePeer(Peer& p, double now, bool sweep, std::vector<Peer*>& done);
    void Build(Peer& p, double now);
    void Raw(uint8_t socket, const sockaddr_in& to, const uint8_t* data, size_t size);
    void SendBatch();
    void SendBatch(uint8_t socket);  // what is queued for that socket
    uint64_t Cookie(const sockaddr_in& from, uint32_t nonce, uint32_t bucket) const;
    Peer* Find(PeerId id);

    std::vector<int> fds_;  // its own address, then the shared one
    uint16_t port_ = 0, sharedPort_ = 0;
    uint8_t receivingOn_ = 0;  // the socket of the datagram being taken in
    bool accept_;
    DatagramConfig config_;
    std::array<uint8_t, 32> secret_{};
    PeerId nextId_ = 1;
    std::unordered_map<PeerId, std::unique_ptr<Peer>> byId_;
    struct PairHash {
        size_t operator()(const std::pair<uint64_t, uint32_t>& k) const {
            return std::hash<uint64_t>()(k.first * 0x9e3779b97f4a7c15ull ^ k.second);
        }
    };
    using Key = std::pair<uint64_t, uint32_t>;
    std::unordered_map<Key, Peer*, PairHash> byConnection_;  // (address, connection id)
    std::unordered_map<Key, Peer*, PairHash> accepted_;      // (address, nonce): accepted here
    std::unordered_map<uint32_t, Peer*> connecting_;         // by nonce: opened from here
    std::vector<Peer*> dirty_;  // peers with output waiting; no pass walks idle peers
    std::vector<Peer*> watch_;  // peers with timers running
    size_t closing_ = 0;
    double nextTimers_ = 0, nextSweep_ = 0;
    // Outgoing datagrams of this pass, one buffer, sent with sendmmsg.
    Bytes out_;
    std::vector<std::pair<size_t, size_t>> outSpans_;
    std::vector<sockaddr_in> outTo_;
    std::vector<uint8_t> outSocket_;
    std::vector<uint8_t> inBuffers_;
    DatagramStats stats_;
    double loss_ = 0;
    SendHook sendHook_;
    uint64_t lossState_ = 0x9e3779b97f4a7c15ull;
};

}  // namespace net
