// The shipped client as a process: `rivetfall --headless` with its own data folder, events file
// and UI script, started by a test against the real relay and game API server, and read back
// through its events file, its analytics file and what it printed.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sqlite3.h>
#include <nlohmann/json.hpp>

#include "net/relay_process.h"
#include "support/child_process.h"

namespace e2e {

using nlohmann::json;

using proctest::JsonLines;
using proctest::Slurp;

// The settings that point a client at the test's servers.
inline std::vector<std::string> RelaySettings(net::test::RelayProcess& relay,
                                              const std::vector<std::string>& regions) {
    std::vector<std::string> a = {"--set", "net.app_id=rivetfall-test"};
    for (const auto& r : regions) a.insert(a.end(), {"--set", "net.regions." + r + "=" + relay.AddressOf(r)});
    return a;
}

inline std::vector<std::string> ApiSettings(const std::string& url, const std::string& key) {
    return {"--set", "api.server_host_url=" + url, "--set", "api.key=" + key};
}

class ClientProcess {
  public:
    // Starts `rivetfall --headless --data-dir DIR --events DIR/NAME.events.jsonl --script DIR/NAME.txt`
    // with `script` as the script and `extra` after it.
    ClientProcess(const std::string& dir, const std::string& name, const std::string& script,
                  const std::vector<std::string>& extra)
        : dir_(dir), events_(dir + "/" + name + ".events.jsonl"), output_(dir + "/" + name + ".out") {
        const std::string scriptFile = dir + "/" + name + ".txt";
        std::ofstream(scriptFile) << script;
        std::vector<std::string> args = {net::test::RelayProcess::BinDir() + "/rivetfall",
                                         "--headless",
                                         "--data-dir",
                                         dir,
                                         "--events",
                                         events_,
                                         "--script",
                                         scriptFile};
        args.insert(args.end(), extra.begin(), extra.end());
        pid_ = fork();
        if (pid_ == 0) {
            if (FILE* f = std::fopen(output_.c_str(), "w")) {
                dup2(fileno(f), 1);
                dup2(fileno(f), 2);
            }
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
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

    // Waits for the run to end (at most `seconds`, then it is killed); its exit status, -1 if killed.
    int Wait(double seconds = 180) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Ended()) return status_;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }
    // Asks the client to quit as a player closing the game does; its exit status.
    int Quit() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        return Wait(30);
    }
    // Waits until `done()` holds (true) or the run ended or `seconds` passed.
    bool Until(const std::function<bool()>& done, double seconds = 120) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            if (Ended()) return done();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return done();
    }

    std::vector<json> Events() const { return JsonLines(events_); }
    // The events of this name, in the order they happened.
    std::vector<json> Events(const std::string& name) const {
        std::vector<json> out;
        for (auto& e : Events())
            if (e.value("event", "") == name) out.push_back(e);
        return out;
    }
    std::vector<json> Analytics() const { return JsonLines(dir_ + "/analytics.jsonl"); }
    // What the client printed and recorded, for a failure's message.
    std::string Report() const { return Slurp(output_) + "\n--- events:\n" + Slurp(events_); }

  private:
    bool Ended() {
        if (pid_ <= 0) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        pid_ = -1;
        return true;
    }

    std::string dir_, events_, output_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// The first index at or after `from` of an event with this name matching `match`, or -1.
inline int IndexOf(const std::vector<json>& events, const std::string& name, std::size_t from = 0,
                   const std::function<bool(const json&)>& match = {}) {
    for (std::size_t i = from; i < events.size(); ++i)
        if (events[i].value("event", "") == name && (!match || match(events[i]))) return static_cast<int>(i);
    return -1;
}

// Script parts shared by the flows. Time-outs are generous: the machine may be loaded.
namespace steps {

// A first start through the start-up screens as a guest, into the main menu.
inline std::string GuestStart() {
    return "wait-for loading.guest 60\n"
           "tap loading.guest\n"
           "wait-for loading.tap_to_start 60\n"
           "tap loading.tap_to_start\n"
           "wait-for menu.play 60\n"
           "wait-gone share.loading 60\n";
}

// A first start signing in by e-mail through the login pop-up, into the main menu.
inline std::string EmailSignIn(const std::string& email, const std::string& password) {
    return "wait-for loading.login 60\n"
           "tap loading.login\n"
           "wait-for login.email 30\n"
           "type login.email " +
           email +
           "\n"
           "type login.password " +
           password +
           "\n"
           "tap login.submit\n"
           "wait-for loading.tap_to_start 60\n"
           "tap loading.tap_to_start\n"
           "wait-for menu.play 60\n"
           "wait-gone share.loading 60\n";
}

// From the main menu through the game-mode panel (regions measured) into a free-for-all.
inline std::string MenuToMatch() {
    return "tap menu.play\n"
           "wait-for modes.play 30\n"
           "wait-gone share.loading 60\n"
           "tap modes.play\n"
           "wait-for hud.aim_stick 60\n";
}

// From the first spawn point (south-west corner) east along the edge, then north into the lava
// in the middle of the arena; play again from the death panel and wait for the new tank.
inline std::string LavaDeathAndPlayAgain() {
    return "hold D 1.6\n"
           "hold W 2.5\n"
           "wait-for death.play_again 30\n"
           "tap death.play_again\n"
           "wait-for hud.aim_stick 60\n"
           "wait 1\n";
}

// The pause menu (Esc), give up, back in the main menu.
inline std::string GiveUpToMenu() {
    return "key Escape\n"
           "wait-for pause.give_up 10\n"
           "wait 0.5\n"
           "tap pause.give_up\n"
           "wait-for menu.play 60\n"
           "wait-gone share.loading 60\n";
}

}  // namespace steps

// Rows of a query on the game API server's database, each column as text.
inline std::vector<std::vector<std::string>> Rows(const std::string& db, const std::string& sql) {
    std::vector<std::vector<std::string>> out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return out;
    }
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                const unsigned char* t = sqlite3_column_text(s, c);
                row.emplace_back(t ? reinterpret_cast<const char*>(t) : "");
            }
            out.push_back(std::move(row));
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(h);
    return out;
}

}  // namespace e2e
