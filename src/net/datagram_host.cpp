/*
 * Carries messages between peers over non-blocking UDP sockets: channel 0 is reliable and ordered,
 * other channels are unreliable. Service receives batches and hands each datagram to Receive,
 * which finds the peer and passes acknowledgements to OnAck and messages to OnData and Deliver; it
 * then runs the timers that drive handshakes, resends and closing. Send only queues output, and
 * Flush lets Build pack it into datagrams, so the owner has to keep calling both Service and
 * Flush. An accepting host keeps no state for a newcomer until a cookie has come back from its
 * address.
 */
#include "net/datagram_host.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace net {

namespace {

// Packet kinds (first byte of every datagram).
enum : uint8_t {
    kConnect = 1,    // version u8, reserved u16, nonce u32, padded: as large as any answer to it
    kChallenge = 2,  // nonce u32, bucket u32, cookie u64
    kResponse = 3,   // version u8, reserved u16, nonce u32, bucket u32, cookie u64, padded
    kAccept = 4,     // nonce u32, connection id u32
    kRefuse = 5,     // nonce u32, cause u32
    kData = 6,       // connection id u32, then messages
    kDataAck = 7,    // connection id u32, next expected u16, received-after bits u32, then messages
    kBye = 8,        // connection id u32, cause u32
};
// Message heads inside a data datagram. The last message of a datagram has kToEnd set in its head
// and no length: it runs to the end of the datagram.
enum : uint8_t { kUnreliable = 0, kReliableLast = 1, kReliableMore = 2, kToEnd = 0x80 };

constexpr uint8_t kTransportVersion = 2;
// A response fills 1+1+2+4+4+8 = 20 bytes and is padded to this size. The largest answer, a
// challenge, takes 1+4+4+8 = 17, so a reply is smaller than the hello that caused it.
constexpr size_t kHelloSize = 32;
constexpr size_t kMaxDatagram = 1200;  // fits every path's MTU, IPv6's minimum included
// A full fragment with the larger datagram header (11 bytes) and its own head (5 bytes) makes 1116
// bytes, which leaves room in the datagram for some small messages.
constexpr size_t kFragment = 1100;
constexpr size_t kSendWindow = 512;  // reliable segments in flight per peer
// Far below 32768, so the signed 16-bit difference between a sequence number and the expected one
// stays unambiguous when the numbers wrap.
constexpr int kReceiveWindow = 1024;
constexpr double kAckDelay = 0.01;    // an acknowledgement waits this long for data to ride on
constexpr double kKeepAlive = 1.0;    // a silent peer is sent an empty datagram this often
constexpr double kRetry = 0.25;       // connection handshake packets are repeated this often
constexpr double kDrain = 1.0;        // a closing peer's reliable output gets this long
constexpr double kCookieBucket = 10;  // seconds per cookie secret period; the last two are accepted
constexpr int kBatch = 64;
// Bytes per receive buffer. It is larger than kMaxDatagram, and a datagram that still does not fit
// is flagged as truncated and dropped in Service.
constexpr size_t kSlot = 2048;

// Address and port stay in network byte order; the key is compared, not taken apart again.
uint64_t AddressKey(const sockaddr_in& a) {
    return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port;
}

struct Put {
    Bytes& b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint16_t v) { b.insert(b.end(), {uint8_t(v), uint8_t(v >> 8)}); }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    void U64(uint64_t v) {
        for (int i = 0; i < 8; ++i) b.push_back(uint8_t(v >> (8 * i)));
    }
    // One byte below 128, otherwise two: the low seven bits with the high bit set, then the rest.
    // 300 becomes 0xac 0x02. Two bytes reach 32767, well above what fits a datagram.
    void Length(size_t n) {
        if (n < 0x80) return U8(uint8_t(n));
        U8(uint8_t(0x80 | (n & 0x7f)));
        U8(uint8_t(n >> 7));
    }
};

// Reads past the end return 0 and clear ok, which stays false from then on. A caller can therefore
// read several fields in a row and test ok once, before it uses them.
struct Get {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    bool Need(size_t n) {
        if (static_cast<size_t>(end - p) < n) ok = false;
        return ok;
    }
    uint8_t U8() { return Need(1) ? *p++ : 0; }
    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = uint16_t(p[0] | p[1] << 8);
        p += 2;
        return v;
    }
    uint32_t U32() {
        if (!Need(4)) return 0;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(p[i]) << (8 * i);
        p += 4;
        return v;
    }
    uint64_t U64() {
        // The low half is read in its own statement because the operands of one expression have no
        // fixed order of evaluation.
        uint64_t lo = U32();
        return lo | uint64_t(U32()) << 32;
    }
    size_t Length() {
        uint8_t a = U8();
        if (!(a & 0x80)) return a;
        return (a & 0x7f) | size_t(U8()) << 7;
    }
};

