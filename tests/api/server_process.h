// Starts the real rivetfall-api in a fresh data folder on 127.0.0.1 with a free port, and
// stops it when the fixture goes away. Shared by the server and the client tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace rftest {

// The server program: RF_API_BINARY names it at build time; RF_BIN_DIR overrides the folder.
inline std::string ServerProgram() {
    if (const char* dir = std::getenv("RF_BIN_DIR")) return std::string(dir) + "/rivetfall-api";
    return RF_API_BINARY;
}

// Runs a program to its end with `input` on its standard input and returns its exit status.
inline int RunProgram(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int in[2];
    if (pipe(in) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in[0], 0);
        close(in[0]);
        close(in[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    if (!input.empty() && write(in[1], input.data(), input.size()) < 0) {
    }
    close(in[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ApiServer {
  public:
    // Extra arguments go to the server (for example {"--min-game-version", "1.2.0"}); `db` is a
    // postgresql:// URL, or "" for a SQLite file in the server's folder.
    explicit ApiServer(std::vector<std::string> extra = {}, std::string db = "") {
        char pattern[] = "/tmp/rf-api-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        db_ = db.empty() ? dir_ + "/api.sqlite" : db;
        std::ofstream(dir_ + "/api.key") << "0123456789abcdef0123456789abcdef\n";
        std::ofstream(dir_ + "/identity.key") << "identity-secret-for-tests-000000\n";
        extra_ = std::move(extra);
        Launch("127.0.0.1:0");
    }
    ~ApiServer() {
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    ApiServer(const ApiServer&) = delete;

    int port() const { return port_; }
    int adminPort() const { return adminPort_; }
    pid_t pid() const { return pid_; }
    // The test reaped the process itself.
    void Forget() { pid_ = -1; }
    // Sends SIGTERM and waits; returns the exit status (-1 when killed by a signal).
    int Terminate() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    const std::string& db() const { return db_; }
    const std::string& dir() const { return dir_; }
    std::string key() const { return "0123456789abcdef0123456789abcdef"; }
    // What the server wrote to its log so far.
    std::string Log() const {
        std::ifstream in(dir_ + "/server.log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::string identitySecret() const { return "identity-secret-for-tests-000000"; }

    // rivetfall-api account add with this server's database and key file.
    void AddAccount(const std::string& email, const std::string& password, const std::string& name,
                    std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {ServerProgram(),  "account", "add",  "--email", email,
                                         "--name",         name,      "--db", db_,       "--api-key-file",
                                         dir_ + "/api.key"};
        args.insert(args.end(), extra.begin(), extra.end());
        const int rc = RunProgram(args, password + "\n");
        if (rc != 0) throw std::runtime_error("account add failed");
    }

    // Stops the server (SIGTERM); StartAgain runs it again on the same port and database.
    void Kill() { Stop(); }
    // Starts it again after Kill().
    void StartAgain() { Launch("127.0.0.1:" + std::to_string(port_)); }

  private:
    void Launch(const std::string& listen) {
        const std::vector<std::string>& extra = extra_;
        std::vector<std::string> args = {ServerProgram(), "--db", db_};
        // Defaults the extra arguments may replace.
        for (const auto& [option, value] : {std::pair<std::string, std::string>{"--listen", listen},
                                            {"--api-key-file", dir_ + "/api.key"},
                                            {"--identity-key-file", dir_ + "/identity.key"}}) {
            if (std::find(extra.begin(), extra.end(), option) == extra.end())
                args.insert(args.end(), {option, value});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe failed");
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        const std::string log = dir_ + "/server.log";
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            // The server's log lines go to a file the test can read.
            const int err = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (err >= 0) dup2(err, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        const long lines = 1 + std::count(extra.begin(), extra.end(), std::string("--admin"));
        while (std::count(line.begin(), line.end(), '\n') < lines && poll(&p, 1, 30000) > 0) {
            char buf[256];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        close(out[0]);
        const std::string first = line.substr(0, line.find('\n'));
        const auto colon = first.rfind(':');
        if (first.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
            Stop();
            throw std::runtime_error("rivetfall-api did not start: " + line);
        }
        port_ = std::stoi(first.substr(colon + 1));
        const auto admin = line.find("admin listening on ");
        if (admin != std::string::npos) {
            const auto c = line.find(':', admin + 19);
            adminPort_ = std::stoi(line.substr(c + 1));
        }
    }

    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
    }

    std::vector<std::string> extra_;
    std::string dir_;
    std::string db_;
    pid_t pid_ = -1;
    int port_ = 0;
    int adminPort_ = 0;
};

}  // namespace rftest
