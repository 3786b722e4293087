// rivetfall-api as an operator meets it: addresses, ports, files, settings, the admin listener,
// the log and the account commands.
#include "api/api_client.h"
#include "api/http_server.h"
#include "api/server_process.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>

namespace rftest {
namespace {

// Gives the permission bits alone, without the file type, or -1 when stat fails, so a file that
// was never created cannot pass for one of mode 0600.
int Mode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

// The process id in the name keeps two test runs apart. The unnamed stream is destroyed at the end
// of its statement, so the text is flushed and the file closed before a server is handed the path.
std::string TempFile(const std::string& name, const std::string& text) {
    const std::string path = "/tmp/rf-api-ops-" + std::to_string(getpid()) + "-" + name;
    std::ofstream(path) << text;
    return path;
}

TEST(ApiOperations, ListenAddressesAreParsedStrictly) {
    // Both ends of the port range are taken, 0 and 65535, and the brackets around an IPv6 host are
    // not part of the parsed host.
    for (const auto& [text, host, port] :
         {std::tuple{"127.0.0.1:8080", "127.0.0.1", 8080}, std::tuple{"0.0.0.0:65535", "0.0.0.0", 65535},
          std::tuple{"[::1]:1", "::1", 1}, std::tuple{"[::]:0", "::", 0},
          std::tuple{"localhost:80", "localhost", 80}}) {
        const api::ListenAddress a = api::ParseListenAddress(text);
        EXPECT_EQ(a.host, host) << text;
        EXPECT_EQ(a.port, port) << text;
    }
    // Port 65536 is the first that does not fit 16 bits. A bare "::1:80" is refused because its
    // last colon could belong to the address, and of host names the accepted list holds just
    // localhost.
    for (const char* bad :
         {"127.0.0.1:70000", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:", "127.0.0.1:80x", "127.0.0.1",
          ":80", "example.org:80", "::1:80", "[::1]80", "[nothost]:80", "127.0.0.1: 80", "999.0.0.1:80"}) {
        EXPECT_THROW(api::ParseListenAddress(bad), std::invalid_argument) << bad;
    }
    // The server refuses them before binding anything.
    EXPECT_EQ(
        RunProgram({ServerProgram(), "--listen", "127.0.0.1:70000", "--db", "/tmp/rf-never-created.sqlite"}),
        2);
}

TEST(ApiOperations, APortIsServedByOneServerOnly) {
    ApiServer first;
    const std::string port = std::to_string(first.port());
    // The second server has a database of its own and a key file that exists, so the port is the
    // one thing in its way. Its settings are valid, hence exit code 1 for a failed start and not
    // the 2 that bad settings give.
    EXPECT_EQ(RunProgram({ServerProgram(), "--listen", "127.0.0.1:" + port, "--db",
                          first.dir() + "/second.sqlite", "--api-key-file", first.dir() + "/api.key"}),
              1);
    // The failed start must leave the first server answering.
    ApiClient client(first.port(), first.key());
    EXPECT_EQ(client.http().Get("/auth/register")->status, 200);
}

TEST(ApiOperations, ServesOnIPv6Loopback) {
    // Binding a throwaway socket to port 0 of ::1 shows whether IPv6 works here; a kernel may
    // offer the socket type and still have no loopback address. The probe is closed before the
    // server starts.
    const int probe = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_loopback;
    const bool available = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&any), sizeof any) == 0;
    if (probe >= 0) close(probe);
    if (!available) GTEST_SKIP() << "no IPv6 loopback on this machine";
    ApiServer server({"--listen", "[::1]:0"});
    // The client takes the address without the brackets that --listen needs to part host and port.
    httplib::Client client("::1", server.port());
    const auto page = client.Get("/auth/register");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

TEST(ApiOperations, FilesAreTheOwnersAndBadSettingsAreRefused) {
    // A key file and database the server creates are readable by its owner only.
    ApiServer fresh;
    // The first server lends its folder. The key file does not exist there yet, so the second one
    // has to create it, which is the case whose mode matters.
    const std::string keyFile = fresh.dir() + "/made.key";
    // 3650 days is accepted here and 3651 is refused below, which fixes the upper bound.
    ApiServer maker({"--api-key-file", keyFile, "--token-days", "3650"});
    EXPECT_EQ(Mode(keyFile), 0600);
    // Adding an account makes the database write, so the write-ahead file is there to be checked.
    // It holds recent rows itself and needs the same mode as the database.
    maker.AddAccount("own@example.org", "password8", "Own");
    EXPECT_EQ(Mode(maker.db()), 0600);
    EXPECT_EQ(Mode(maker.db() + "-wal"), 0600);

    const std::string db = fresh.dir() + "/x.sqlite";
    // The first element spells out its type because the list's element type is deduced from it.
    // The files cover an unknown key, a string where a number belongs, a key refused inside a
    // section, broken syntax and a missing file.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--token-days", "100000000000"},
          {"--token-days", "-1"},
          {"--token-days", "3651"},
          {"--log-format", "xml"},
          {"--config", TempFile("unknown.toml", "colour = 1\n")},
          {"--config", TempFile("type.toml", "token_days = \"30\"\n")},
          {"--config", TempFile("deep.toml", "[http]\nidle_timeout = 5\n")},
          {"--config", TempFile("broken.toml", "listen = \n")},
          {"--config", "/tmp/rf-no-such-config.toml"}}) {
        // These arguments are valid by themselves, so exit code 2 can be put down to the pair
        // appended after them.
        std::vector<std::string> args = {ServerProgram(), "--listen", "127.0.0.1:0", "--db", db};
        args.insert(args.end(), bad.begin(), bad.end());
        EXPECT_EQ(RunProgram(args), 2) << bad.front() << " " << bad.back();
    }
    // account add reads the password from standard input and refuses a short one.
    EXPECT_NE(
        RunProgram({ServerProgram(), "account", "add", "--email", "s@example.org", "--db", db}, "short\n"),
        0);
    // Same address and database as the refused call: the password is the sole difference, and the
    // refusal must not have left an account behind.
    EXPECT_EQ(RunProgram({ServerProgram(), "account", "add", "--email", "s@example.org", "--db", db},
                         "long enough\n"),
              0);
}