// "host:port" with an IPv4 address or a name that resolves to one.
bool ParseIpv4(const std::string& text, sockaddr_in& out) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return false;
    std::string host = text.substr(0, colon);
    char* end = nullptr;
    long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    // Trailing characters after the port are refused. Port 0 passes, which lets a bind ask the
    // system for a free port.
    if (*end != 0 || port < 0 || port > 65535) return false;
    out = {};
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    // A numeric address is tried first, so a name lookup, which can block, happens only when this
    // fails.
    if (inet_pton(AF_INET, host.c_str(), &out.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    out.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// Zero is skipped because a connId of 0 marks a peer that has no connection id yet.
uint32_t RandomU32() {
    uint32_t v = 0;
    while (v == 0) RAND_bytes(reinterpret_cast<unsigned char*>(&v), sizeof v);
    return v;
}

}  // namespace

// One fragment of a reliable message. It starts pending, is cleared of that when Build writes it,
// and becomes pending again when its timer runs out or a later segment is acknowledged first.
// Acknowledged segments leave the queue from the front, so one may stay for a while behind an
// older gap.
struct DatagramHost::Segment {
    uint16_t seq = 0;
    uint8_t head = kReliableLast;
    bool pending = true;  // to be sent (first time or again)
    bool acked = false;
    int sends = 0;
    double sentAt = 0, resendAt = 0;
    Bytes data;
};

// State of one connection. byId_ owns it, while dirty_, watch_, accepted_, connecting_ and
// byConnection_ hold plain pointers to it, so a peer may be destroyed only through Remove, which
// clears them.
struct DatagramHost::Peer {
    PeerId id = kNoPeer;
    sockaddr_in addr{};
    uint8_t socket = 0;  // which of the host's sockets it speaks to
    // An outgoing peer starts as Connecting; an accepted one is created as Connected. Closing is
    // final and ends in Remove.
    enum class State { Connecting, Connected, Closing } state = State::Connecting;
    // The connecting side picks the nonce and the accepting side picks connId, which stays 0 until
    // the accept arrives.
    uint32_t nonce = 0, connId = 0;
    double startedAt = 0, lastReceived = 0, lastSent = 0, retryAt = 0;
    bool haveChallenge = false;
    uint32_t bucket = 0;
    uint64_t cookie = 0;
    DisconnectCause closeCause = DisconnectCause::None;
    // Latest time to wait for unacknowledged output; 0 ends the peer at the next timer pass.
    double closeBy = 0;
    bool watched =
        false;  // on the timer list: output unacknowledged, an acknowledgement owed, or opening/closing
    // Output.
    bool dirty = false;
    double queuedAt = 0;
    Bytes unreliable;              // framed messages of this pass
    std::deque<Segment> segments;  // from the oldest unacknowledged on, in sequence order
    // Wraps from 65535 to 0, which is why sequence numbers are compared by their signed 16-bit
    // difference.
    uint16_t nextSeq = 0;
    double srtt = 0.1, rttvar = 0.05;
    bool haveRtt = false;
    // Input.
    uint16_t expected = 0;
    std::map<uint16_t, std::pair<uint8_t, Bytes>> early;  // arrived ahead of `expected`
    // Fragments of a reliable message whose last segment has not been delivered yet.
    Bytes assembly;
    bool ackPending = false;
    // When an owed acknowledgement must leave even without data; 0 means at once.
    double ackBy = 0;
    // Before the first measurement this gives 0.1 + 4 x 0.05 = 0.3 s. The clamp keeps a very
    // steady link from resending too eagerly and a jittery one from waiting over a second before
    // backoff.
    double Rto() const { return std::clamp(srtt + 4 * rttvar, 0.02, 1.0); }
    // Decides whether the peer goes back on the short timer list after a pass; an idle connected
    // peer is left to the slower sweep.
    bool Busy() const { return !segments.empty() || ackPending || state != State::Connected; }
};

DatagramHost::DatagramHost(const std::string& address, DatagramConfig config, bool accept)
    : accept_(accept), config_(std::move(config)) {
    if (!config_.clock)
        config_.clock = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    auto open = [this](const std::string& text, bool shared) {
        sockaddr_in addr{};
        if (!ParseIpv4(text, addr)) throw std::runtime_error("bad address " + text);
        int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) throw std::runtime_error("cannot open a UDP socket");
        fds_.push_back(fd);  // closed by the destructor, also when the constructor throws below
        int size = 4 << 20, on = 1;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        // Has to be set before bind, where it lets several sockets share one address and port.
        if (shared) setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot bind " + text);
        // Reads the address back, so that a request for port 0 reports the port really assigned.
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        return ntohs(addr.sin_port);
    };
    // The destructor does not run for an object whose constructor throws, so the sockets opened so
    // far are closed here.
    try {
        // Opened first, so index 0 in fds_ is the private socket, which outgoing connections use
        // by default; the shared one, if configured, has index 1.
        port_ = open(address, false);
        if (!config_.sharedAddress.empty()) sharedPort_ = open(config_.sharedAddress, true);
    } catch (...) {
        for (int fd : fds_) close(fd);
        throw;
    }
    // Cookies are checked against this key, so one issued under another host object's key does not
    // match here.
    RAND_bytes(secret_.data(), secret_.size());
    inBuffers_.resize(kBatch * kSlot);
}

DatagramHost::~DatagramHost() {
    for (int fd : fds_) close(fd);
}

double DatagramHost::Now() const {
    return config_.clock();
}

DatagramHost::Peer* DatagramHost::Find(PeerId id) {
    auto it = byId_.find(id);
    return it == byId_.end() ? nullptr : it->second.get();
}

std::string DatagramHost::AddressOf(PeerId id) const {
    auto it = byId_.find(id);
    if (it == byId_.end()) return {};
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &it->second->addr.sin_addr, text, sizeof text);
    return std::string(text) + ":" + std::to_string(ntohs(it->second->addr.sin_port));
}

// Binds address, port, nonce and time bucket to the host's secret, so the host can recognise its
// own challenge without having stored it. The fields are packed by hand into 4+2+4+4 = 14 bytes,
// and the first 8 bytes of the digest serve as the cookie.
uint64_t DatagramHost::Cookie(const sockaddr_in& from, uint32_t nonce, uint32_t bucket) const {
    uint8_t input[14];
    std::memcpy(input, &from.sin_addr.s_addr, 4);
    std::memcpy(input + 4, &from.sin_port, 2);
    std::memcpy(input + 6, &nonce, 4);
    std::memcpy(input + 10, &bucket, 4);
    unsigned char mac[32];
    unsigned int len = 0;
    HMAC(EVP_sha256(), secret_.data(), static_cast<int>(secret_.size()), input, sizeof input, mac, &len);
    uint64_t cookie;
    std::memcpy(&cookie, mac, sizeof cookie);
    return cookie;
}

