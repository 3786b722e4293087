// Load generator: many simulated clients over real UDP against one rivetfall-relay process (one
// region, one host, so one core), in rooms of 6; each client streams state at 20 Hz and sends two
// remote calls a second to all. Reports the relay's added latency, throughput, CPU and memory,
// also while an attacker from other addresses floods, holds half-open or silent connections, or
// fills a room's tables and cache; and the relay's memory per connection under the worst legal use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>
#include <unordered_map>

#include <arpa/inet.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/datagram_host.h"
#include "net/protocol.h"
#include "net/redis_server.h"  // tests/net
#include "net/region_table.h"
#include "net/relay_process.h"  // tests/net
#include "net/state_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
// The steady clock does not jump when the system time is set, and all threads read the same one,
// so a send time from one thread can be subtracted from a receive time in another.
double Now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

constexpr int kRoomSize = 6;
constexpr double kStateHz = 20, kRpcHz = 2;
// Number of generator threads. Rooms are dealt out by room % kWorkers, so all six members of a
// room run on the same thread and socket.
constexpr int kWorkers = 8;

// The order matters: Drive compares with phase >= Join, so a phase inserted here changes who may
// join when.
enum class Phase { Create, Join, Play, Stop };
// What runs beside the rooms during the measurement. WorstLegal: every client fills its player
// table to its bound and its share of the room's cache (the master most of the room's), for the
// relay's memory per connection.
enum class Attack { None, Flood, HalfOpen, Silent, FillRoom, WorstLegal };

// Progress of one client, touched only by the worker thread that owns it. The flags turn true in
// the order welcomed, asked, inRoom, and each gates the next step in Drive; filled makes the
// worst-case filling happen once.
struct SimClient {
    int room = 0, seat = 0;
    bool welcomed = false, asked = false, inRoom = false, filled = false;
    int32_t actor = 0;
    double nextState = 0, nextRpc = 0;
    uint16_t sequence = 0;  // of its tank's state stream
};

// State between the measuring thread, the workers and the attacker. The plain fields are set
// before any of these threads start and then only read; whatever changes during a run is atomic.
// It must outlive the threads, which keep a reference to it.
struct Shared {
    bool randomJoin = false;  // joiners find their room by a lobby filter (through the listing)
    Attack attack = Attack::None;
    std::atomic<Phase> phase{Phase::Create};
    std::atomic<bool> measuring{false};
    std::atomic<int> inRoom{0};
    std::atomic<int> failed{0};
    std::atomic<int> dropped{0};
    std::atomic<uint32_t> lastCause{0};
    // Keeps the float stamps fine enough. At 10 s a float has steps of about 1 microsecond, but a
    // raw clock value of 100000 s would have steps of about 8 ms, coarser than the latencies to be
    // measured.
    double epoch = Now();  // send times travel as float seconds since this
};

// The generator's side of one transport: many client connections in one socket.
class ClientSide {
  public:
    enum class Event { Connected, Received, Disconnected };
    using Handler =
        std::function<void(size_t client, Event, uint8_t channel, const uint8_t*, size_t, uint32_t cause)>;
    virtual ~ClientSide() = default;
    virtual void Connect(size_t client) = 0;
    virtual void Send(size_t client, uint8_t channel, const net::Bytes& b) = 0;
    virtual void Service(const Handler& handle) = 0;
    virtual void Flush() = 0;
    virtual void DisconnectAll(size_t count) = 0;
    virtual uint64_t DatagramsIn() const = 0;
    virtual uint64_t BytesIn() const = 0;
};

class DatagramSide : public ClientSide {
  public:
    DatagramSide(const std::string& address, size_t clients, const std::string& from = "127.0.0.1")
        : address_(address), host_(from + ":0", Config(clients), false), peers_(clients) {}
    static net::DatagramConfig Config(size_t clients) {
        net::DatagramConfig c;
        c.maxPeers = clients;
        c.connectTimeout = 20;
        return c;
    }
    void Connect(size_t c) override {
        peers_[c] = host_.Connect(address_);
        clientOf_[peers_[c]] = c;
    }
    void Send(size_t c, uint8_t channel, const net::Bytes& b) override {
        host_.Send(peers_[c], channel, b.data(), b.size());
    }
    void Service(const Handler& handle) override {
        host_.Service(1, [&](const net::DatagramEvent& e) {
            size_t c = clientOf_.at(e.peer);
            if (e.kind == net::DatagramEvent::Kind::Connected) handle(c, Event::Connected, 0, nullptr, 0, 0);
            if (e.kind == net::DatagramEvent::Kind::Disconnected)
                handle(c, Event::Disconnected, 0, nullptr, 0, static_cast<uint32_t>(e.cause));
            if (e.kind == net::DatagramEvent::Kind::Received)
                handle(c, Event::Received, e.channel, e.data, e.size, 0);
        });
    }
    void Flush() override { host_.Flush(); }
    void DisconnectAll(size_t count) override {
        for (size_t i = 0; i < count; ++i) host_.Disconnect(peers_[i], net::DisconnectCause::ClientRequested);
        host_.Flush();
    }
    uint64_t DatagramsIn() const override { return host_.stats().datagramsIn; }
    uint64_t BytesIn() const override { return host_.stats().bytesIn; }