TEST(ApiOperations, ConfigFileSettingsYieldToTheCommandLine) {
    const std::string config = TempFile(
        "game.toml",
        "time_show_ads = 99\ntax_per_kill = 33\n[http]\nthreads = 2\n[trust]\nevent_time_window_s = 60\n");
    // One setting stands in both places and the command line's 77 beats the file's 99; the other
    // stands in the file alone and its 33 is kept.
    ApiServer server({"--config", config, "--time-show-ads", "77"});
    server.AddAccount("cfg@example.org", "password7", "Cfg");
    ApiClient client(server.port(), server.key());
    const Json info = client.UserInfo(client.SignIn("cfg@example.org", "password7"));
    EXPECT_EQ(info["GameConfig"]["time_show_ads"], 77);
    EXPECT_EQ(info["GameConfig"]["tax_per_kill"], 33);
    // The window of the file holds: two minutes off is refused.
    const Reply r = client.Post("/api/auth/rivetfall",
                                RequestEnvelope("EmailLogin", "", Json::object(), NowMs() - 120000));
    EXPECT_EQ(r.status, 202);
}

// The sample settings shipped for operators are taken as they stand (the test's addresses and
// files given over them on the command line).
TEST(ApiOperations, TheShippedSampleSettingsAreAccepted) {
    ApiServer server({"--config", RF_API_SAMPLE_CONFIG, "--admin", "127.0.0.1:0"});
    ASSERT_GT(server.adminPort(), 0);
    server.AddAccount("sample@example.org", "sample password", "Sam");
    ApiClient client(server.port(), server.key());
    const Json info = client.UserInfo(client.SignIn("sample@example.org", "sample password"));
    ASSERT_TRUE(info.is_object());
    // rfind with position 0 tests for a prefix: it gives 0 on a match at the start and npos
    // otherwise, without looking further along the link.
    EXPECT_EQ(info["ReferralLink"].get<std::string>().rfind("https://play.example.org/auth/register?ref=", 0),
              0u);
    EXPECT_EQ(info["GameConfig"]["tax_per_kill"], 10);
}