// Returns an id at once, or kNoPeer when the address cannot be resolved. The outcome comes later
// as a Connected or Disconnected event from Service, and until then Send ignores the peer.
PeerId DatagramHost::Connect(const std::string& address) {
    sockaddr_in addr{};
    if (!ParseIpv4(address, addr)) return kNoPeer;
    auto p = std::make_unique<Peer>();
    p->id = nextId_++;
    p->addr = addr;
    p->nonce = RandomU32();
    p->startedAt = p->lastReceived = Now();
    p->retryAt = p->startedAt;  // the first hello leaves with the next timer pass
    connecting_[p->nonce] = p.get();
    PeerId id = p->id;
    Watch(*p);
    byId_[id] = std::move(p);
    // Makes the next Service run its timer pass without waiting for the 5 ms step.
    nextTimers_ = 0;
    return id;
}

void DatagramHost::Watch(Peer& p) {
    if (p.watched) return;
    p.watched = true;
    watch_.push_back(&p);
}

// queuedAt keeps the time of the first mark, so further messages cannot push back the moment at
// which Flush stops holding the output.
void DatagramHost::MarkDirty(Peer& p) {
    if (p.dirty) return;
    p.dirty = true;
    p.queuedAt = Now();
    dirty_.push_back(&p);
}

// Queues a message and sends nothing itself. A message for an unknown, opening or closing peer is
// ignored without an error.
void DatagramHost::Send(PeerId id, uint8_t channel, const uint8_t* data, size_t size) {
    Peer* p = Find(id);
    if (!p || p->state != Peer::State::Connected) return;
    ++stats_.messagesOut;
    if (channel != 0) {
        // An unreliable message must fit one datagram with its header; one that does not is dropped.
        if (size + 16 > kMaxDatagram) {
            ++stats_.dropped;
            return;
        }
        Put w{p->unreliable};
        w.U8(kUnreliable);
        w.Length(size);
        p->unreliable.insert(p->unreliable.end(), data, data + size);
    } else {
        size_t at = 0;
        // The loop body runs at least once, so an empty message still produces a segment. 2500
        // bytes become 1100, 1100 and 300, with heads kReliableMore, kReliableMore and
        // kReliableLast.
        do {
            size_t n = std::min(kFragment, size - at);
            Segment s;
            s.seq = p->nextSeq++;
            s.head = at + n < size ? kReliableMore : kReliableLast;
            s.data.assign(data + at, data + at + n);
            p->segments.push_back(std::move(s));
            at += n;
        } while (at < size);
        // Puts the peer on the short timer list, where overdue segments are noticed.
        Watch(*p);
    }
    MarkDirty(*p);
}

// Starts an orderly end: reliable output already queued may still drain for up to kDrain,
// unreliable output is thrown away and no new messages are accepted. A second call changes
// nothing, so the first cause is the one reported.
void DatagramHost::Close(Peer& p, DisconnectCause cause) {
    if (p.state == Peer::State::Closing) return;
    p.state = Peer::State::Closing;
    p.closeCause = cause;
    p.closeBy = Now() + kDrain;
    p.unreliable.clear();
    ++closing_;
    Watch(p);
    nextTimers_ = 0;
}

void DatagramHost::Disconnect(PeerId id, DisconnectCause cause) {
    if (Peer* p = Find(id)) {
        // Nothing can have been queued before the connection opened, so there is no draining. The
        // peer goes at the next timer pass, and with no connection id no farewell is sent.
        if (p->state == Peer::State::Connecting) {
            p->segments.clear();
            p->state = Peer::State::Closing;
            p->closeCause = cause;
            p->closeBy = 0;
            ++closing_;
            Watch(*p);
            nextTimers_ = 0;
        } else {
            Close(*p, cause);
        }
    }
}

// Ends the connection inside this call: queued output is lost and no event is raised, since the
// handler given to Remove is empty. The farewell goes out twice against loss, and SendBatch is
// called here so that it does not depend on a later Service.
void DatagramHost::DisconnectNow(PeerId id, DisconnectCause cause) {
    Peer* p = Find(id);
    if (!p) return;
    if (p->connId != 0) {
        Bytes bye;
        Put w{bye};
        w.U8(kBye), w.U32(p->connId), w.U32(static_cast<uint32_t>(cause));
        Raw(p->socket, p->addr, bye.data(), bye.size());
        Raw(p->socket, p->addr, bye.data(), bye.size());
        SendBatch();
    }
    Remove(*p, cause, [](const DatagramEvent&) {});
}

// Drops each pointer to the peer before destroying it. The map entries are compared with the peer
// first, so an entry that belongs to another one is left alone.
void DatagramHost::Remove(Peer& p, DisconnectCause cause, const Handler& handle) {
    if (p.state == Peer::State::Closing) --closing_;
    std::erase(dirty_, &p);
    std::erase(watch_, &p);
    auto key = AddressKey(p.addr);
    if (auto it = accepted_.find({key, p.nonce}); it != accepted_.end() && it->second == &p)
        accepted_.erase(it);
    if (auto it = connecting_.find(p.nonce); it != connecting_.end() && it->second == &p)
        connecting_.erase(it);
    if (auto it = byConnection_.find({key, p.connId}); it != byConnection_.end() && it->second == &p)
        byConnection_.erase(it);
    PeerId id = p.id;
    // Keeps the peer alive until the function returns although it is already out of byId_. When
    // the handler runs, a Send to this id finds nothing.
    auto owned = std::move(byId_.at(id));
    byId_.erase(id);
    DatagramEvent e;
    e.kind = DatagramEvent::Kind::Disconnected;
    e.peer = id;
    e.cause = cause;
    handle(e);
}

