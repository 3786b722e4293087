// Getting an account later, through the shipped client against the real relay and game API
// server: a returning guest signs in from the main menu and from the settings and reads the
// account's balances on the menu; a new player creates an account on the sign-in panel, with the
// errors a player can meet on the way (weak password, passwords that differ, a taken e-mail, the
// server's limit of new accounts, no server), and plays signed in with it.

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <fstream>

#include "api/server_process.h"
#include "e2e/client_process.h"
#include "engine/temp_dir.h"

namespace e2e {
namespace {

// Runs one statement on the server's database (the server keeps running).
void Exec(const std::string& db, const std::string& sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    sqlite3_busy_timeout(h, 5000);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(h);
}

// A loopback port that nothing listens on.
int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

// From the start-up screen's tap to start into the main menu, the loading overlay gone.
const std::string kIntoMenu =
    "wait-for loading.tap_to_start 60\n"
    "tap loading.tap_to_start\n"
    "wait-for menu.play 60\n"
    "wait-gone share.loading 60\n";

// The open sign-in panel's e-mail sign-in, back at the start-up screen and into the menu.
std::string SignIn(const std::string& email, const std::string& password) {
    return "wait-for login.email 30\n"
           "type login.email " +
           email + "\ntype login.password " + password + "\ntap login.submit\n" + kIntoMenu;
}

// Fills the create-account page (the fields keep what was typed before; text is added).
std::string Register(const std::string& email, const std::string& password, const std::string& confirm,
                     const std::string& name) {
    std::string s;
    if (!email.empty()) s += "type login.register.email " + email + "\n";
    if (!password.empty()) s += "type login.register.password " + password + "\n";
    if (!confirm.empty()) s += "type login.register.confirm " + confirm + "\n";
    if (!name.empty()) s += "type login.register.name " + name + "\n";
    return s + "tap login.register.submit\n";
}

// What the panel says, then the overlay gone so the next tap reaches the panel.
std::string Says(const std::string& text) {
    return "expect login.message \"" + text + "\" 30\nwait-gone share.loading 30\n";
}

class AccountFlow : public ::testing::Test {
  protected:
    AccountFlow() {
        server.AddAccount("ann@example.org", "correct horse", "Ann");
        settings = Settings(server);
    }
    std::string Column(rftest::ApiServer& s, const std::string& email, const std::string& column) {
        auto rows = Rows(s.db(), "SELECT " + column + " FROM accounts WHERE email = '" + email + "'");
        return rows.empty() ? "" : rows[0][0];
    }
    std::vector<std::string> Settings(rftest::ApiServer& s) {
        std::vector<std::string> out;
        for (auto& a : RelaySettings(relay, {"eu", "asia", "us"})) out.push_back(a);
        for (auto& a : ApiSettings(s.url(), s.key())) out.push_back(a);
        return out;
    }

