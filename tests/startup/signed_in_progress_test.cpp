// Signed-in players against the real rivetfall-api on 127.0.0.1: e-mail sign-in through the
// login panel, balances reported exactly once through a server restart and through answers that
// are lost after the server applied them, and the access token never in the clear.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "account/login_service.h"
#include "api/api_client.h"
#include "api/server_process.h"
#include "backend/api_manager.h"
#include "engine/temp_dir.h"
#include "menus/share_ui_manager.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "platform/local_identity_provider.h"
#include "startup/startup_client.h"

namespace rftest {
namespace {

using game::GameData;

// A TCP relay in front of the server. While `dropAnswers` is set, requests still reach the
// server but its answers are thrown away and the connection closed, as a lost network would.
class LossyRelay {
  public:
    explicit LossyRelay(int target) : target_(target) {
        listen_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t n = sizeof a;
        getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        listen(listen_, 64);
        acceptor_ = std::thread([this] { Accept(); });
    }
    ~LossyRelay() {
        stop_ = true;
        shutdown(listen_, SHUT_RDWR);
        close(listen_);
        acceptor_.join();
        for (auto& t : pipes_) t.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::atomic<bool> dropAnswers{false};
    std::atomic<int> dropped{0};

  private:
    void Accept() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int client = accept(listen_, nullptr, nullptr);
            if (client < 0) continue;
            pipes_.emplace_back([this, client] { Pipe(client); });
        }
    }
    void Pipe(int client) {
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(target_));
        if (connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(client);
            close(server);
            return;
        }
        char buf[16384];
        while (!stop_) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (poll(p, 2, 100) < 0) break;
            if (p[0].revents) {
                const ssize_t n = read(client, buf, sizeof buf);
                if (n <= 0 || write(server, buf, static_cast<size_t>(n)) != n) break;
            }
            if (p[1].revents) {
                const ssize_t n = read(server, buf, sizeof buf);
                if (n <= 0) break;
                if (dropAnswers) {
                    ++dropped;
                    break;
                }
                if (write(client, buf, static_cast<size_t>(n)) != n) break;
            }
        }
        close(client);
        close(server);
    }
    int target_, port_ = 0, listen_ = -1;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> pipes_;
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class SignedIn : public ::testing::Test {
  protected:
    SignedIn() { server.AddAccount("ann@example.org", "correct horse", "Ann"); }

    std::vector<std::pair<std::string, std::string>> Settings(const std::string& url) {
        return {{"api.server_host_url", url}, {"api.key", server.key()}, {"log.level", "info"}};
    }
    // Signs in by e-mail through the login panel and reaches tap to start with the account.
    void SignInThroughTheScreens(StartupClient& c) {
        c.Start();
        ASSERT_TRUE(c.WaitFor("loading.login"));
        c.Tap("loading.login");
        ASSERT_TRUE(c.WaitFor("login.email"));
        c.Type("login.email", "ann@example.org");
        c.Type("login.password", "correct horse");
        c.Tap("login.submit");
        ASSERT_TRUE(c.Until([&] { return c.Event("signed_in") != nullptr; }));
        EXPECT_EQ((*c.Event("signed_in"))["guest"], false);
        EXPECT_EQ((*c.Event("signed_in"))["kind"], "EMAIL");
        ASSERT_TRUE(c.WaitFor("loading.tap_to_start"));
    }
    // Earns `kills` kill rewards and loses `deaths` hearts, one change per frame.
    void Play(StartupClient& c, int kills, int deaths) {
        for (int i = 0; i < std::max(kills, deaths); ++i) {
            engine::AppScope s(*c.app);
            GameData& d = GameData::Of(*c.app);
            if (i < kills) {
                d.SetTokenMemo("Token from play");
                d.SetToken(d.Token() + 90);
            }
            if (i < deaths) d.SetHeart(d.Heart() - 1);
            c.Frame();
        }
    }
    bool AllConfirmed(StartupClient& c, double seconds = 60) {
        return c.Until([&] { return game::SaveGameManager::Of(*c.app).pendingUpdates().empty(); }, seconds);
    }
    Json ServerAccount() {
        ApiClient http(server.port(), server.key());
        return http.UserInfo(http.SignIn("ann@example.org", "correct horse"));
    }

    ApiServer server;
    enginetest::TempDir data;
};