void DatagramHost::Raw(uint8_t socket, const sockaddr_in& to, const uint8_t* data, size_t size) {
    // Spans store an offset rather than a pointer, because out_ may move its storage as more
    // datagrams are appended.
    size_t at = out_.size();
    out_.insert(out_.end(), data, data + size);
    outSpans_.push_back({at, size});
    outTo_.push_back(to);
    outSocket_.push_back(socket);
    if (outSpans_.size() >= kBatch) SendBatch();
}

void DatagramHost::SendBatch() {
    size_t n = outSpans_.size();
    if (n == 0) return;
    // A hook takes the place of the sockets: the datagrams go to it, and neither the simulated
    // loss nor the send statistics apply.
    if (sendHook_) {
        for (size_t i = 0; i < n; ++i)
            sendHook_(outTo_[i], out_.data() + outSpans_[i].first, outSpans_[i].second);
        out_.clear(), outSpans_.clear(), outTo_.clear(), outSocket_.clear();
        return;
    }
    for (uint8_t socket = 0; socket < fds_.size(); ++socket) SendBatch(socket);
    out_.clear();
    outSpans_.clear();
    outTo_.clear();
    outSocket_.clear();
}

void DatagramHost::SendBatch(uint8_t socket) {
    size_t n = outSpans_.size();
    // The message headers point into iov, outTo_ and out_, so none of these may grow or be cleared
    // before the sends below are done.
    std::vector<mmsghdr> msgs(n);
    std::vector<iovec> iov(n);
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
        if (outSocket_[i] != socket) continue;
        // Simulated loss: the top 53 bits of the generator's state become a fraction from 0 up to
        // 1, and the datagram is skipped when it falls below loss_. At 0.25 about one in four is
        // lost.
        if (loss_ > 0) {
            lossState_ = lossState_ * 6364136223846793005ull + 1442695040888963407ull;
            if (double(lossState_ >> 11) / double(1ull << 53) < loss_) continue;
        }
        iov[kept] = {out_.data() + outSpans_[i].first, outSpans_[i].second};
        msgs[kept] = {};
        msgs[kept].msg_hdr.msg_name = &outTo_[i];
        msgs[kept].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        msgs[kept].msg_hdr.msg_iov = &iov[kept];
        msgs[kept].msg_hdr.msg_iovlen = 1;
        stats_.bytesOut += outSpans_[i].second;
        ++kept;
    }
    size_t sent = 0;
    // sendmmsg may take fewer datagrams than offered, so the loop goes on from where it stopped.
    while (sent < kept) {
        int r = sendmmsg(fds_[socket], msgs.data() + sent, static_cast<unsigned>(kept - sent), 0);
        if (r <= 0) break;  // a full socket buffer loses the rest, as the network would
        ++stats_.sendCalls;
        // Histogram by powers of two: a call that sent 1 counts in bucket 0, one that sent 5 in
        // bucket 2, and a full batch of 64 in bucket 6.
        int bucket = std::min(7, static_cast<int>(std::bit_width(static_cast<unsigned>(r))) - 1);
        ++stats_.batchSizes[bucket];
        sent += r;
    }
    stats_.datagramsOut += kept;
}

// Lays out one peer's output: acknowledgement, reliable segments due, unreliable messages, in as
// few datagrams as fit.
void DatagramHost::Build(Peer& p, double now) {
    Bytes d;
    d.reserve(kMaxDatagram);
    // Where the last message's head and length are, so its length can go.
    size_t lastHead = 0, lastLength = 0;
    auto frame = [&](size_t head, size_t length) { lastHead = head, lastLength = length; };
    // Begins a datagram. Writing the acknowledgement clears ackPending, so when the output takes
    // several datagrams only the first one carries it.
    auto start = [&] {
        d.clear();
        lastHead = 0;
        Put w{d};
        w.U8(p.ackPending ? kDataAck : kData);
        w.U32(p.connId);
        if (p.ackPending) {
            // Bit 0 stands for expected + 1. With 10 expected and 12 and 13 already here, ahead is
            // 1 and 2 and bits is 6. Segments more than 32 past the expected one are not reported.
            uint32_t bits = 0;
            for (auto& [seq, seg] : p.early) {
                int ahead = static_cast<int16_t>(seq - p.expected) - 1;
                if (ahead >= 0 && ahead < 32) bits |= 1u << ahead;
            }
            w.U16(p.expected);
            w.U32(bits);
            p.ackPending = false;
        }
    };
    auto emit = [&] {
        // The last message needs no length, as it ends with the datagram. Get is used to find
        // whether the length took one byte or two before it is cut out. lastHead 0 means no
        // message was added, since offset 0 holds the packet kind.
        if (lastHead != 0) {
            Get g{d.data() + lastLength, d.data() + d.size()};
            g.Length();
            d[lastHead] |= kToEnd;
            d.erase(d.begin() + static_cast<ptrdiff_t>(lastLength), d.begin() + (g.p - d.data()));
        }
        Raw(p.socket, p.addr, d.data(), d.size());
        p.lastSent = now;
    };
    start();
    size_t inFlight = 0;
    for (auto& s : p.segments) {
        // Acknowledged segments still queued behind a gap count too, so the window is measured
        // from the oldest unacknowledged one. This keeps the sender inside the span of sequence
        // numbers the receiver will hold.
        if (++inFlight > kSendWindow) break;
        if (!s.pending || s.acked) continue;
        // The 5 covers the head byte, the sequence number and a length of up to two bytes.
        if (d.size() + s.data.size() + 5 > kMaxDatagram) {
            emit();
            start();
        }
        Put w{d};
        frame(d.size(), d.size() + 3);
        w.U8(s.head);
        w.U16(s.seq);
        w.Length(s.data.size());
        d.insert(d.end(), s.data.begin(), s.data.end());
        if (s.sends > 0) ++stats_.resent;
        ++s.sends;
        s.pending = false;
        s.sentAt = now;
        // The wait grows by half with each sending and is capped at 8 times: from 0.3 s it goes to
        // 0.45 and 0.675 and ends at 2.4 s.
        s.resendAt = now + p.Rto() * std::min(8.0, std::pow(1.5, s.sends - 1));
    }
    // Unreliable messages are whole: a datagram is cut between them.
    const uint8_t* u = p.unreliable.data();
    const uint8_t* end = u + p.unreliable.size();
    while (u < end) {
        // Skips the head byte to read the length Send wrote, so that whole covers head, length and
        // body and can be copied in one piece.
        Get g{u + 1, end};
        size_t n = g.Length();
        size_t whole = static_cast<size_t>(g.p - u) + n;
        if (d.size() + whole > kMaxDatagram) {
            emit();
            start();
        }
        frame(d.size(), d.size() + 1);
        d.insert(d.end(), u, u + whole);
        u += whole;
    }
    p.unreliable.clear();
    // A bare data header is 5 bytes. Anything longer holds messages or an acknowledgement and must
    // go; the bare header goes out only as a keep-alive.
    if (d.size() > 5 || now - p.lastSent >= kKeepAlive) emit();
}

