// The shipped client as a process for end-to-end tests: `rivetfall --headless --realtime` with a
// UI script, its own data folder and an events file that the test reads while it runs.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/relay_process.h"
#include "support/child_process.h"

namespace menustest {

using nlohmann::json;

using proctest::Slurp;

// The relay addresses of the three regions, as client settings.
inline std::vector<std::string> RegionSettings(const std::string& eu, const std::string& asia,
                                               const std::string& us) {
    return {"--set", "net.regions.eu=" + eu, "--set", "net.regions.asia=" + asia,
            "--set", "net.regions.us=" + us, "--set", "net.app_id=rivetfall-test"};
}

class ClientProcess {
  public:
    // Starts the client; `dataDir` keeps its preferences between runs, `script` is the path of a
    // script file, `extra` further arguments. `window`: a desktop window instead of headless,
    // drawn off-screen.
    ClientProcess(const std::string& dataDir, const std::string& script, std::vector<std::string> extra,
                  bool window = false)
        : events_(dataDir + "/events.jsonl"), output_(dataDir + "/output.txt") {
        std::remove(events_.c_str());
        std::vector<std::string> args = {net::test::RelayProcess::BinDir() + "/rivetfall"};
        if (!window) args.insert(args.end(), {"--headless", "--realtime"});
        args.insert(args.end(), {"--data-dir", dataDir, "--events", events_, "--script", script});
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            if (window) {
                setenv("SDL_VIDEODRIVER", "offscreen", 1);
                // The GL driver, unloaded at exit, leaves allocations the leak checker cannot name.
                std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
                setenv("ASAN_OPTIONS", (asan.empty() ? "" : asan + ":").append("detect_leaks=0").c_str(), 1);
            }
            if (FILE* f = std::fopen(output_.c_str(), "w")) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ClientProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ClientProcess(const ClientProcess&) = delete;

    // Waits for the client to end (killed after `seconds`); its exit status, -1 if killed.
    int Wait(double seconds = 120) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return status_;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return -1;
    }
    // Asks the client to end as a closed window would (SIGTERM) and waits for it.
    int Stop(double seconds = 30) {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return Wait(seconds);
    }

    std::vector<json> Events() const { return EventsOf(events_, true); }
    // The events a finished run left in its data folder (or in the file `path` itself).
    static std::vector<json> EventsOf(const std::string& path, bool isFile = false) {
        return proctest::JsonLines(isFile ? path : path + "/events.jsonl");
    }
    std::vector<json> All(const std::string& name) const { return proctest::Named(Events(), name); }
    // Waits (up to `seconds`, or until the client ended) until `done` holds for the events so far.
    bool Until(const std::function<bool(const std::vector<json>&)>& done, double seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done(Events())) return true;
            int status = 0;
            if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return done(Events());
            }
            if (pid_ <= 0) return done(Events());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // What the run printed and recorded, for failure messages.
    std::string Report() const { return Slurp(output_) + "\n--- events ---\n" + Slurp(events_); }

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string events_, output_;
};

inline int Count(const std::vector<json>& events, const std::string& name) {
    int n = 0;
    for (auto& e : events) n += e.value("event", "") == name;
    return n;
}

}  // namespace menustest
