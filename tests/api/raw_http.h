// Plain sockets for the attack tests: connections from a chosen local address (127.0.0.2 and up,
// so the server's per-address limits tell attackers from the victim), raw bytes out, and what
// the server answered until it closed.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace rftest {

// Raises the descriptor limit to the hard limit; returns the soft limit now in force.
inline std::size_t RaiseDescriptorLimit() {
    rlimit l{};
    getrlimit(RLIMIT_NOFILE, &l);
    l.rlim_cur = l.rlim_max;
    setrlimit(RLIMIT_NOFILE, &l);
    getrlimit(RLIMIT_NOFILE, &l);
    return static_cast<std::size_t>(l.rlim_cur);
}

// "127.0.0.N" for attacker number i (N from 2 up to 254).
inline std::string AttackerAddress(std::size_t i) {
    return "127.0.0." + std::to_string(2 + i % 253);
}

// A blocking TCP connection from `local` to 127.0.0.1:port; -1 on failure.
inline int ConnectFrom(const std::string& local, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, local.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Everything the server sends until it closes the connection or `timeout` passes.
inline std::string ReadUntilClosed(int fd, std::chrono::milliseconds timeout, bool* closed = nullptr) {
    std::string out;
    const auto end = std::chrono::steady_clock::now() + timeout;
    if (closed) *closed = false;
    while (std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (poll(&p, 1, static_cast<int>(std::max<long>(1, left.count()))) <= 0) continue;
        char buf[8192];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// True when the server has closed the connection (without waiting).
inline bool PeerClosed(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char c;
    const ssize_t n = recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

inline std::size_t CountOf(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct RawReply {
    int status = 0;
    std::string body;
};

// One POST with "Connection: close" from `local`; the status and body of the answer.
inline RawReply RawPost(const std::string& local, int port, const std::string& path, const std::string& body,
                        const std::string& extraHeaders = "") {
    const int fd = ConnectFrom(local, port);
    if (fd < 0) return {};
    const std::string request = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
                                "Content-Type: application/json; charset=utf-8\r\n" + extraHeaders +
                                "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    SendAll(fd, request);
    const std::string answer = ReadUntilClosed(fd, std::chrono::seconds(60));
    close(fd);
    RawReply r;
    if (answer.rfind("HTTP/1.1 ", 0) == 0) r.status = std::atoi(answer.c_str() + 9);
    const auto split = answer.find("\r\n\r\n");
    if (split != std::string::npos) r.body = answer.substr(split + 4);
    return r;
}

}  // namespace rftest
