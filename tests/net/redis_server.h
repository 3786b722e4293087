// A private redis-server on a free port of 127.0.0.1, without persistence; the relay listing's
// tests and load bench start one when the program is installed.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace net::test {

// Binding with sin_port left at 0 makes the kernel pick a free port, which getsockname then reads
// back. The socket is closed so that the server can bind that port itself.
inline int FreeTcpPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    close(fd);
    return ntohs(a.sin_port);
}

// A completed TCP connection is the sign of readiness; no data is sent.
inline bool Reachable(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

class RedisServer {
  public:
    RedisServer() {
        for (const char* path : {"/usr/bin/redis-server", "/usr/local/bin/redis-server"})
            if (access(path, X_OK) == 0) exe_ = path;
        if (exe_.empty()) return;
        port_ = FreeTcpPort();
        pid_ = fork();
        if (pid_ == 0) {
            int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            std::string port = std::to_string(port_);
            // A preload meant for our programs (libfaketime in scripts/any-day.sh) is kept from
            // the store: redis-server does not start with it.
            unsetenv("LD_PRELOAD");
            execl(exe_.c_str(), exe_.c_str(), "--port", port.c_str(), "--bind", "127.0.0.1", "--save", "",
                  "--appendonly", "no", static_cast<char*>(nullptr));
            _exit(127);
        }
        // Up to 30 s for the server to listen (a loaded machine starts programs slowly).
        for (int i = 0; i < 3000 && !Reachable(port_); ++i) usleep(10000);
    }
    ~RedisServer() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Installed() const { return !exe_.empty(); }
    std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }

  private:
    std::string exe_;
    int port_ = 0;
    pid_t pid_ = -1;
};

}  // namespace net::test