TEST(ApiOperations, AdminListenerHealthMetricsAndOneLogLinePerRequest) {
    ApiServer server({"--admin", "127.0.0.1:0", "--log-format", "json"});
    ASSERT_GT(server.adminPort(), 0);
    server.AddAccount("ops@example.org", "ops password", "Ops");
    ApiClient client(server.port(), server.key());
    const std::string token = client.SignIn("ops@example.org", "ops password");
    // With the sign-in before and the broken body after, these three make five API requests, the
    // total that the metrics and the log must both show.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.UserInfo(token).is_object());
    // A body that cannot be read names no event, so the metrics count it under "game" with status
    // 400.
    EXPECT_EQ(client.PostRaw("/api/game/rivetfall", "{").status, 400);

    httplib::Client admin("127.0.0.1", server.adminPort());
    const auto health = admin.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    const auto metrics = admin.Get("/metrics");
    ASSERT_TRUE(metrics);
    for (const char* line :
         {"rivetfall_api_requests_total{event=\"GetUserMobile\",status=\"200\"} 3",
          "rivetfall_api_requests_total{event=\"EmailLogin\",status=\"200\"} 1",
          "rivetfall_api_requests_total{event=\"game\",status=\"400\"} 1",
          "rivetfall_api_request_duration_seconds_count 5", "rivetfall_api_open_connections 1"}) {
        EXPECT_NE(metrics->body.find(line), std::string::npos) << line << "\n" << metrics->body;
    }
    // In a Prometheus histogram the +Inf bucket takes in every observation, so it must equal the
    // count of 5.
    EXPECT_NE(metrics->body.find("rivetfall_api_request_duration_seconds_bucket{le=\"+Inf\"} 5"),
              std::string::npos);
    // The database, the worker queue and the process: counted, idle, alive.
    for (const char* name :
         {"rivetfall_api_db_statement_duration_seconds_count", "process_resident_memory_bytes",
          "process_open_fds", "process_max_fds", "process_cpu_seconds_total"}) {
        // The newline before and the space after the name pin the match to a sample line, not a
        // comment line or a longer name. The value starts two characters plus the name's length
        // further on: 18 for process_open_fds, which has 16 letters.
        const auto at = metrics->body.find(std::string("\n") + name + " ");
        ASSERT_NE(at, std::string::npos) << name << "\n" << metrics->body;
        EXPECT_GT(std::atof(metrics->body.c_str() + at + 2 + std::strlen(name)), 0) << name;
    }
    // The closing newline makes the whole value 0; without it a value such as 0.5 would match too.
    EXPECT_NE(metrics->body.find("\nrivetfall_api_db_errors_total 0\n"), std::string::npos);
    EXPECT_NE(metrics->body.find("\nrivetfall_api_worker_queue_depth 0\n"), std::string::npos);
    EXPECT_EQ(admin.Get("/nothing")->status, 404);

    // Every log line is a JSON object; each request has one with the address, outcome and time,
    // and no secret is ever written.
    const std::string log = server.Log();
    std::size_t requestLines = 0;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        // With exceptions turned off a bad line parses to a discarded value, which is no object,
        // so the assertion can print the line.
        const Json j = Json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object()) << line;
        const std::string message = j["message"];
        // Requests to the admin listener are GETs outside /api/ and fall through this filter.
        if (message.rfind("127.0.0.1 POST /api/", 0) == 0 && message.find("ms") != std::string::npos) {
            ++requestLines;
            // The request's fields are members of the line, not only words of its message.
            EXPECT_EQ(j.value("address", ""), "127.0.0.1") << line;
            EXPECT_TRUE(j["status"].is_number_integer()) << line;
            EXPECT_TRUE(j["duration_ms"].is_number()) << line;
            EXPECT_NE(j.value("event", ""), "") << line;
        }
    }
    EXPECT_EQ(requestLines, 5u) << log;
    EXPECT_EQ(log.find(token), std::string::npos);
    EXPECT_EQ(log.find("ops password"), std::string::npos);
    EXPECT_EQ(log.find(server.key()), std::string::npos);
    // The admin listener of this server is on loopback, so the warning expected further down must
    // be absent here.
    EXPECT_EQ(log.find("reachable from other machines"), std::string::npos);
    // An admin listener on every interface is served, with a warning.
    ApiServer open({"--admin", "0.0.0.0:0"});
    EXPECT_NE(open.Log().find("reachable from other machines"), std::string::npos) << open.Log();
}

}  // namespace
}  // namespace rftest
