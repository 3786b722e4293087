// Load generator: many simulated clients over real UDP against one rivetfall-relay process (one
// region, one host, so one core), in rooms of 6; each client streams state at 20 Hz and sends two
// remote calls a second to all. Reports the relay's added latency, throughput, CPU and memory,
// also while an attacker from other addresses floods, holds half-open or silent connections, or
// fills a room's tables and cache; and the relay's memory per connection under the worst legal use.
#include <benchmark/benchmark.h>
#include <enet/enet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

#include "net/enet_transport.h"
#include "net/protocol.h"
#include "net/relay_process.h"  // tests/net

namespace {

using Clock = std::chrono::steady_clock;
double Now() {
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

constexpr int kRoomSize = 6;
constexpr double kStateHz = 20, kRpcHz = 2;
constexpr int kWorkers = 8;

enum class Phase { Create, Join, Play, Stop };
// What runs beside the rooms during the measurement. WorstLegal: every client fills its player
// table to its bound and its share of the room's cache (the master the whole room's), for the
// relay's memory per connection.
enum class Attack { None, Flood, HalfOpen, Silent, FillRoom, WorstLegal };

struct SimClient {
    ENetPeer* peer = nullptr;
    int room = 0, seat = 0;
    bool welcomed = false, asked = false, inRoom = false, filled = false;
    int32_t actor = 0;
    double nextState = 0, nextRpc = 0;
};

struct Shared {
    std::atomic<Phase> phase{Phase::Create};
    Attack attack = Attack::None;
    std::atomic<bool> measuring{false};
    std::atomic<int> inRoom{0};
    std::atomic<int> failed{0};
    std::atomic<int> dropped{0};
    std::atomic<uint32_t> lastCause{0};
};

class Worker {
  public:
    Worker(const std::string& address, const std::string& region, std::vector<SimClient> clients,
           Shared& shared)
        : region_(region), clients_(std::move(clients)), shared_(shared) {
        std::string host;
        uint16_t port;
        net::ParseAddress(address, host, port);
        ENetAddress addr{};
        enet_address_set_host(&addr, host.c_str());
        addr.port = port;
        host_ = enet_host_create(nullptr, clients_.size(), net::kChannelCount, 0, 0);
        host_->maximumPacketSize = net::kMaxServerMessage;
        address_ = addr;
        thread_ = std::thread([this] { Run(); });
    }
    ~Worker() {
        Join();
        enet_host_destroy(host_);
    }
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    std::vector<double> latencies;
    uint64_t sent = 0, received = 0;

  private:
    void Send(SimClient& c, const net::ClientMessage& m) {
        net::Bytes b = net::Encode(m);
        bool state = std::holds_alternative<net::c2s::State>(m);
        ENetPacket* p = enet_packet_create(b.data(), b.size(), state ? 0 : ENET_PACKET_FLAG_RELIABLE);
        enet_peer_send(c.peer, state ? net::kStreamChannel : net::kReliableChannel, p);
        if (shared_.measuring) ++sent;
    }
    void Sample(double sentAt) {
        if (!shared_.measuring) return;
        ++received;
        latencies.push_back(Now() - sentAt);
    }
    void OnMessage(SimClient& c, net::ServerMessage& m) {
        if (std::holds_alternative<net::s2c::Welcome>(m)) c.welcomed = true;
        if (auto* j = std::get_if<net::s2c::JoinedRoom>(&m)) {
            c.inRoom = true;
            c.actor = j->localActor;
            ++shared_.inRoom;
        }
        if (std::holds_alternative<net::s2c::OperationFailed>(m)) ++shared_.failed;
        if (auto* s = std::get_if<net::s2c::StateUpdate>(&m))
            if (s->values.size() == 3)
                if (auto* t = s->values[2].Get<double>()) Sample(*t);
        if (auto* r = std::get_if<net::s2c::RpcCall>(&m))
            if (!r->args.empty())
                if (auto* t = r->args[0].Get<double>()) Sample(*t);
    }
    void Drive(SimClient& c, Phase phase, double now, std::mt19937& rng) {
        if (!c.welcomed) return;
        std::string name = "load-" + std::to_string(c.room);
        if (!c.asked && c.seat == 0) {
            net::RoomOptions o;
            o.maxPlayers = kRoomSize;
            Send(c, net::c2s::CreateRoom{name, o});
            c.asked = true;
        } else if (!c.asked && phase >= Phase::Join) {
            Send(c, net::c2s::JoinRoom{name});
            c.asked = true;
        }
        if (phase != Phase::Play || !c.inRoom) return;
        if (shared_.attack == Attack::WorstLegal && !c.filled) {
            c.filled = true;
            int32_t own = c.actor * net::kViewsPerActor + 1;
            Send(c, net::c2s::SetPlayerProps{c.actor, {{"fill", net::Value(std::vector<uint8_t>(1000, 1))}}});
            for (int i = 0; i < (c.seat == 0 ? 128 : 16); ++i)
                Send(c, net::c2s::Rpc{own,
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
            Send(c, net::c2s::State{
                        view, {net::Value(net::Vec3{1, 0, 2}), net::Value(int16_t(90)), net::Value(Now())}});
        }
        if (now >= c.nextRpc) {
            c.nextRpc += 1 / kRpcHz;
            Send(c, net::c2s::Rpc{view, "CmdShoot", net::RpcTarget::All, 0, {net::Value(Now())}});
        }
    }
    // Connections open a few at a time: a storm of handshakes would only measure UDP buffer overflow.
    void ConnectSome(double now) {
        if (connected_ == clients_.size() || now < nextConnect_) return;
        nextConnect_ = now + 0.005;
        for (int n = 0; n < 2 && connected_ < clients_.size(); ++n, ++connected_) {
            clients_[connected_].peer = enet_host_connect(host_, &address_, net::kChannelCount, 0);
            clients_[connected_].peer->data = reinterpret_cast<void*>(connected_);
        }
    }
    void Run() {
        std::mt19937 rng(std::random_device{}());
        while (shared_.phase != Phase::Stop) {
            ConnectSome(Now());
            ENetEvent ev;
            int r = enet_host_service(host_, &ev, 1);
            while (r > 0) {
                if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                    net::c2s::Hello hello;
                    hello.appId = "rivetfall-test";
                    hello.region = region_;
                    Send(clients_[reinterpret_cast<size_t>(ev.peer->data)], hello);
                } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                    ++shared_.dropped;
                    shared_.lastCause = ev.data;
                } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                    try {
                        auto m = net::DecodeServerMessage(ev.packet->data, ev.packet->dataLength);
                        OnMessage(clients_[reinterpret_cast<size_t>(ev.peer->data)], m);
                    } catch (const net::DecodeError&) {
                    }
                    enet_packet_destroy(ev.packet);
                }
                r = enet_host_check_events(host_, &ev);
            }
            double now = Now();
            Phase phase = shared_.phase;
            for (size_t i = 0; i < connected_; ++i) Drive(clients_[i], phase, now, rng);
            enet_host_flush(host_);
        }
        for (size_t i = 0; i < connected_; ++i) enet_peer_disconnect_now(clients_[i].peer, 15);
    }

    ENetHost* host_;
    std::string region_;
    ENetAddress address_{};
    size_t connected_ = 0;
    double nextConnect_ = 0;
    std::vector<SimClient> clients_;
    Shared& shared_;
    std::thread thread_;
};

ENetHost* HostAt(const std::string& ip, size_t peers) {
    ENetAddress a{};
    enet_address_set_host(&a, ip.c_str());
    a.port = 0;
    ENetHost* h = enet_host_create(&a, peers, net::kChannelCount, 0, 0);
    if (h) h->maximumPacketSize = net::kMaxServerMessage;
    return h;
}

void SendTo(ENetPeer* peer, const net::ClientMessage& m) {
    net::Bytes b = net::Encode(m);
    enet_peer_send(peer, net::kReliableChannel,
                   enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
}

// A hostile peer, from addresses of its own (127.0.0.2 and up, so the per-address limits apply):
// a reconnecting flooder, half-open requests at 400/s, 2,000 silent connections from 100
// addresses, or a member that keeps writing past the room's bounds and quotas.
class Attacker {
  public:
    Attacker(const std::string& address, const std::string& region, Attack kind, Shared& shared)
        : region_(region), kind_(kind), shared_(shared) {
        std::string host;
        uint16_t port;
        net::ParseAddress(address, host, port);
        enet_address_set_host(&target_, host.c_str());
        target_.port = port;
        thread_ = std::thread([this] { Run(); });
    }
    ~Attacker() {
        thread_.join();
        for (ENetHost* h : hosts_) enet_host_destroy(h);
    }
    uint64_t kicks = 0, requests = 0;

  private:
    // A member of the room "attack": hello, create or join, then `act` as long as it is in.
    struct Member {
        ENetHost* host = nullptr;
        ENetPeer* peer = nullptr;
        bool in = false;
        int32_t actor = 0;
    };
    void Serve(Member& m, bool creator, const std::function<void(Member&)>& act) {
        if (!m.peer) m.peer = enet_host_connect(m.host, &target_, net::kChannelCount, 0);
        ENetEvent ev;
        while (m.peer && enet_host_service(m.host, &ev, 0) > 0) {
            if (ev.type == ENET_EVENT_TYPE_CONNECT) {
                net::c2s::Hello hello;
                hello.appId = "rivetfall-test";
                hello.region = region_;
                SendTo(m.peer, hello);
                net::RoomOptions o;
                o.maxPlayers = 2;
                if (creator)
                    SendTo(m.peer, net::c2s::CreateRoom{"attack", o});
                else
                    SendTo(m.peer, net::c2s::JoinRoom{"attack"});
            } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                ++kicks;
                m = Member{m.host};
            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                try {
                    auto msg = net::DecodeServerMessage(ev.packet->data, ev.packet->dataLength);
                    if (auto* j = std::get_if<net::s2c::JoinedRoom>(&msg))
                        m.in = true, m.actor = j->localActor;
                } catch (const net::DecodeError&) {
                }
                enet_packet_destroy(ev.packet);
            }
        }
        if (m.in) act(m);
        enet_host_flush(m.host);
    }
    void Run() {
        while (shared_.phase != Phase::Play) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Member bad{HostAt("127.0.0.2", 1)}, listener{HostAt("127.0.0.9", 1)};
        hosts_ = {bad.host, listener.host};
        std::deque<ENetHost*> halfOpen;
        std::vector<ENetHost*> silent;
        if (kind_ == Attack::Silent)
            for (int i = 0; i < 100; ++i) {
                silent.push_back(HostAt("127.0.1." + std::to_string(i + 1), 20));
                for (int n = 0; n < 20; ++n)
                    enet_host_connect(silent.back(), &target_, net::kChannelCount, 0);
            }
        double start = Now();
        while (shared_.phase == Phase::Play) {
            switch (kind_) {
                case Attack::Flood:
                    Serve(bad, true, [&](Member& m) {
                        for (int i = 0; i < 50; ++i)
                            SendTo(m.peer, net::c2s::Rpc{m.actor * net::kViewsPerActor + 1,
                                                         "Flood",
                                                         net::RpcTarget::Others,
                                                         0,
                                                         {}});
                    });
                    Serve(listener, false, [](Member&) {});
                    break;
                case Attack::FillRoom:
                    Serve(bad, true, [&](Member& m) {
                        std::vector<uint8_t> blob(1900, 3);
                        for (int i = 0; i < 10; ++i) {
                            SendTo(m.peer, net::c2s::SetPlayerProps{
                                               m.actor, {{"k" + std::to_string(i), net::Value(blob)}}});
                            SendTo(m.peer, net::c2s::Rpc{m.actor * net::kViewsPerActor + 1,
                                                         "Fill",
                                                         net::RpcTarget::OthersBuffered,
                                                         0,
                                                         {net::Value(blob)}});
                        }
                    });
                    Serve(listener, false, [](Member&) {});
                    break;
                case Attack::HalfOpen:
                    while (requests < (Now() - start) * 400) {
                        ENetHost* h = HostAt("127.0.0.3", 1);
                        enet_host_connect(h, &target_, net::kChannelCount, 0);
                        enet_host_flush(h);
                        halfOpen.push_back(h);
                        ++requests;
                        if (halfOpen.size() > 2000) {
                            enet_host_destroy(halfOpen.front());
                            halfOpen.pop_front();
                        }
                    }
                    break;
                case Attack::Silent:
                    for (ENetHost* h : silent) {
                        ENetEvent ev;
                        while (enet_host_service(h, &ev, 0) > 0)
                            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
                                ++kicks;
                                enet_host_connect(h, &target_, net::kChannelCount, 0);
                            } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
                                enet_packet_destroy(ev.packet);
                            }
                    }
                    break;
                default:
                    return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (ENetHost* h : halfOpen) enet_host_destroy(h);
        for (ENetHost* h : silent) enet_host_destroy(h);
    }
    std::string region_;
    Attack kind_;
    Shared& shared_;
    ENetAddress target_{};
    std::vector<ENetHost*> hosts_;
    std::thread thread_;
};

double RssMiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

double CpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(f)), {});
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / sysconf(_SC_CLK_TCK);
}

double PeakMiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

bool WaitFor(const std::function<bool()>& done, double seconds) {
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until)
        if (done())
            return true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

void RunLoad(benchmark::State& state, Attack attack) {
    const int rooms = static_cast<int>(state.range(0));
    const int pumpUs = static_cast<int>(state.range(1));
    const int hosts = static_cast<int>(state.range(2));
    const int clients = rooms * kRoomSize;
    net::EnsureEnetInitialized();
    for (auto _ : state) {
        // One region per host, each on its own thread; a host is sized to its load, since ENet
        // visits every peer slot on each pass.
        std::vector<std::string> regions;
        for (int h = 0; h < hosts; ++h) regions.push_back("r" + std::to_string(h));
        const int perHost = (clients + hosts - 1) / hosts;
        net::test::RelayProcess relay(
            regions, {"--max-peers", std::to_string(std::min(4095, perHost + 64)), "--max-rooms", "100000",
                      "--pump-ms", std::to_string(pumpUs / 1000.0), "--exempt-address", "127.0.0.1"});
        Shared shared;
        shared.attack = attack;
        double idleMiB = RssMiB(relay.pid());
        std::unique_ptr<Attacker> attacker;
        if (attack != Attack::None && attack != Attack::WorstLegal)
            attacker = std::make_unique<Attacker>(relay.AddressOf(regions[0]), regions[0], attack, shared);
        std::vector<std::unique_ptr<Worker>> workers;
        const int workersPerHost = std::max(1, kWorkers / hosts);
        std::vector<std::vector<SimClient>> split(hosts * workersPerHost);
        for (int i = 0; i < clients; ++i) {
            SimClient c;
            c.room = i / kRoomSize;
            c.seat = i % kRoomSize;
            int host = c.room % hosts;
            split[host * workersPerHost + (c.room / hosts) % workersPerHost].push_back(c);
        }
        for (size_t w = 0; w < split.size(); ++w) {
            const std::string& region = regions[w / workersPerHost];
            if (!split[w].empty())
                workers.push_back(
                    std::make_unique<Worker>(relay.AddressOf(region), region, split[w], shared));
        }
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
        double cpu = (CpuSeconds(relay.pid()) - cpu0) / wall;
        double peak = PeakMiB(relay.pid());
        double rss = RssMiB(relay.pid());
        shared.phase = Phase::Stop;
        attacker.reset();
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
        state.counters["pump_ms"] = pumpUs / 1000.0;
        state.counters["hosts"] = hosts;
        state.counters["clients"] = clients;
        state.counters["msgs_in_per_s"] = sent / wall;
        state.counters["msgs_out_per_s"] = received / wall;
        state.counters["p50_ms"] = pct(0.50);
        state.counters["p99_ms"] = pct(0.99);
        state.counters["relay_cpu_s_per_s"] = cpu;
        state.counters["relay_peak_MiB"] = peak;
        state.counters["op_failures"] = shared.failed.load();
        state.counters["attack"] = static_cast<int>(attack);
        state.counters["dropped"] = shared.dropped.load();
        state.counters["KiB_per_client"] = (rss - idleMiB) * 1024 / clients;
    }
}