  private:
    std::string address_;
    net::DatagramHost host_;
    std::vector<net::PeerId> peers_;
    std::unordered_map<net::PeerId, size_t> clientOf_;
};

class Worker {
  public:
    Worker(std::unique_ptr<ClientSide> side, const std::string& region, std::vector<SimClient> clients,
           Shared& shared)
        : side_(std::move(side)), region_(region), clients_(std::move(clients)), shared_(shared) {
        // The thread starts in the body, when all members have been initialised; Run uses them
        // immediately.
        thread_ = std::thread([this] { Run(); });
    }
    ~Worker() { Join(); }
    // May be called twice: the measuring code joins to read the results and the destructor joins
    // again, which joinable turns into a no-op. The phase must be Stop first, because Run loops
    // until then.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    // Written by the worker thread without a lock, so these results may be read only after Join.
    std::vector<double> latencies;
    uint64_t sent = 0, received = 0, datagrams = 0, bytes = 0;

  private:
    void Send(size_t i, const net::ClientMessage& m) {
        bool state = std::holds_alternative<net::c2s::State>(m);
        side_->Send(i, state ? net::kStreamChannel : net::kReliableChannel, net::Encode(m));
        if (shared_.measuring) ++sent;
    }
    void Sample(float sentAt) {
        if (!shared_.measuring) return;
        ++received;
        latencies.push_back(Now() - shared_.epoch - sentAt);
    }
    float Stamp() const { return static_cast<float>(Now() - shared_.epoch); }
    void OnMessage(SimClient& c, net::ServerMessage& m) {
        if (std::holds_alternative<net::s2c::Welcome>(m)) c.welcomed = true;
        if (auto* j = std::get_if<net::s2c::JoinedRoom>(&m)) {
            c.inRoom = true;
            c.actor = j->localActor;
            ++shared_.inRoom;
        }
        if (std::holds_alternative<net::s2c::OperationFailed>(m)) ++shared_.failed;
        // A tank's 14 bytes: turret yaw, then the position, whose x carries the send time.
        if (auto* s = std::get_if<net::s2c::StateUpdate>(&m)) {
            net::StateReader r(s->data);
            int16_t yaw;
            net::Vec3 pos;
            if (r.Get(yaw) && r.Get(pos)) Sample(pos.x);
        }
        if (auto* r = std::get_if<net::s2c::RpcCall>(&m))
            if (!r->args.empty())
                if (auto* t = r->args[0].Get<float>()) Sample(*t);
    }
    void Drive(size_t i, Phase phase, double now, std::mt19937& rng) {
        SimClient& c = clients_[i];
        if (!c.welcomed) return;
        std::string name = "load-" + std::to_string(c.room);
        if (!c.asked && c.seat == 0) {
            net::RoomOptions o;
            o.maxPlayers = kRoomSize;
            o.lobbyKeys = {"id"};
            o.properties = {{"id", net::Value(int32_t(c.room))}};
            Send(i, net::c2s::CreateRoom{name, o});
            c.asked = true;
        } else if (!c.asked && phase >= Phase::Join) {
            if (shared_.randomJoin)
                Send(i, net::c2s::JoinRandom{{{"id", net::Value(int32_t(c.room))}}, kRoomSize});
            else
                Send(i, net::c2s::JoinRoom{name});
            c.asked = true;
        }
        if (phase != Phase::Play || !c.inRoom) return;
        if (shared_.attack == Attack::WorstLegal && !c.filled) {
            c.filled = true;
            int32_t own = c.actor * net::kViewsPerActor + 1;
            Send(i, net::c2s::SetPlayerProps{c.actor, {{"fill", net::Value(std::vector<uint8_t>(1000, 1))}}});
            for (int n = 0; n < (c.seat == 0 ? 128 : 16); ++n)
                Send(i, net::c2s::Rpc{own,
                                      "Fill",
                                      net::RpcTarget::OthersBuffered,
                                      0,
                                      {net::Value(std::vector<uint8_t>(1900, 2))}});
        }
        if (c.nextState == 0) {
            std::uniform_real_distribution<double> d(0, 1);
            c.nextState = now + d(rng) / kStateHz;
            c.nextRpc = now + d(rng) / kRpcHz;
        }
        int32_t view = c.actor * net::kViewsPerActor + 1;
        if (now >= c.nextState) {
            c.nextState += 1 / kStateHz;
            Send(i,
                 net::c2s::State{view, c.sequence++,
                                 net::StateWriter().Put(int16_t(90)).Put(net::Vec3{Stamp(), 0, 2}).Take()});
        }
        if (now >= c.nextRpc) {
            c.nextRpc += 1 / kRpcHz;
            Send(i, net::c2s::Rpc{view, "CmdShoot", net::RpcTarget::All, 0, {net::Value(Stamp())}});
        }
    }
    // Connections open a few at a time: a storm of handshakes would only measure UDP buffer overflow.
    void ConnectSome(double now) {
        if (connected_ == clients_.size() || now < nextConnect_) return;
        nextConnect_ = now + 0.005;
        for (int n = 0; n < 2 && connected_ < clients_.size(); ++n) side_->Connect(connected_++);
    }
    void Run() {
        std::mt19937 rng(std::random_device{}());
        uint64_t d0 = 0, b0 = 0;
        bool counting = false;
        auto handle = [&](size_t i, ClientSide::Event ev, uint8_t channel, const uint8_t* data, size_t size,
                          uint32_t cause) {
            if (ev == ClientSide::Event::Connected) {
                net::c2s::Hello hello;
                hello.appId = "rivetfall-test";
                hello.region = region_;
                Send(i, hello);
            } else if (ev == ClientSide::Event::Disconnected) {
                ++shared_.dropped;
                shared_.lastCause = cause;
            } else {
                try {
                    auto m = net::DecodeServerMessage(channel, data, size);
                    OnMessage(clients_[i], m);
                } catch (const net::DecodeError&) {
                }
            }
        };
        while (shared_.phase != Phase::Stop) {
            ConnectSome(Now());
            side_->Service(handle);
            if (shared_.measuring != counting) {
                counting = shared_.measuring;
                if (counting) {
                    d0 = side_->DatagramsIn(), b0 = side_->BytesIn();
                } else {
                    datagrams = side_->DatagramsIn() - d0, bytes = side_->BytesIn() - b0;
                }
            }
            double now = Now();
            Phase phase = shared_.phase;
            for (size_t i = 0; i < connected_; ++i) Drive(i, phase, now, rng);
            side_->Flush();
        }
        side_->DisconnectAll(connected_);
    }

