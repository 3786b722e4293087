// Starts the real rivetfall-relay on ports it picks itself and reads them from its log.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace net::test {

class RelayProcess {
  public:
    // `regions`: codes, each served on its own free port of 127.0.0.1.
    // `cpu` >= 0 pins the relay to that core; `cpus` to those cores.
    explicit RelayProcess(const std::vector<std::string>& regions, std::vector<std::string> extra = {},
                          int cpu = -1)
        : RelayProcess(regions, std::move(extra), cpu >= 0 ? std::vector<int>{cpu} : std::vector<int>{}) {}
    RelayProcess(const std::vector<std::string>& regions, std::vector<std::string> extra,
                 std::vector<int> cpus) {
        std::string exe = BinDir() + "/rivetfall-relay";
        std::vector<std::string> args = {exe, "--app-id", "rivetfall-test"};
        for (auto& r : regions) args.insert(args.end(), {"--region", r + "=127.0.0.1:0"});
        args.insert(args.end(), extra.begin(), extra.end());
        // The log goes to a file, so a chatty relay never blocks on a full pipe.
        char path[] = "/tmp/rivetfall-relay-test-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0) throw std::runtime_error("mkstemp");
        logPath_ = path;
        pid_ = fork();
        if (pid_ == 0) {
            if (!cpus.empty()) {
                cpu_set_t set;
                CPU_ZERO(&set);
                for (int cpu : cpus) CPU_SET(cpu, &set);
                sched_setaffinity(0, sizeof set, &set);
            }
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(fd);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string lines;
        while (ports_.size() < regions.size() && std::chrono::steady_clock::now() < until) {
            usleep(10000);
            int status = 0;
            bool exited = waitpid(pid_, &status, WNOHANG) == pid_;
            std::ifstream log(logPath_);
            std::string line;
            lines.clear();
            while (std::getline(log, line)) {
                lines += line + "\n";
                auto at = line.find("region ");
                auto on = line.find(" listening on ");
                if (at != std::string::npos && on != std::string::npos)
                    ports_[line.substr(at + 7, on - at - 7)] = line.substr(on + 14);
                if (line.rfind("admin listening on ", 0) == 0) admin_ = line.substr(19);
            }
            if (exited) {
                pid_ = -1;
                unlink(logPath_.c_str());
                throw std::runtime_error("relay exited: " + lines);
            }
        }
        if (ports_.size() < regions.size()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            unlink(logPath_.c_str());
            throw std::runtime_error("relay did not start: " + exe + "\n" + lines);
        }
    }
    ~RelayProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        unlink(logPath_.c_str());
    }
    // RF_BIN_DIR, or the folder of this test program (programs share build/<preset>/bin).
    static std::string BinDir() {
        if (const char* bin = std::getenv("RF_BIN_DIR")) return bin;
        char self[4096];
        ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        std::string path(self, n > 0 ? n : 0);
        return path.substr(0, path.rfind('/'));
    }
    pid_t pid() const { return pid_; }
    bool Alive() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    const std::string& AddressOf(const std::string& region) { return ports_.at(region); }
    // HOST:PORT of /healthz and /metrics, when started with --admin.
    const std::string& AdminAddress() const { return admin_; }
    // Everything the relay has written so far.
    std::string Log() const {
        std::ifstream log(logPath_);
        return std::string((std::istreambuf_iterator<char>(log)), {});
    }
    // Ends the process at once, as a crash would.
    void Kill() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    // Sends SIGTERM and waits; returns the exit status, or -1 when it did not exit in time.
    int Terminate() {
        kill(pid_, SIGTERM);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            usleep(10000);
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
    std::string logPath_;
    std::string admin_;
    std::map<std::string, std::string> ports_;
};

}  // namespace net::test