void RelayLoad(benchmark::State& state) {
    RunLoad(state, Attack::None);
}
void RelayUnderAttack(benchmark::State& state) {
    RunLoad(state, static_cast<Attack>(state.range(3)));
}

}  // namespace

// Arguments: rooms of 6; the relay's shortest time between two passes over a host (microseconds);
// hosts (one region and one thread each). One host is one relay core.
BENCHMARK(RelayLoad)
    ->ArgNames({"rooms", "pump_us", "hosts"})
    ->Args({50, 0, 1})
    ->Args({100, 0, 1})
    ->Args({150, 0, 1})
    ->Args({200, 0, 1})
    ->Args({250, 0, 1})
    ->Args({200, 1000, 1})
    ->Args({1000, 0, 8})
    ->Args({1000, 1000, 8})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

// The same rooms (100 of 6) while one attack runs beside them from other addresses: 1 reconnecting
// flooder, 2 half-open requests at 400/s, 3 silent connections, 4 a member writing past the
// room's bounds; 5 no attacker, every client at the worst legal use (memory per connection).
BENCHMARK(RelayUnderAttack)
    ->ArgNames({"rooms", "pump_us", "hosts", "attack"})
    ->Args({100, 0, 1, 0})
    ->Args({100, 0, 1, 1})
    ->Args({100, 0, 1, 2})
    ->Args({100, 0, 1, 3})
    ->Args({100, 0, 1, 4})
    ->Args({100, 0, 1, 5})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
