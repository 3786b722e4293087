// Requests per second of the real rivetfall-api for the user-information and update requests,
// with 1 to 16 concurrent clients (one account and one kept-alive connection per client).
#include "api/api_client.h"
#include "api/server_process.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

namespace {

using rftest::ApiClient;

// A kept-alive connection the server has just closed fails once; send again on a new one, as
// HTTP clients do.
rftest::Reply Send(ApiClient& client, const std::string& body, const std::string& token) {
    rftest::Reply r = client.PostRaw("/api/game/rivetfall", body, token);
    if (r.status == 0) r = client.PostRaw("/api/game/rivetfall", body, token);
    return r;
}
using rftest::Json;

constexpr int kMaxClients = 16;

struct Player {
    std::string token;
    std::string session;
    std::string userId;
};

// One server for the whole run, with an account per client.
struct Bench {
    rftest::ApiServer server;
    std::vector<Player> players;
    Bench() {
        ApiClient client(server.port(), server.key());
        for (int i = 0; i < kMaxClients; ++i) {
            const std::string email = "p" + std::to_string(i) + "@example.org";
            server.AddAccount(email, "bench password", "P" + std::to_string(i));
            Player p;
            p.token = client.SignIn(email, "bench password");
            const Json info = client.UserInfo(p.token);
            p.session = info["GameSessionId"];
            p.userId = info["UserID"];
            players.push_back(p);
        }
    }
};

Bench& Shared() {
    static Bench bench;
    return bench;
}

void BM_UserInformation(benchmark::State& state) {
    Bench& b = Shared();
    ApiClient client(b.server.port(), b.server.key());
    const Player& p = b.players[static_cast<std::size_t>(state.thread_index())];
    const std::string body = rftest::FinalBody(
        rftest::RequestEnvelope("GetUserMobile", "-1", Json{{"GameVersion", "1.0.0"}}), b.server.key());
    for (auto _ : state) {
        const auto r = Send(client, body, p.token);
        if (r.status != 200) {
            state.SkipWithError(("user information answered " + std::to_string(r.status)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Update(benchmark::State& state) {
    Bench& b = Shared();
    ApiClient client(b.server.port(), b.server.key());
    Player& p = b.players[static_cast<std::size_t>(state.thread_index())];
    p.session = client.UserInfo(p.token)["GameSessionId"];
    const std::string body = rftest::FinalBody(
        rftest::RequestEnvelope("UpdateUser", p.session,
                                rftest::Update(p.userId, 10, 0, "Token from play", std::string(300, 's'))),
        b.server.key());
    for (auto _ : state) {
        const auto r = Send(client, body, p.token);
        if (r.status != 201) {
            state.SkipWithError(("update answered " + std::to_string(r.status)).c_str());
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_UserInformation)->ThreadRange(1, kMaxClients)->UseRealTime();
BENCHMARK(BM_Update)->ThreadRange(1, kMaxClients)->UseRealTime();

}  // namespace