TEST_F(SignedIn, SignInByEmailLoadsTheAccountTheServerHoldsTheBalancesAndASecondDeviceSeesThem) {
    std::string token;
    {
        StartupClient c(data.path(), Settings(server.url()));
        std::string eventsFile = data.path() + "/events.jsonl", error;
        ASSERT_TRUE(c.app->events().Open(eventsFile, error)) << error;
        SignInThroughTheScreens(c);
        engine::AppScope s(*c.app);
        EXPECT_FALSE(game::LoginService::IsGuestUser());
        EXPECT_EQ(GameData::Of(*c.app).Heart(), 10);
        EXPECT_EQ(GameData::Of(*c.app).NickName(), "Ann");
        token = game::APIManager::Instance()->GetAuthenticationToken();
        ASSERT_FALSE(token.empty());
        Play(c, 3, 2);
        ASSERT_TRUE(AllConfirmed(c));
        c.Tap("loading.tap_to_start");
        ASSERT_TRUE(c.Until([&] { return c.Scene() == 1; }));
        c.app->prefs().Save();
        // The token is nowhere in the clear.
        for (const std::string& file :
             {data.path() + "/prefs.json", eventsFile, data.path() + "/analytics.jsonl"})
            EXPECT_EQ(ReadAll(file).find(token), std::string::npos) << file;
        EXPECT_EQ(c.logText.find(token), std::string::npos);
        EXPECT_NE(ReadAll(data.path() + "/prefs.json").find("sealed:"), std::string::npos);
    }
    const Json account = ServerAccount();
    EXPECT_EQ(account["Token"], 270);
    EXPECT_EQ(account["Heart"], 8);
    // A restart of the same device signs in with the stored token and sees the same.
    {
        StartupClient c(data.path(), Settings(server.url()));
        c.Start();
        ASSERT_TRUE(c.WaitFor("loading.tap_to_start"));
        engine::AppScope s(*c.app);
        EXPECT_EQ(GameData::Of(*c.app).Token(), 270);
        EXPECT_EQ(game::APIManager::Instance()->GetAuthenticationToken(), token);
    }
    // A second device signing in sees them.
    enginetest::TempDir second;
    StartupClient other(second.path(), Settings(server.url()));
    SignInThroughTheScreens(other);
    engine::AppScope s(*other.app);
    EXPECT_EQ(GameData::Of(*other.app).Token(), 270);
    EXPECT_EQ(GameData::Of(*other.app).Heart(), 8);
}

// Every change reaches the server exactly once although the server stops mid-way (its updates
// fail to connect) and although answers are lost after the server applied the update.
TEST_F(SignedIn, ResendsOfUpdatesWhoseAnswersWereLostChangeNothing) {
    LossyRelay relay(server.port());
    StartupClient c(data.path(), Settings(relay.url()));
    SignInThroughTheScreens(c);
    Play(c, 4, 1);

    relay.dropAnswers = true;
    Play(c, 5, 2);
    ASSERT_TRUE(c.Until([&] { return relay.dropped >= 3; }));
    relay.dropAnswers = false;
    ASSERT_TRUE(AllConfirmed(c));
    Json account = ServerAccount();
    EXPECT_EQ(account["Token"], 9 * 90) << "resends of applied updates change nothing";
    EXPECT_EQ(account["Heart"], 10 - 3);
    EXPECT_GT(relay.dropped.load(), 0);
}

TEST_F(SignedIn, ChangesWaitForAServerThatIsStoppedMidWayAndArriveOnceWhenItIsBack) {
    StartupClient c(data.path(), Settings(server.url()));
    SignInThroughTheScreens(c);
    Play(c, 2, 1);
    ASSERT_TRUE(AllConfirmed(c));
    server.Kill();
    Play(c, 3, 1);
    c.Frames(3);
    EXPECT_FALSE(game::SaveGameManager::Of(*c.app).pendingUpdates().empty())
        << "kept while the server is away";
    server.StartAgain();
    ASSERT_TRUE(AllConfirmed(c));
    const Json account = ServerAccount();
    EXPECT_EQ(account["Token"], 5 * 90);
    EXPECT_EQ(account["Heart"], 8);
}