    std::unique_ptr<ClientSide> side_;
    std::string region_;
    // Number of connections begun so far. Clients connect in index order, so the indices below
    // this value are the ones that have a peer.
    size_t connected_ = 0;
    double nextConnect_ = 0;
    std::vector<SimClient> clients_;
    Shared& shared_;
    std::thread thread_;
};

double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), {});
    // The second field of the stat line is the program name in brackets and may itself hold spaces
    // or brackets, so splitting starts after the last ')'. Skipping two characters lands on field
    // 3.
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    // Fields 14 and 15 are the user and system time in clock ticks. At 100 ticks per second, 200
    // and 50 ticks give 2.5 s. Both cover all threads of the process.
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / sysconf(_SC_CLK_TCK);
}

// The kernel's high-water mark since the process started, so it includes the joining phase and not
// just the measured seconds. The result is 0 if the entry cannot be read.
double PeakMiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Polls every 5 ms and returns as soon as the condition holds. The last check after the deadline
// catches a condition that became true during the final sleep.
bool WaitFor(const std::function<bool()>& done, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until)
        if (done())
            return true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

std::unique_ptr<ClientSide> MakeSide(const std::string& address, size_t clients,
                                     const std::string& from = "127.0.0.1") {
    return std::make_unique<DatagramSide>(address, clients, from);
}

// A hostile peer, from addresses of its own (127.0.0.2 and up, so the per-address limits apply):
// a reconnecting flooder, half-open requests at 400/s, 2,000 silent connections from 100
// addresses, or a member that keeps writing past the room's bounds and quotas.
class Attacker {
  public:
    Attacker(const std::string& address, const std::string& region, Attack kind, Shared& shared)
        : address_(address), region_(region), kind_(kind), shared_(shared) {
        thread_ = std::thread([this] { Run(); });
    }
    ~Attacker() { thread_.join(); }
    uint64_t kicks = 0, requests = 0;