// Builds the output of the marked peers and hands it to the sockets. Peers still inside the send
// window are moved to the front of dirty_ and keep their mark, so a later call picks them up.
void DatagramHost::Flush() {
    double now = Now();
    size_t keep = 0;
    for (size_t i = 0; i < dirty_.size(); ++i) {
        Peer& p = *dirty_[i];
        // With a send window, a peer's output waits until it is old enough or fills a datagram.
        if (config_.sendWindow > 0 && now - p.queuedAt < config_.sendWindow &&
            p.unreliable.size() < kMaxDatagram / 2 && p.state == Peer::State::Connected) {
            dirty_[keep++] = &p;
            continue;
        }
        p.dirty = false;
        // An opening peer has no connection id to put in a data header; its handshake packets come
        // from TimePeer.
        if (p.state == Peer::State::Connecting) continue;
        Build(p, now);
    }
    dirty_.resize(keep);
    SendBatch();
}

// True when a socket has something to read; false on a timeout and also on an error.
bool DatagramHost::Wait(int timeoutMs) {
    std::array<pollfd, 2> pfd{};
    for (size_t i = 0; i < fds_.size(); ++i) pfd[i] = {fds_[i], POLLIN, 0};
    return poll(pfd.data(), fds_.size(), timeoutMs) > 0;
}

