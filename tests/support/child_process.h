// A program started by a process test (the shipped client, mostly): its output in a file, its
// end awaited with a time limit, and the JSON-lines files it writes read back.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace proctest {

using nlohmann::json;

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The JSON lines of a file (events, analytics); a torn last line is skipped.
inline std::vector<json> JsonLines(const std::string& path) {
    std::vector<json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        json j = json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back(j);
    }
    return out;
}

// The events of one name, in order.
inline std::vector<json> Named(const std::vector<json>& events, const std::string& name) {
    std::vector<json> out;
    for (auto& e : events)
        if (e.value("event", "") == name) out.push_back(e);
    return out;
}

// `args[0]` run with `args`, stdout and stderr into `output`, `env` set in its environment;
// killed when this object goes.
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& args, const std::string& output,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
        pid_ = fork();
        if (pid_ == 0) {
            if (FILE* f = std::fopen(output.c_str(), "w")) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Its exit status once it ends; -1 when it ended by a signal or did not end within
    // `seconds` (it is killed then).
    int Wait(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        return -1;
    }

  private:
    pid_t pid_ = -1;
};

// Runs the program to its end (killed after `seconds`); its exit status, -1 if killed.
inline int RunToEnd(const std::vector<std::string>& args, const std::string& output, double seconds,
                    const std::vector<std::pair<std::string, std::string>>& env = {}) {
    return ChildProcess(args, output, env).Wait(seconds);
}

}  // namespace proctest