// The login pop-up's outcomes reach the screen with their texts; a provider sign-in goes through
// the local identity provider, whose statement the server checks.
TEST_F(SignedIn, LoginOutcomesReachTheScreenAndAProviderSignInIsVerifiedByTheServer) {
    auto settings = Settings(server.url());
    settings.push_back({"identity.key", server.identitySecret()});
    settings.push_back({"identity.id", "g-123"});
    settings.push_back({"identity.username", "Gina"});
    StartupClient c(data.path(), settings);
    c.Start();
    ASSERT_TRUE(c.WaitFor("loading.login"));
    c.Tap("loading.login");
    auto toast = [&] {
        engine::AppScope s(*c.app);
        return game::ShareUIManager::Instance()->toastText();
    };
    auto overlay = [&] {
        engine::AppScope s(*c.app);
        return game::ShareUIManager::Instance()->loadingActive();
    };
    c.Tap("login.submit");
    EXPECT_EQ(toast(), "The email field is required");
    c.Type("login.email", "ann@example.org");
    c.Tap("login.submit");
    EXPECT_EQ(toast(), "The password field is required");
    EXPECT_FALSE(overlay()) << "nothing was sent";

    c.Type("login.password", "wrong password");
    c.Tap("login.submit");
    EXPECT_TRUE(overlay());
    ASSERT_TRUE(c.Until([&] { return toast().rfind("Login Failed: ", 0) == 0; }));
    EXPECT_EQ(toast(), "Login Failed: Wrong e-mail or password!");
    EXPECT_FALSE(overlay());
    EXPECT_FALSE(c.app->prefs().HasKey("KEY_LOGIN_DATA")) << "a failed sign-in clears the stored one";

    c.app->settings().Set("identity.result", "cancel");
    c.Tap("login.google");
    EXPECT_EQ(toast(), "Login Failed!");
    EXPECT_FALSE(overlay());

    // An unknown provider account opens the provider's registration page.
    c.app->settings().Set("identity.result", "success");
    c.Tap("login.google");
    ASSERT_TRUE(c.Until([&] { return toast() == "Login Failed: Account does not exist!"; }));
    ASSERT_FALSE(c.app->device().openedUrls.empty());
    EXPECT_EQ(c.app->device().openedUrls.back(), server.url() + "auth/google");

    // Registered there with the provider's statement, the same button signs in.
    const auto statement = platform::SignInWithLocalProvider(*c.app, 1);
    httplib::Client web("127.0.0.1", server.port());
    const auto page =
        web.Post("/auth/google", httplib::Params{{"identity", statement.providerToken}, {"name", "Gina"}});
    ASSERT_TRUE(page);
    ASSERT_EQ(page->status, 200) << page->body;
    c.Tap("login.google");
    ASSERT_TRUE(c.Until([&] { return c.Event("signed_in") != nullptr; }));
    EXPECT_EQ((*c.Event("signed_in"))["kind"], "GG");
    EXPECT_EQ((*c.Event("signed_in"))["guest"], false);
    ASSERT_TRUE(c.WaitFor("loading.tap_to_start"));
    engine::AppScope s(*c.app);
    EXPECT_EQ(GameData::Of(*c.app).NickName(), "Gina");
}

// The account load fails (the game API is away, the time host answers): "Error" with the
// generic text, and its OK runs the sequence again.
TEST_F(SignedIn, AFailedAccountLoadShowsTheErrorAndItsConfirmationStartsOver) {
    {
        StartupClient first(data.path(), Settings(server.url()));
        SignInThroughTheScreens(first);
    }
    auto settings = Settings("http://127.0.0.1:9/");
    settings.push_back({"net_time.url", server.url()});
    StartupClient c(data.path(), settings);
    c.Start();
    ASSERT_TRUE(c.WaitFor("loading.info"));
    auto text = [&](const char* name) {
        return engine::FindElement(*c.app, name)->GetComponent<engine::Label>()->text();
    };
    EXPECT_EQ(text("loading.info_title"), "Error");
    EXPECT_EQ(text("loading.info_message"), "Something went wrong.\nPlease try again!");
    EXPECT_FALSE(c.Active("loading.tap_to_start"));
    {
        engine::AppScope s(*c.app);
        game::APIManager::Instance()->serverHostUrl = server.url();  // the game API is back
    }
    c.Tap("loading.info_ok");
    EXPECT_FALSE(c.Active("loading.info"));
    ASSERT_TRUE(c.WaitFor("loading.tap_to_start"));
    EXPECT_EQ((*c.Event("signed_in"))["kind"], "EMAIL");
}

}  // namespace
}  // namespace rftest