void DatagramHost::Service(int timeoutMs, const Handler& handle) {
    if (timeoutMs > 0) Wait(timeoutMs);
    std::array<mmsghdr, kBatch> msgs{};
    std::array<iovec, kBatch> iov{};
    std::array<sockaddr_in, kBatch> from{};
    // A bounded number of batches per pass and socket, so output is never held back long under a flood.
    for (size_t socket = 0; socket < fds_.size(); ++socket) {
        // Remembers the socket so that handshake answers, and the peer created from them, use the
        // one the newcomer wrote to.
        receivingOn_ = static_cast<uint8_t>(socket);
        for (int round = 0; round < 16; ++round) {
            for (int i = 0; i < kBatch; ++i) {
                iov[i] = {inBuffers_.data() + i * kSlot, kSlot};
                // recvmmsg overwrites the name length and flags, so the headers are set up afresh
                // for each round.
                msgs[i] = {};
                msgs[i].msg_hdr.msg_name = &from[i];
                msgs[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                msgs[i].msg_hdr.msg_iov = &iov[i];
                msgs[i].msg_hdr.msg_iovlen = 1;
            }
            int n = recvmmsg(fds_[socket], msgs.data(), kBatch, MSG_DONTWAIT, nullptr);
            if (n <= 0) break;
            ++stats_.receiveCalls;
            for (int i = 0; i < n; ++i) {
                if (msgs[i].msg_hdr.msg_namelen != sizeof(sockaddr_in) ||
                    (msgs[i].msg_hdr.msg_flags & MSG_TRUNC)) {
                    ++stats_.dropped;
                    continue;
                }
                ++stats_.datagramsIn;
                stats_.bytesIn += msgs[i].msg_len;
                Receive(from[i], inBuffers_.data() + i * kSlot, msgs[i].msg_len, handle);
            }
            // A batch that is not full means the socket was drained, which saves one more call.
            if (n < kBatch) break;
        }
    }
    receivingOn_ = 0;
    double now = Now();
    if (now >= nextTimers_) Timers(now, handle);
    SendBatch();  // handshake answers and farewells leave at once
}

// Finds the peer for a datagram and acts on its kind. A case that handled the datagram returns;
// one that breaks out of the switch leads to the dropped counter at the end.
void DatagramHost::Receive(const sockaddr_in& from, const uint8_t* data, size_t size, const Handler& handle) {
    Get g{data, data + size};
    uint8_t kind = g.U8();
    // Connections are told apart by address and connection id, so one address may hold several
    // (many clients behind one socket); while opening, by the nonce.
    const uint64_t key = AddressKey(from);
    Peer* p = nullptr;
    // A response carries its nonce at offset 4, after kind, version and the reserved field; in the
    // other kinds looked up below, the nonce or connection id follows the kind directly.
    if (kind == kResponse && size >= 8) {
        auto it = accepted_.find({key, Get{data + 4, data + size}.U32()});
        p = it == accepted_.end() ? nullptr : it->second;
    } else if (kind >= kChallenge && kind <= kRefuse && size >= 5) {
        auto it = connecting_.find(Get{data + 1, data + size}.U32());
        // The nonce alone is not enough: the answer must also come from the address that was
        // dialled.
        if (it != connecting_.end() && AddressKey(it->second->addr) == key) p = it->second;
    } else if (size >= 5) {
        auto it = byConnection_.find({key, Get{data + 1, data + size}.U32()});
        p = it == byConnection_.end() ? nullptr : it->second;
    }
    double now = Now();
    switch (kind) {
        case kConnect:
        case kResponse: {
            // Short hellos get no reply, which keeps answers from being larger than the packets
            // that ask for them.
            if (!accept_ || size < kHelloSize) break;
            uint8_t version = g.U8();
            g.U16();
            uint32_t nonce = g.U32();
            Bytes reply;
            Put w{reply};
            if (version != kTransportVersion) {
                w.U8(kRefuse), w.U32(nonce), w.U32(static_cast<uint32_t>(DisconnectCause::ProtocolMismatch));
                Raw(receivingOn_, from, reply.data(), reply.size());
                return;
            }
            uint32_t bucket = static_cast<uint32_t>(now / kCookieBucket);
            auto refuse = [&](DisconnectCause cause) {
                w.U8(kRefuse), w.U32(nonce), w.U32(static_cast<uint32_t>(cause));
                Raw(receivingOn_, from, reply.data(), reply.size());
            };
            if (kind == kConnect) {
                // An address known to connect faster than its rate gets no answer until it may again:
                // its hello is repeated every 250 ms, so connections from it are paced, not refused,
                // and a flood of hellos costs no cookie and no reply.
                if (config_.admit && config_.admit(from, false) != DisconnectCause::None) {
                    ++stats_.dropped;
                    return;
                }
                // Stateless: nothing is kept until the cookie comes back from this address.
                ++stats_.challenges;
                w.U8(kChallenge), w.U32(nonce), w.U32(bucket), w.U64(Cookie(from, nonce, bucket));
                Raw(receivingOn_, from, reply.data(), reply.size());
                return;
            }
            uint32_t theirBucket = g.U32();
            uint64_t cookie = g.U64();
            // With a 10 s period, time 125 falls in bucket 12, and cookies from buckets 12 and 11
            // pass. A cookie therefore lasts between 10 and 20 seconds. The fields are tested
            // before the digest is computed.
            if (!g.ok || (theirBucket != bucket && theirBucket + 1 != bucket) ||
                cookie != Cookie(from, nonce, theirBucket))
                break;
            // Comes before the peer limit and the rate check, so a repeated response is neither
            // refused nor counted as a second connection.
            if (p) {  // our accept was lost: say it again
                w.U8(kAccept), w.U32(nonce), w.U32(p->connId);
                Raw(receivingOn_, from, reply.data(), reply.size());
                return;
            }
            if (byId_.size() >= config_.maxPeers) return refuse(DisconnectCause::ServerFull);
            // The cookie proved the address: now the connection counts against its rate.
            if (DisconnectCause refused = config_.admit ? config_.admit(from, true) : DisconnectCause::None;
                refused != DisconnectCause::None)
                return refuse(refused);

            auto fresh = std::make_unique<Peer>();
            fresh->id = nextId_++;
            fresh->addr = from;
            fresh->socket = receivingOn_;
            fresh->nonce = nonce;
            // The id needs to be unique only for this address, because lookups use the address and
            // the id together.
            do fresh->connId = RandomU32();
            while (byConnection_.count({key, fresh->connId}));
            fresh->state = Peer::State::Connected;
            fresh->startedAt = fresh->lastReceived = fresh->lastSent = now;
            // The reference stays valid after the pointer is moved into byId_, since the peer
            // itself does not move.
            Peer& np = *fresh;
            byConnection_[{key, np.connId}] = &np;
            accepted_[{key, nonce}] = &np;
            byId_[np.id] = std::move(fresh);
            w.U8(kAccept), w.U32(nonce), w.U32(np.connId);
            Raw(receivingOn_, from, reply.data(), reply.size());
            DatagramEvent e;
            e.kind = DatagramEvent::Kind::Connected;
            e.peer = np.id;
            handle(e);
            return;
        }
        case kChallenge: {
            uint32_t nonce = g.U32();
            uint32_t bucket = g.U32();
            uint64_t cookie = g.U64();
            if (!g.ok || !p || p->state != Peer::State::Connecting || p->nonce != nonce) break;
            p->haveChallenge = true;
            p->bucket = bucket;
            p->cookie = cookie;
            // Both times are reset so that the response leaves in the timer pass at the end of
            // this same Service call rather than at the next retry.
            p->retryAt = 0;
            nextTimers_ = 0;
            return;
        }
        case kAccept: {
            uint32_t nonce = g.U32();
            uint32_t connId = g.U32();
            if (!g.ok || !p || p->state != Peer::State::Connecting || p->nonce != nonce || connId == 0) break;
            p->connId = connId;
            p->state = Peer::State::Connected;
            // From here on the peer is found by connection id instead of by nonce, so a repeated
            // accept finds nothing and raises no second event.
            connecting_.erase(p->nonce);
            byConnection_[{key, connId}] = p;
            p->lastReceived = p->lastSent = now;
            DatagramEvent e;
            e.kind = DatagramEvent::Kind::Connected;
            e.peer = p->id;
            handle(e);
            return;
        }
        case kRefuse: {
            uint32_t nonce = g.U32();
            uint32_t cause = g.U32();
            if (!g.ok || !p || p->state != Peer::State::Connecting || p->nonce != nonce) break;
            Remove(*p, static_cast<DisconnectCause>(cause), handle);
            return;
        }
        case kData:
        case kDataAck: {
            uint32_t connId = g.U32();
            // A closing peer is still served, because its acknowledgements are what lets the
            // remaining output drain; OnData reads no messages for it.
            if (!g.ok || !p || p->state == Peer::State::Connecting || connId != p->connId) break;
            p->lastReceived = now;
            if (kind == kDataAck) {
                uint16_t ack = g.U16();
                uint32_t bits = g.U32();
                if (!g.ok) break;
                OnAck(*p, ack, bits, now);
            }
            OnData(*p, g.p, static_cast<size_t>(g.end - g.p), handle);
            return;
        }
        case kBye: {
            uint32_t connId = g.U32();
            uint32_t cause = g.U32();
            if (!g.ok || !p || p->state == Peer::State::Connecting || connId != p->connId) break;
            // The other side has already ended the connection, so the peer goes at once without
            // draining. The second copy of the farewell then matches no peer and is counted as
            // dropped.
            Remove(*p, static_cast<DisconnectCause>(cause), handle);
            return;
        }
        default:
            break;
    }
    ++stats_.dropped;
}

// ack is the next sequence number the other side expects, and bits marks segments it holds beyond
// that, as Build wrote them.
void DatagramHost::OnAck(Peer& p, uint16_t ack, uint32_t bits, double now) {
    if (p.segments.empty()) return;
    uint16_t base = p.segments.front().seq;
    // The signed difference handles the wrap: with 65534 at the front and an ack of 2 it is 4,
    // covering 65534, 65535, 0 and 1.
    int cumulative = static_cast<int16_t>(ack - base);
    if (cumulative < 0 || cumulative > static_cast<int>(p.segments.size())) return;  // stale or bogus
    int highest = -1;
    for (size_t i = 0; i < p.segments.size(); ++i) {
        Segment& s = p.segments[i];
        int rel = static_cast<int16_t>(s.seq - ack);
        bool acked = static_cast<int>(i) < cumulative || (rel >= 1 && rel <= 32 && (bits >> (rel - 1) & 1));
        // A segment that was not sent yet cannot have arrived, whatever the packet says.
        if (!acked || s.acked || s.sends == 0) continue;
        s.acked = true;
        highest = static_cast<int>(i);
        // After a resend it is unknown which copy the acknowledgement answers, so its time would
        // distort the estimate.
        if (s.sends == 1) {  // a sample only from segments sent once
            double rtt = now - s.sentAt;
            if (!p.haveRtt) {
                p.srtt = rtt, p.rttvar = rtt / 2, p.haveRtt = true;
            } else {
                // The deviation uses the old average and so comes first. With srtt 0.1, rttvar
                // 0.05 and a sample of 0.18, rttvar becomes 0.0575 and srtt 0.11.
                p.rttvar = 0.75 * p.rttvar + 0.25 * std::abs(p.srtt - rtt);
                p.srtt = 0.875 * p.srtt + 0.125 * rtt;
            }
        }
    }
    // A gap behind later acknowledged segments is resent at once rather than after the timer.
    for (int i = 0; i < highest; ++i) {
        Segment& s = p.segments[i];
        // The age test keeps a segment that was just resent from being sent again for each
        // acknowledgement that arrives meanwhile.
        if (!s.acked && !s.pending && s.sends > 0 && now - s.sentAt > p.srtt / 2) {
            s.pending = true;
            MarkDirty(p);
        }
    }
    while (!p.segments.empty() && p.segments.front().acked) p.segments.pop_front();
    if (!p.segments.empty()) MarkDirty(p);  // the window may have opened
}

void DatagramHost::OnData(Peer& p, const uint8_t* data, size_t size, const Handler& handle) {
    Get g{data, data + size};
    // If an acknowledgement was owed before this datagram, its earlier deadline stands; otherwise
    // steady traffic could keep postponing it.
    const bool owed = p.ackPending;
    double now = Now();
    // A handler may close the peer during delivery, in which case the rest of the datagram is
    // ignored.
    while (g.p < g.end && p.state != Peer::State::Closing) {
        uint8_t head = g.U8();
        const bool toEnd = head & kToEnd;
        head &= ~kToEnd;
        uint16_t seq = head == kUnreliable ? 0 : g.U16();
        size_t n = toEnd ? static_cast<size_t>(g.end - g.p) : g.Length();
        // The messages before the malformed one have already been delivered; only the remainder is
        // given up.
        if (!g.ok || head > kReliableMore || !g.Need(n)) {
            ++stats_.dropped;
            return;
        }
        const uint8_t* body = g.p;
        g.p += n;
        if (head == kUnreliable) {
            ++stats_.messagesIn;
            DatagramEvent e;
            e.peer = p.id;
            e.channel = 1;
            // Points into the receive buffer, so a handler that needs the bytes later has to copy
            // them.
            e.data = body;
            e.size = n;
            handle(e);
            continue;
        }
        p.ackPending = true;
        Watch(p);
        // 0 is the segment being waited for, a negative value a duplicate, a positive one a
        // segment past a gap. With 65535 expected, sequence 1 gives 2.
        int ahead = static_cast<int16_t>(seq - p.expected);
        if (ahead != 0) {
            // A duplicate or a segment past a gap: acknowledge at once, so the sender fills the gap.
            if (ahead > 0 && ahead < kReceiveWindow && !p.early.count(seq))
                p.early.emplace(seq, std::make_pair(head, Bytes(body, body + n)));
            p.ackBy = 0;
            MarkDirty(p);
            continue;
        }
        if (!owed) p.ackBy = now + kAckDelay;
        Deliver(p, head, body, n, handle);
        // The gap is closed, so the segments stored behind it follow until the next one is
        // missing. The state is tested each time because a delivery may close the peer.
        while (p.state != Peer::State::Closing) {
            auto it = p.early.find(p.expected);
            if (it == p.early.end()) break;
            // Moved out of the map before the entry is erased, so the bytes outlive it during the
            // delivery.
            auto [h, bytes] = std::move(it->second);
            p.early.erase(it);
            Deliver(p, h, bytes.data(), bytes.size(), handle);
        }
    }
    // A peer already marked sends its acknowledgement with the next Flush. Otherwise the timer
    // pass is brought forward to the deadline if that is sooner.
    if (p.ackPending && !p.dirty) {
        if (p.ackBy <= now)
            MarkDirty(p);
        else
            nextTimers_ = std::min(nextTimers_, p.ackBy);
    }
}

// Takes segments strictly in order and raises an event once a message is complete.
void DatagramHost::Deliver(Peer& p, uint8_t head, const uint8_t* data, size_t size, const Handler& handle) {
    ++p.expected;
    // The bound applies to the message as put together so far, so a long run of fragments cannot
    // grow the buffer past maxMessage.
    if (p.assembly.size() + size > config_.maxMessage) return Close(p, DisconnectCause::MessageTooLarge);
    const uint8_t* whole = data;
    // A message that fits one segment skips the assembly buffer and is passed on without a copy.
    if (head == kReliableMore || !p.assembly.empty()) {
        p.assembly.insert(p.assembly.end(), data, data + size);
        if (head == kReliableMore) return;
        whole = p.assembly.data();
        size = p.assembly.size();
    }
    ++stats_.messagesIn;
    DatagramEvent e;
    e.peer = p.id;
    e.channel = 0;
    e.data = whole;
    e.size = size;
    Bytes keep = std::move(p.assembly);  // the handler may send, but this buffer stays valid
    handle(e);
    p.assembly.clear();
}

void DatagramHost::Timers(double now, const Handler& handle) {
    nextTimers_ = now + 0.005;
    bool sweep = now >= nextSweep_;
    if (sweep) nextSweep_ = now + 0.1;
    // Every 5 ms only the peers on the timer list; every 100 ms all of them (keep-alive, time-out).
    std::vector<Peer*> list;
    if (sweep)
        for (auto& [id, owned] : byId_) list.push_back(owned.get());
    else
        list = watch_;
    // The marks are cleared and the list emptied first; the loop below then puts back the peers
    // that still have something to wait for. The pass runs on its own copy because Watch appends
    // to watch_.
    for (Peer* p : watch_) p->watched = false;
    watch_.clear();
    // Finished peers are collected and removed after the loop, since Remove changes the containers
    // and calls the handler.
    std::vector<Peer*> done;
    for (Peer* pp : list) {
        Peer& p = *pp;
        size_t doneBefore = done.size();
        TimePeer(p, now, sweep, done);
        // done has not grown, so TimePeer kept this peer and it may be listed again.
        if (done.size() == doneBefore && p.Busy()) Watch(p);
    }
    for (Peer* p : done) Remove(*p, p->closeCause, handle);
}

void DatagramHost::TimePeer(Peer& p, double now, bool sweep, std::vector<Peer*>& done) {
    {
        if (p.state == Peer::State::Connecting) {
            if (now - p.startedAt > config_.connectTimeout) {
                done.push_back(&p);
                p.closeCause = DisconnectCause::ConnectFailed;
                return;
            }
            // Sends a plain hello until a challenge has come, and from then on a response with the
            // cookie, at the same interval.
            if (now >= p.retryAt) {
                p.retryAt = now + kRetry;
                Bytes hello;
                Put w{hello};
                w.U8(p.haveChallenge ? kResponse : kConnect), w.U8(kTransportVersion), w.U16(0),
                    w.U32(p.nonce);
                if (p.haveChallenge) w.U32(p.bucket), w.U64(p.cookie);
                // A plain hello has 8 bytes so far and a response 20; zeros fill the rest, because
                // the accepting side ignores anything shorter.
                hello.resize(kHelloSize, 0);
                Raw(p.socket, p.addr, hello.data(), hello.size());
            }
            return;
        }
        if (p.state == Peer::State::Closing) {
            // An empty queue counts as drained. If output remains and the deadline has not passed,
            // control goes on to the code below, so a closing peer still times out and resends.
            bool drained = std::all_of(p.segments.begin(), p.segments.end(), [](auto& s) { return s.acked; });
            if (drained || now >= p.closeBy) {
                if (p.connId != 0) {
                    Bytes bye;
                    Put w{bye};
                    w.U8(kBye), w.U32(p.connId), w.U32(static_cast<uint32_t>(p.closeCause));
                    Raw(p.socket, p.addr, bye.data(), bye.size());
                    Raw(p.socket, p.addr, bye.data(), bye.size());  // twice: one may be lost
                }
                done.push_back(&p);
                return;
            }
        }
        if (now - p.lastReceived > config_.timeout) {
            // A peer that was already closing reports the cause it was closed with, not the
            // time-out.
            p.closeCause = p.state == Peer::State::Closing ? p.closeCause : DisconnectCause::ServerTimeout;
            done.push_back(&p);
            return;
        }
        for (auto& s : p.segments)
            if (!s.acked && !s.pending && s.sends > 0 && now >= s.resendAt) {
                // Marks the segment for Build, which writes it at the next Flush and sets a longer
                // wait.
                s.pending = true;
                MarkDirty(p);
            }
        if (p.ackPending && now >= p.ackBy) MarkDirty(p);
        // Checked on the sweep alone, so a keep-alive can be about 100 ms late. With nothing
        // queued, Build sends just the header.
        if (sweep && now - p.lastSent >= kKeepAlive) MarkDirty(p);
    }
}

}  // namespace net