    net::test::RelayProcess relay{{"eu", "asia", "us"}};
    rftest::ApiServer server;
    std::vector<std::string> settings;
};

// A guest who played before starts without the start-up choice. Signing in from the menu shows
// Ann's balances on the server; signing out brings the guest's own device progress back, and
// signing in again from the settings shows Ann's balances once more.
TEST_F(AccountFlow, AReturningGuestSignsInFromTheMenuAndFromTheSettingsAndSeesTheServersBalances) {
    enginetest::TempDir dir;
    {
        ClientProcess first(dir.path(), "first", steps::GuestStart() + "quit\n", settings);
        ASSERT_EQ(first.Wait(), 0) << first.Report();
    }
    {  // the guest earned 55 tokens on this device
        const std::string file = dir.path() + "/prefs.json";
        json prefs = json::parse(Slurp(file));
        prefs["entries"]["Player's Token"] = {{"int", 55}};
        std::ofstream(file) << prefs.dump();
    }
    Exec(server.db(), "UPDATE accounts SET token = 1234, heart = 7 WHERE email = 'ann@example.org'");

    const std::string script = kIntoMenu +  // a returning guest: no choice of guest or sign-in
                               "expect stats.bar 55\n"
                               "tap menu.sign_in\n" +
                               SignIn("ann@example.org", "correct horse") +
                               "expect stats.bar \"7 1234\" 30\n"
                               "tap menu.settings\n"
                               "wait-for settings.sign_in 30\n"
                               "wait 0.5\n"
                               "expect settings.sign_in \"Sign Out\"\n"
                               "tap settings.sign_in\n" +
                               kIntoMenu +  // the guest again, with the device's progress
                               "expect stats.bar 55 30\n"
                               "tap menu.settings\n"
                               "wait-for settings.sign_in 30\n"
                               "wait 0.5\n"
                               "expect settings.sign_in \"Sign In\"\n"
                               "tap settings.sign_in\n" +
                               SignIn("ann@example.org", "correct horse") +
                               "expect stats.bar \"7 1234\" 30\n"
                               "quit\n";
    ClientProcess again(dir.path(), "again", script, settings);
    ASSERT_EQ(again.Wait(), 0) << again.Report();

    std::vector<std::pair<bool, int>> loads;  // (guest, tokens) of each load, in order
    for (const json& e : again.Events("progress_loaded")) loads.emplace_back(e["guest"], e["token"]);
    ASSERT_EQ(loads.size(), 4u) << again.Report();
    EXPECT_EQ(loads[0], std::make_pair(true, 55));
    EXPECT_EQ(loads[1], std::make_pair(false, 1234));
    EXPECT_EQ(loads[2], loads[0]) << "the guest's progress stayed on the device, untouched";
    EXPECT_EQ(loads[3], std::make_pair(false, 1234));
    EXPECT_EQ(again.Events("progress_loaded")[3]["heart"], 7);
    EXPECT_EQ(Column(server, "ann@example.org", "token"), "1234")
        << "nothing of the guest went to the account";
}

// A new player on a first start: an unknown e-mail leads to the create-account page with the
// address filled in; the account is made on the server with its display name (as typed, with
// the characters a form must escape), the game signs in with it and the menu shows the new
// account's balances (10 hearts, no tokens).
TEST_F(AccountFlow, ANewPlayerCreatesAnAccountInTheGameAndSignsInWithIt) {
    enginetest::TempDir dir;
    const std::string script =
        "wait-for loading.login 60\n"
        "tap loading.login\n"
        "wait-for login.email 30\n"
        "type login.email new.player@example.org\n"
        "type login.password a long secret\n"
        "tap login.submit\n" +
        Says("No account has this e-mail yet") + "expect login.register.email new.player@example.org\n" +
        Register("", "a long secret", "a long secret", "New Player+1&Co") + kIntoMenu +
        "expect menu.user_name \"New Player+1&Co\" 30\n"
        "expect stats.bar \"10 0\" 30\n"
        "quit\n";
    ClientProcess player(dir.path(), "new", script, settings);
    ASSERT_EQ(player.Wait(), 0) << player.Report();
    EXPECT_EQ(Column(server, "new.player@example.org", "name"), "New Player+1&Co") << "sent as typed";
    const auto signedIn = player.Events("signed_in");
    ASSERT_EQ(signedIn.size(), 1u) << player.Report();
    EXPECT_EQ(signedIn[0]["kind"], "EMAIL");

    // The next start signs in with the stored sign-in, asking nothing.
    ClientProcess next(dir.path(), "next", kIntoMenu + "expect stats.bar \"10 0\" 30\nquit\n", settings);
    ASSERT_EQ(next.Wait(), 0) << next.Report();
    EXPECT_EQ(next.Events("signed_in").at(0)["kind"], "EMAIL");
}

// Each refusal reads plainly on the panel and leaves the player on it: checks the game makes
// itself, a taken e-mail, the server's limit of new accounts per address (two an hour here),
// and no server at all. Nothing is made on the server by a refusal.
TEST_F(AccountFlow, CreatingAnAccountTellsWhatWentWrong) {
    enginetest::TempDir dir, config, offline;
    const std::string toml = config.path() + "/api.toml";
    std::ofstream(toml) << "[trust]\nregistrations_per_address_per_hour = 2\n";
    rftest::ApiServer limited({"--config", toml});
    limited.AddAccount("ann@example.org", "correct horse", "Ann");

    const std::string open =
        "wait-for loading.login 60\n"
        "tap loading.login\n"
        "wait-for login.create_account 30\n"
        "tap login.create_account\n"
        "wait-for login.register.email 10\n";
    const std::string script =
        open + Register("ann@example.org", "short", "short", "Ann") +
        Says("The password needs at least 8 characters.") + Register("", "-and-long", "", "") +
        Says("The two passwords are not the same.") + Register("", "", "-and-long", "") +
        Says("This e-mail address is already registered.") + "tap login.register.submit\n" +
        Says("This e-mail address is already registered.") + "tap login.register.submit\n" +
        Says("Too many accounts were registered from your address. Please try again later.") +
        "wait-for login.register.submit\nquit\n";
    ClientProcess player(dir.path(), "errors", script, Settings(limited));
    ASSERT_EQ(player.Wait(), 0) << player.Report();
    EXPECT_EQ(Rows(limited.db(), "SELECT COUNT(*) FROM accounts")[0][0], "1");
    EXPECT_TRUE(player.Events("signed_in").empty());

    std::vector<std::string> down = {
        "--set", "api.server_host_url=http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", "--set",
        "api.key=" + server.key()};
    ClientProcess alone(offline.path(), "down",
                        open + Register("new@example.org", "a long secret", "a long secret", "New") +
                            Says("Can't connect to the server!") + "quit\n",
                        down);
    ASSERT_EQ(alone.Wait(), 0) << alone.Report();
}

}  // namespace
}  // namespace e2e