  private:
    // Two members of the room "attack" (the attacker and a listener): hello, create or join, then
    // `act` on the attacker's turn as long as it is in; whoever is dropped comes back at once.
    struct Member {
        bool in = false;
        int32_t actor = 0;
    };
    void Serve(ClientSide& side, Member (&m)[2], const std::function<void(size_t)>& act) {
        side.Service(
            [&](size_t c, ClientSide::Event ev, uint8_t channel, const uint8_t* data, size_t size, uint32_t) {
                if (ev == ClientSide::Event::Connected) {
                    net::c2s::Hello hello;
                    hello.appId = "rivetfall-test";
                    hello.region = region_;
                    side.Send(c, net::kReliableChannel, net::Encode(hello));
                    net::RoomOptions o;
                    o.maxPlayers = 2;
                    side.Send(c, net::kReliableChannel,
                              c == 0 ? net::Encode(net::c2s::CreateRoom{"attack", o})
                                     : net::Encode(net::c2s::JoinRoom{"attack"}));
                } else if (ev == ClientSide::Event::Disconnected) {
                    ++kicks;
                    m[c] = Member{};
                    side.Connect(c);
                } else {
                    try {
                        auto msg = net::DecodeServerMessage(channel, data, size);
                        if (auto* j = std::get_if<net::s2c::JoinedRoom>(&msg))
                            m[c] = Member{true, j->localActor};
                        // The listener may have come first and found no room yet.
                        if (std::holds_alternative<net::s2c::OperationFailed>(msg) && c == 1 && !m[1].in)
                            side.Send(1, net::kReliableChannel, net::Encode(net::c2s::JoinRoom{"attack"}));
                    } catch (const net::DecodeError&) {
                    }
                }
            });
        if (m[0].in) act(0);
        side.Flush();
    }
    void SendTo(ClientSide& side, size_t c, const net::ClientMessage& msg) {
        side.Send(c, net::kReliableChannel, net::Encode(msg));
    }
    // One connection request that is never followed up.
    void HalfOpen(int raw, const sockaddr_in& to) {
        // The datagram transport's opening hello (docs/wire-format.md): kind 1, version 2, a nonce.
        uint8_t hello[32] = {1, 2};
        uint32_t nonce = static_cast<uint32_t>(requests * 2654435761u + 1);
        std::memcpy(hello + 4, &nonce, 4);
        sendto(raw, hello, sizeof hello, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        ++requests;
    }
    void Run() {
        while (shared_.phase != Phase::Play) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::unique_ptr<ClientSide> room = MakeSide(address_, 2, "127.0.0.2");
        Member members[2];
        std::vector<std::unique_ptr<ClientSide>> silent;
        if (kind_ == Attack::Silent)
            for (int i = 0; i < 100; ++i) {
                silent.push_back(MakeSide(address_, 20, "127.0.1." + std::to_string(i + 1)));
                for (size_t n = 0; n < 20; ++n) silent.back()->Connect(n);
            }
        if (kind_ == Attack::Flood || kind_ == Attack::FillRoom) room->Connect(0), room->Connect(1);
        // Half-open requests: opening hellos from a raw socket.
        int raw = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to{}, from{};
        std::string host;
        uint16_t port = 0;
        net::ParseAddress(address_, host, port);
        to.sin_family = from.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, host.c_str(), &to.sin_addr);
        inet_pton(AF_INET, "127.0.0.3", &from.sin_addr);
        bind(raw, reinterpret_cast<sockaddr*>(&from), sizeof from);
        double start = Now();
        std::vector<uint8_t> blob(1900, 3);
        while (shared_.phase == Phase::Play) {
            switch (kind_) {
                case Attack::Flood:
                    Serve(*room, members, [&](size_t c) {
                        for (int i = 0; i < 50; ++i)
                            SendTo(*room, c,
                                   net::c2s::Rpc{members[c].actor * net::kViewsPerActor + 1,
                                                 "Flood",
                                                 net::RpcTarget::Others,
                                                 0,
                                                 {}});
                    });
                    break;
                case Attack::FillRoom:
                    Serve(*room, members, [&](size_t c) {
                        for (int i = 0; i < 10; ++i) {
                            SendTo(*room, c,
                                   net::c2s::SetPlayerProps{members[c].actor,
                                                            {{"k" + std::to_string(i), net::Value(blob)}}});
                            SendTo(*room, c,
                                   net::c2s::Rpc{members[c].actor * net::kViewsPerActor + 1,
                                                 "Fill",
                                                 net::RpcTarget::OthersBuffered,
                                                 0,
                                                 {net::Value(blob)}});
                        }
                    });
                    break;
                case Attack::HalfOpen:
                    while (requests < (Now() - start) * 400) HalfOpen(raw, to);
                    break;
                case Attack::Silent:
                    for (auto& side : silent) {
                        ClientSide& s = *side;
                        s.Service(
                            [&](size_t c, ClientSide::Event ev, uint8_t, const uint8_t*, size_t, uint32_t) {
                                if (ev == ClientSide::Event::Disconnected) ++kicks, s.Connect(c);
                            });
                        s.Flush();
                    }
                    break;
                default:
                    break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        close(raw);
    }
    std::string address_, region_;
    Attack kind_;
    Shared& shared_;
    std::thread thread_;
};

// Memory resident now, in contrast to PeakMiB. The difference between an idle and a loaded relay
// is taken from this one.
double RssMiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The relay gets the machine's last core (and the one before it, for a second process) to itself;
// the generator runs on the others.
int RelayCpu(int index = 0) {
    // On 8 cores index 0 gives core 7 and index 1 gives core 6. The result is -1 when no core
    // would be left for the generator, and the "pinned_cpu" counter then shows it.
    int n = static_cast<int>(std::thread::hardware_concurrency());
    return n > 1 + index ? n - 1 - index : -1;
}
// Limits the calling thread, and the threads it starts afterwards inherit that, so it must run
// before workers and attackers are created. On 8 cores with one relay they get cores 0 to 6. With
// too few cores nothing changes, since an empty mask is not a valid affinity.
void KeepOffCpus(int relays) {
    int n = static_cast<int>(std::thread::hardware_concurrency());
    if (n <= relays) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int i = 0; i < n - relays; ++i) CPU_SET(i, &set);
    sched_setaffinity(0, sizeof set, &set);
}

void RunLoad(benchmark::State& state, Attack attack) {
    const int rooms = static_cast<int>(state.range(0));
    const int windowMs = static_cast<int>(state.range(1));
    const int clients = rooms * kRoomSize;
    const int cpu = RelayCpu();
    KeepOffCpus(1);
    for (auto _ : state) {
        std::vector<std::string> regions = {"r0"};
        net::test::RelayProcess relay(
            regions,
            {"--max-peers", std::to_string(clients + 64), "--max-rooms", "100000", "--send-window-ms",
             std::to_string(windowMs), "--exempt-address", "127.0.0.1"},
            cpu);
        Shared shared;
        shared.attack = attack;
        double idleMiB = RssMiB(relay.pid());
        std::unique_ptr<Attacker> attacker;
        if (attack != Attack::None && attack != Attack::WorstLegal)
            attacker = std::make_unique<Attacker>(relay.AddressOf("r0"), "r0", attack, shared);
        std::vector<std::unique_ptr<Worker>> workers;
        std::vector<std::vector<SimClient>> split(kWorkers);
        for (int i = 0; i < clients; ++i) {
            SimClient c;
            c.room = i / kRoomSize;
            c.seat = i % kRoomSize;
            split[c.room % kWorkers].push_back(c);
        }
        for (auto& part : split)
            if (!part.empty())
                workers.push_back(std::make_unique<Worker>(MakeSide(relay.AddressOf("r0"), part.size()), "r0",
                                                           part, shared));
        bool ready = WaitFor([&] { return shared.inRoom >= rooms; }, 30);
        shared.phase = Phase::Join;
        ready = ready && WaitFor([&] { return shared.inRoom >= clients; }, 60);
        if (!ready) {
            shared.phase = Phase::Stop;
            state.SkipWithError(
                ("clients did not all join their rooms: " + std::to_string(shared.inRoom.load()) +
                 " joined, " + std::to_string(shared.failed.load()) + " refused, " +
                 std::to_string(shared.dropped.load()) + " dropped, last cause " +
                 std::to_string(shared.lastCause.load()))
                    .c_str());
            return;
        }
        shared.phase = Phase::Play;
        std::this_thread::sleep_for(std::chrono::seconds(2));  // warm-up
        const double seconds = 5;
        double cpu0 = CpuSeconds(relay.pid());
        auto t0 = Clock::now();
        shared.measuring = true;
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        shared.measuring = false;
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpuUsed = (CpuSeconds(relay.pid()) - cpu0) / wall;
        double peak = PeakMiB(relay.pid());
        double rss = RssMiB(relay.pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // workers read their counters
        shared.phase = Phase::Stop;
        uint64_t kicks = attacker ? attacker->kicks : 0, requests = attacker ? attacker->requests : 0;
        attacker.reset();
        std::vector<double> lat;
        uint64_t sent = 0, received = 0, datagrams = 0, bytes = 0;
        for (auto& w : workers) {
            w->Join();
            lat.insert(lat.end(), w->latencies.begin(), w->latencies.end());
            sent += w->sent;
            received += w->received;
            datagrams += w->datagrams;
            bytes += w->bytes;
        }
        workers.clear();
        std::sort(lat.begin(), lat.end());
        auto pct = [&](double q) {
            return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, size_t(q * lat.size()))] * 1000;
        };
        state.SetIterationTime(wall);
        state.counters["rooms"] = rooms;
        state.counters["window_ms"] = windowMs;
        state.counters["clients"] = clients;
        state.counters["msgs_in_per_s"] = sent / wall;
        state.counters["msgs_out_per_s"] = received / wall;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        // The aim for a window: every delivery but the slowest 1 % within the window plus 5 ms.
        state.counters["p99_within_window_5ms"] = pct(0.99) <= windowMs + 5 && received >= 0.98 * sent * 5;
        // Datagrams the clients received per message delivered to them, and their mean size.
        state.counters["dgrams_per_msg"] = received ? double(datagrams) / received : 0;
        state.counters["bytes_per_dgram"] = datagrams ? double(bytes) / datagrams : 0;
        state.counters["relay_cpu_s_per_s"] = cpuUsed;
        state.counters["relay_peak_MiB"] = peak;
        state.counters["op_failures"] = shared.failed.load();
        state.counters["pinned_cpu"] = cpu;
        if (attack != Attack::None) {
            state.counters["attack"] = static_cast<int>(attack);
            state.counters["dropped"] = shared.dropped.load();
            state.counters["attacker_kicks"] = kicks;
            state.counters["attacker_requests"] = requests;
            state.counters["KiB_per_client"] = (rss - idleMiB) * 1024 / clients;
        }
    }
}

