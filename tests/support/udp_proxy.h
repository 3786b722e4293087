#pragma once
// A bad network between clients and a UDP server, on 127.0.0.1: every datagram may be dropped,
// delayed (a base delay plus uniform jitter, so datagrams overtake each other) or duplicated,
// and single clients can be cut off altogether. Each client gets its own upstream socket, so the
// server sees one address per client. Runs on its own thread.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <queue>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

struct PathFaults {
    double loss = 0;       // chance a datagram is dropped, each way
    double delayMs = 0;    // base one-way delay
    double jitterMs = 0;   // plus or minus this, uniformly
    double duplicate = 0;  // chance a datagram is sent twice
};

class UdpProxy {
  public:
    // Forwards to `server` ("127.0.0.1:port"); clients connect to address().
    UdpProxy(const std::string& server, PathFaults faults, uint32_t seed = 1)
        : faults_(faults), random_(seed) {
        auto colon = server.rfind(':');
        server_.sin_family = AF_INET;
        server_.sin_port = htons(static_cast<uint16_t>(std::stoi(server.substr(colon + 1))));
        inet_pton(AF_INET, server.substr(0, colon).c_str(), &server_.sin_addr);
        front_ = Bind();
        thread_ = std::thread([this] { Run(); });
    }
    ~UdpProxy() {
        stop_ = true;
        thread_.join();
        for (auto& [key, c] : clients_) close(c.upstream);
        close(front_);
    }
    UdpProxy(const UdpProxy&) = delete;
    UdpProxy& operator=(const UdpProxy&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(Port(front_)); }
    // Cuts client `index` (in the order their first datagram came) off both ways, or joins it again.
    void Partition(size_t index, bool cut) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cut)
            cut_.insert(cut_.end(), index);
        else
            std::erase(cut_, index);
    }
    void SetFaults(PathFaults f) {
        std::lock_guard<std::mutex> lock(mutex_);
        faults_ = f;
    }
    uint64_t forwarded() const { return forwarded_; }
    uint64_t dropped() const { return dropped_; }

  private:
    using Clock = std::chrono::steady_clock;
    struct Client {
        sockaddr_in address{};
        int upstream = -1;
        size_t index = 0;
    };
    struct Pending {
        Clock::time_point due;
        int socket;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        bool operator>(const Pending& o) const { return due > o.due; }
    };

    static int Bind() {
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("udp proxy: cannot bind");
        int size = 4 << 20;
        setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        return s;
    }
    static uint16_t Port(int s) {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
        return ntohs(a.sin_port);
    }
    static uint64_t Key(const sockaddr_in& a) { return (uint64_t(a.sin_addr.s_addr) << 16) | a.sin_port; }

    // Drops, delays or duplicates one datagram on its way.
    void Schedule(size_t client, int socket, const sockaddr_in& to, std::vector<uint8_t> bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::uniform_real_distribution<double> u(0, 1);
        if (std::find(cut_.begin(), cut_.end(), client) != cut_.end() || u(random_) < faults_.loss) {
            ++dropped_;
            return;
        }
        int copies = u(random_) < faults_.duplicate ? 2 : 1;
        for (int i = 0; i < copies; ++i) {
            double ms = faults_.delayMs + (u(random_) * 2 - 1) * faults_.jitterMs;
            auto due =
                Clock::now() + std::chrono::microseconds(static_cast<int64_t>(std::max(0.0, ms) * 1000));
            queue_.push(Pending{due, socket, to, bytes});
        }
    }

    void Run() {
        std::vector<uint8_t> buf(65536);
        while (!stop_) {
            std::vector<pollfd> fds{{front_, POLLIN, 0}};
            std::vector<Client*> owners{nullptr};
            for (auto& [key, c] : clients_) {
                fds.push_back({c.upstream, POLLIN, 0});
                owners.push_back(&c);
            }
            int timeout = 1;
            poll(fds.data(), fds.size(), timeout);
            for (size_t i = 0; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                for (;;) {
                    sockaddr_in from{};
                    socklen_t n = sizeof from;
                    ssize_t got = recvfrom(fds[i].fd, buf.data(), buf.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &n);
                    if (got < 0) break;
                    std::vector<uint8_t> bytes(buf.begin(), buf.begin() + got);
                    if (i == 0) {  // from a client, towards the server
                        auto [it, fresh] = clients_.try_emplace(Key(from));
                        if (fresh) {
                            it->second.address = from;
                            it->second.upstream = Bind();
                            it->second.index = clients_.size() - 1;
                        }
                        Schedule(it->second.index, it->second.upstream, server_, std::move(bytes));
                    } else {  // from the server, back to its client
                        Schedule(owners[i]->index, front_, owners[i]->address, std::move(bytes));
                    }
                }
            }
            std::lock_guard<std::mutex> lock(mutex_);
            while (!queue_.empty() && queue_.top().due <= Clock::now()) {
                const Pending& p = queue_.top();
                sendto(p.socket, p.bytes.data(), p.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&p.to),
                       sizeof p.to);
                ++forwarded_;
                queue_.pop();
            }
        }
    }

    PathFaults faults_;
    std::mt19937 random_;
    sockaddr_in server_{};
    int front_ = -1;
    std::map<uint64_t, Client> clients_;  // touched by the proxy's thread only
    std::vector<size_t> cut_;
    std::priority_queue<Pending, std::vector<Pending>, std::greater<Pending>> queue_;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> forwarded_{0}, dropped_{0};
    std::thread thread_;
};

}  // namespace nettest
