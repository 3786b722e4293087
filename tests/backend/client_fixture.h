// A client App with the game API client, the UI service and the sign-in service, stepped frame
// by frame on a manual clock, plus a small HTTP fixture that answers canned statuses.
#pragma once

#include "account/login_service.h"
#include "backend/api_manager.h"
#include "crypto/crypt_util.h"
#include "engine/core/app.h"
#include "menus/share_ui_manager.h"
#include "persistence/save_game_manager.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace rftest {

// A port on 127.0.0.1 where nothing listens (bound once, then closed).
inline int ClosedPort() {
    // A socket that never reaches listen is enough here, as only its number is wanted. Once the
    // descriptor is closed a connect to that port is refused, unless another process takes the
    // port in the meantime.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is still zero, so the kernel picks a free one and getsockname below reads
    // back which.
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// A TCP listener on 127.0.0.1 that accepts every connection and never answers: the peer's
// requests stay unanswered until the listener is gone.
class SilentListener {
  public:
    // The port is read and listen is called before the thread starts, so url() is valid and
    // connections queue up as soon as the constructor returns, even if accept has not run yet.
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t length = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 16);
        thread_ = std::thread([this] {
            while (true) {
                const int peer = accept(fd_, nullptr, nullptr);
                if (peer < 0) return;  // the listener was shut down
                std::lock_guard lock(mutex_);
                // The descriptor is kept open on purpose: closing it here would end the peer's
                // request instead of leaving it hanging.
                peers_.push_back(peer);
            }
        });
    }
    // The order matters. Shutdown wakes the thread blocked in accept, join waits for it to leave,
    // and only then is the descriptor closed, so its number cannot be reused under a running
    // accept. With the thread gone, peers_ can be read without the lock.
    ~SilentListener() {
        shutdown(fd_, SHUT_RDWR);
        thread_.join();
        close(fd_);
        for (int peer : peers_) close(peer);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Counts the connections taken so far, under the lock because the accept thread appends to the
    // same vector.
    std::size_t accepted() {
        std::lock_guard lock(mutex_);
        return peers_.size();
    }

  private:
    int fd_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<int> peers_;
    std::thread thread_;
};

// The raw pointers api, ui and login refer to components added to objects of app. They are not
// deleted here and must not be used once app has been reset.
class ClientApp {
  public:
    ClientApp(const std::string& baseUrl, const std::string& key, const std::string& gameVersion = "1.0.0") {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a string literal. Each ClientApp gets a directory of its own and several
        // can exist side by side.
        char pattern[] = "/tmp/rf-client-XXXXXX";
        contentDir_ = mkdtemp(pattern);
        std::filesystem::create_directories(contentDir_ + "/scenes");
        std::filesystem::create_directories(contentDir_ + "/resources");
        // These stream temporaries end with their statements, so each file is flushed and closed
        // before the App that is pointed at the directory is constructed.
        std::ofstream(contentDir_ + "/scenes/build.json") << R"(["0_Login", "1_MainMenu"])";
        std::ofstream(contentDir_ + "/scenes/0_Login.json") << R"({"objects": []})";
        std::ofstream(contentDir_ + "/scenes/1_MainMenu.json") << R"({"objects": []})";
        std::ofstream(contentDir_ + "/resources/runtime-config.txt")
            << R"({"game_version":")" << gameVersion << R"("})";
        engine::AppOptions options;
        options.contentDir = contentDir_;
        options.clock = clock;
        app = std::make_unique<engine::App>(options);
        scope_ = std::make_unique<engine::AppScope>(*app);
        // The host and the key are set before the API client is added, so it finds them whenever
        // it first looks.
        app->settings().Set("api.server_host_url", baseUrl);
        app->settings().Set("api.key", key);
        api = app->CreateObject("APIManager")->AddComponent<game::APIManager>();
        // The API client alone: the save manager does not answer its loads with updates.
        game::SaveGameManager::Of(*app).Detach(*api);
        ui = app->CreateObject("ShareUIManager")->AddComponent<game::ShareUIManager>();
        login = app->CreateObject("LoginService")->AddComponent<game::LoginService>();
    }
    ~ClientApp() {
        // The scope refers to *app and so goes first. Both are reset by hand because the members
        // would otherwise outlive this body, and the content directory would be removed under a
        // live app.
        scope_.reset();
        app.reset();
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(contentDir_, ec);
    }

    // Steps frames (dt seconds each, with a short real pause for the network) until done().
    template <class Pred>
    bool StepUntil(Pred done, double dt = 1.0 / 60, int maxFrames = 3000) {
        // The predicate is tested before each step, so a condition that already holds costs no
        // frame. It is called once more for the return value and should therefore give the same
        // answer twice. With the defaults the limit is 3000 / 60 = 50 seconds of stepped time, but
        // only about 3 seconds or more of real time.
        for (int i = 0; i < maxFrames && !done(); ++i) {
            app->StepFrames(1, dt);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    double realtime() const { return app->time().realtimeSinceStartup; }

    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::App> app;
    game::APIManager* api = nullptr;
    game::ShareUIManager* ui = nullptr;
    game::LoginService* login = nullptr;

  private:
    std::string contentDir_;
    std::unique_ptr<engine::AppScope> scope_;
};

// Answers each EventName with a canned status and body, and records the opened envelopes.
class CannedServer {
  public:
    struct Seen {
        std::string path;
        std::string authorization;
        nlohmann::ordered_json envelope;
    };

    // The pattern matches every path, so only the EventName inside the opened envelope selects the
    // answer. The key must be the one the client seals with.
    explicit CannedServer(std::string key) : key_(std::move(key)) {
        server_.Post(R"(.*)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            Seen s{req.path, req.get_header_value("authorization"), {}};
            const auto body = nlohmann::ordered_json::parse(req.body);
            std::string sealed;
            // Data is a JSON array of byte values. For example [65, 255] becomes the two bytes
            // 0x41 and 0xFF, the cast keeping the bits of values above 127.
            for (const auto& b : body["Data"]) sealed.push_back(static_cast<char>(b.get<int>()));
            s.envelope = nlohmann::ordered_json::parse(game::CryptUtil::Decrypt(sealed, key_));
            const auto it = answers.find(s.envelope["EventName"].get<std::string>());
            if (it != answers.end()) {
                res.status = it->second.first;
                res.set_content(it->second.second, "application/json");
            } else {
                // An event without a canned answer gets a 500 but is still recorded below, so a
                // test can see what was asked.
                res.status = 500;
            }
            // The request is recorded last, after s.envelope has been read for the lookup, since
            // the move empties s. A body that is not JSON throws at the parse above and is never
            // recorded.
            seen.push_back(std::move(s));
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CannedServer() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Returns a copy made under the lock, so the caller can walk it while the server thread goes
    // on appending.
    std::vector<Seen> Received() {
        std::lock_guard lock(mutex_);
        return seen;
    }

    std::map<std::string, std::pair<int, std::string>> answers;  // set before requests are sent

  private:
    std::string key_;
    httplib::Server server_;
    std::mutex mutex_;
    std::vector<Seen> seen;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace rftest