void RelayLoad(benchmark::State& state) {
    RunLoad(state, Attack::None);
}
void RelayUnderAttack(benchmark::State& state) {
    RunLoad(state, static_cast<Attack>(state.range(2)));
}

// Rooms of 6 over one or two relay processes of one region, each pinned to its own core, sharing
// a room listing in a local redis-server; every joiner finds its room by random join with a filter.
void RelayLoadShared(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    const int processes = static_cast<int>(state.range(1));
    const int clients = rooms * kRoomSize;
    if (std::thread::hardware_concurrency() < 4) {
        state.SkipWithError("two relay processes need a machine of at least 4 cores; skipped");
        return;
    }
    net::test::RedisServer redis;
    if (!redis.Installed()) {
        state.SkipWithError("redis-server is not installed (scripts/setup.sh installs it); skipped");
        return;
    }
    KeepOffCpus(2);
    for (auto _ : state) {
        std::vector<std::unique_ptr<net::test::RelayProcess>> relays;
        for (int r = 0; r < processes; ++r)
            relays.push_back(std::make_unique<net::test::RelayProcess>(
                std::vector<std::string>{"r0"},
                std::vector<std::string>{"--max-peers", std::to_string(clients + 64), "--max-rooms", "100000",
                                         "--listing", redis.Url(), "--exempt-address", "127.0.0.1"},
                RelayCpu(r)));
        Shared shared;
        shared.randomJoin = true;
        std::vector<std::unique_ptr<Worker>> workers;
        std::vector<std::vector<SimClient>> split(kWorkers);
        for (int i = 0; i < clients; ++i) {
            SimClient c;
            c.room = i / kRoomSize;
            c.seat = i % kRoomSize;
            split[c.room % kWorkers].push_back(c);
        }
        // Worker w talks to process w % processes; its rooms live there.
        for (size_t w = 0; w < split.size(); ++w)
            if (!split[w].empty())
                workers.push_back(std::make_unique<Worker>(
                    MakeSide(relays[w % processes]->AddressOf("r0"), split[w].size()), "r0", split[w],
                    shared));
        bool ready = WaitFor([&] { return shared.inRoom >= rooms; }, 60);
        shared.phase = Phase::Join;
        ready = ready && WaitFor([&] { return shared.inRoom >= clients; }, 120);
        if (!ready) {
            shared.phase = Phase::Stop;
            state.SkipWithError(("clients did not all join: " + std::to_string(shared.inRoom.load()) +
                                 " joined, " + std::to_string(shared.failed.load()) + " refused")
                                    .c_str());
            return;
        }
        shared.phase = Phase::Play;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::vector<double> cpu0;
        for (auto& r : relays) cpu0.push_back(CpuSeconds(r->pid()));
        auto t0 = Clock::now();
        shared.measuring = true;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        shared.measuring = false;
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = 0;
        for (size_t r = 0; r < relays.size(); ++r) cpu += (CpuSeconds(relays[r]->pid()) - cpu0[r]) / wall;
        shared.phase = Phase::Stop;
        std::vector<double> lat;
        uint64_t received = 0;
        for (auto& w : workers) {
            w->Join();
            lat.insert(lat.end(), w->latencies.begin(), w->latencies.end());
            received += w->received;
        }
        workers.clear();
        std::sort(lat.begin(), lat.end());
        auto pct = [&](double q) {
            return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, size_t(q * lat.size()))] * 1000;
        };
        state.SetIterationTime(wall);
        state.counters["rooms"] = rooms;
        state.counters["processes"] = processes;
        state.counters["msgs_out_per_s"] = received / wall;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["relay_cpu_s_per_s"] = cpu;
        state.counters["op_failures"] = shared.failed.load();
    }
}

// The UDP payload of one tank state on its way from the relay to a client, alone in its datagram.
// Rooms of 6 on one relay process serving the region from several workers (`--workers`), the
// process pinned to as many of the machine's last cores; generator thread w talks to worker
// w % workers on its own port, so each worker holds its share of the rooms.
void RelayLoadWorkers(benchmark::State& state) {
    const int rooms = static_cast<int>(state.range(0));
    const int count = static_cast<int>(state.range(1));
    const int windowMs = static_cast<int>(state.range(2));
    const int clients = rooms * kRoomSize;
    if (static_cast<int>(std::thread::hardware_concurrency()) < count + 4) {
        state.SkipWithError("not enough cores for the workers and the generator; skipped");
        return;
    }
    std::vector<int> cpus;
    for (int w = 0; w < count; ++w) cpus.push_back(RelayCpu(w));
    KeepOffCpus(count);
    for (auto _ : state) {
        net::test::RelayProcess relay({"r0"},
                                      {"--max-peers", std::to_string(clients + 64), "--max-rooms", "100000",
                                       "--workers", std::to_string(count), "--send-window-ms",
                                       std::to_string(windowMs), "--exempt-address", "127.0.0.1"},
                                      cpus);
        Shared shared;
        std::vector<std::unique_ptr<Worker>> workers;
        std::vector<std::vector<SimClient>> split(kWorkers);
        for (int i = 0; i < clients; ++i) {
            SimClient c;
            c.room = i / kRoomSize;
            c.seat = i % kRoomSize;
            split[c.room % kWorkers].push_back(c);
        }
        for (size_t w = 0; w < split.size(); ++w)
            if (!split[w].empty())
                workers.push_back(std::make_unique<Worker>(
                    MakeSide(relay.AddressOf(count > 1 ? "r0 worker " + std::to_string(w % count) : "r0"),
                             split[w].size()),
                    "r0", split[w], shared));
        bool ready = WaitFor([&] { return shared.inRoom >= rooms; }, 60);
        shared.phase = Phase::Join;
        ready = ready && WaitFor([&] { return shared.inRoom >= clients; }, 120);
        if (!ready) {
            shared.phase = Phase::Stop;
            state.SkipWithError(("clients did not all join: " + std::to_string(shared.inRoom.load()) +
                                 " joined, " + std::to_string(shared.failed.load()) + " refused")
                                    .c_str());
            return;
        }
        shared.phase = Phase::Play;
        std::this_thread::sleep_for(std::chrono::seconds(2));
        double cpu0 = CpuSeconds(relay.pid());
        auto t0 = Clock::now();
        shared.measuring = true;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        shared.measuring = false;
        double wall = std::chrono::duration<double>(Clock::now() - t0).count();
        double cpu = (CpuSeconds(relay.pid()) - cpu0) / wall;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        shared.phase = Phase::Stop;
        std::vector<double> lat;
        uint64_t sent = 0, received = 0;
        for (auto& w : workers) {
            w->Join();
            lat.insert(lat.end(), w->latencies.begin(), w->latencies.end());
            sent += w->sent;
            received += w->received;
        }
        workers.clear();
        std::sort(lat.begin(), lat.end());
        auto pct = [&](double q) {
            return lat.empty() ? 0.0 : lat[std::min(lat.size() - 1, size_t(q * lat.size()))] * 1000;
        };
        state.SetIterationTime(wall);
        state.counters["rooms"] = rooms;
        state.counters["workers"] = count;
        state.counters["msgs_in_per_s"] = sent / wall;
        state.counters["msgs_out_per_s"] = received / wall;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["relay_cpu_s_per_s"] = cpu;
        state.counters["cpu_us_per_msg_out"] = received ? cpu * wall / received * 1e6 : 0;
    }
}

void StatePacketBytes(benchmark::State& state) {
    for (auto _ : state) {
        net::test::RelayProcess relay({"r0"});
        auto side = MakeSide(relay.AddressOf("r0"), 2);
        std::vector<SimClient> c(2);
        int states = 0;
        auto handle = [&](size_t i, ClientSide::Event ev, uint8_t channel, const uint8_t* data, size_t size,
                          uint32_t) {
            if (ev == ClientSide::Event::Connected) {
                net::c2s::Hello hello;
                hello.appId = "rivetfall-test";
                hello.region = "r0";
                side->Send(i, 0, net::Encode(hello));
            }
            if (ev != ClientSide::Event::Received) return;
            auto m = net::DecodeServerMessage(channel, data, size);
            if (std::holds_alternative<net::s2c::Welcome>(m)) c[i].welcomed = true;
            if (auto* j = std::get_if<net::s2c::JoinedRoom>(&m))
                c[i].inRoom = true, c[i].actor = j->localActor;
            if (std::holds_alternative<net::s2c::StateUpdate>(m)) ++states;
        };
        auto pump = [&](const std::function<bool()>& done) {
            auto until = Clock::now() + std::chrono::seconds(5);
            while (!done() && Clock::now() < until) side->Service(handle), side->Flush();
            return done();
        };
        side->Connect(0);
        side->Connect(1);
        pump([&] { return c[0].welcomed && c[1].welcomed; });
        side->Send(0, 0, net::Encode(net::c2s::CreateRoom{"bytes", {}}));
        pump([&] { return c[0].inRoom; });
        side->Send(1, 0, net::Encode(net::c2s::JoinRoom{"bytes"}));
        pump([&] { return c[1].inRoom; });
        pump([] { return false; });  // acknowledgements settle
        double smallest = 0;
        for (int k = 0; k < 20; ++k) {
            uint64_t d0 = side->DatagramsIn(), b0 = side->BytesIn();
            net::Bytes tank = net::StateWriter().Put(int16_t(90)).Put(net::Vec3{1, 0, 2}).Take();
            side->Send(0, 1, net::Encode(net::c2s::State{c[0].actor * 1000 + 1, uint16_t(k), tank}));
            side->Flush();
            int before = states;
            pump([&] { return states > before; });
            if (side->DatagramsIn() - d0 == 1) {
                double b = double(side->BytesIn() - b0);
                smallest = smallest == 0 ? b : std::min(smallest, b);
            }
        }
        state.counters["state_udp_payload_bytes"] = smallest;
        state.counters["values_bytes"] = 14;
    }
}

}  // namespace

// Arguments: rooms of 6; the relay's send window per recipient (ms).
// The relay is pinned to one core, so each line is one relay core.
BENCHMARK(RelayLoad)
    ->ArgNames({"rooms", "window_ms"})
    ->ArgsProduct({{200, 300, 400, 500}, {0}})
    ->ArgsProduct({{400, 600, 800, 1000}, {8, 16}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same rooms (100 of 6, one core) while one attack runs beside them from other addresses:
// 1 reconnecting flooder, 2 half-open requests at 400/s, 3 silent connections, 4 a member writing
// past the room's bounds; 5 no attacker, every client at the worst legal use (memory per
// connection).
BENCHMARK(RelayUnderAttack)
    ->ArgNames({"rooms", "window_ms", "attack"})
    ->ArgsProduct({{100}, {0}, {0, 1, 2, 3, 4, 5}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(RelayLoadWorkers)
    ->ArgNames({"rooms", "workers", "window_ms"})
    ->ArgsProduct({{200, 300}, {1}, {0}})
    ->ArgsProduct({{800, 1050, 1200}, {4}, {0}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// 1800 clients on one process against 3600 on two. Manual time makes the library report the
// measured window passed to SetIterationTime and not the time for starting and joining.
BENCHMARK(RelayLoadShared)
    ->ArgNames({"rooms", "processes"})
    ->Args({300, 1})
    ->Args({600, 2})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

BENCHMARK(StatePacketBytes)->Iterations(1);
