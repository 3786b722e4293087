// Fuzzes the decoding of what the game API receives and what the client reads back: request
// bodies, sealed envelopes, payload records (through the server's whole request handling on an
// in-memory database) and the client's answer records. The first byte picks the path.
#include "api/account_store.h"
#include "api/api_routes.h"
#include "api/game_api.h"
#include "api/password.h"
#include "api/wire.h"
#include "backend/api_records.h"
#include "crypto/crypt_util.h"

#include <cstdint>
#include <string>

namespace {

// Case 2 works because Seal and the API's config use this same key, so an envelope made here opens
// inside the handlers.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// The store comes before gameApi because members are built in declaration order and gameApi's
// constructor is handed the store.
struct World {
    api::AccountStore store{":memory:"};
    api::GameApi gameApi;
    std::int64_t accountId = 0;
    std::string bearer;

    // The API's clock stands still at the value used to create the account and issue its token, so
    // the token does not age however long the fuzzer runs.
    World() : gameApi(store, Config(), [] { return std::int64_t{1766482200}; }) {
        api::NewAccount a;
        a.email = "fuzz@example.org";
        a.passwordHash = api::HashPassword("fuzz password");
        a.name = "Fuzz";
        accountId = store.Create(a, 1766482200);
        bearer = "Bearer " + store.IssueAccessToken(accountId, 1766482200, 3600 * 24 * 365);
    }
    static api::ApiConfig Config() {
        api::ApiConfig c;
        c.apiKey = kKey;
        c.identitySecret = "identity-secret-for-fuzzing-0000";
        c.minGameVersion = "1.0";
        return c;
    }
};

// "$SESSION" in a plain envelope stands for the account's current game session.
std::string WithSession(std::string text, const std::string& session) {
    // The search resumes after the inserted session, so a session that held the marker could not
    // loop forever. With session "xy", "a$SESSION" becomes "axy" and the next search starts at 1 +
    // 2 = 3.
    for (auto at = text.find("$SESSION"); at != std::string::npos;
         at = text.find("$SESSION", at + session.size())) {
        text.replace(at, 8, session);
    }
    return text;
}

std::string Seal(const std::string& plain) {
    api::Json bytes = api::Json::array();
    // Reading each byte as unsigned char puts it in the JSON array as 0 to 255; a signed 0xFF
    // would become -1.
    for (unsigned char c : game::CryptUtil::Encrypt(plain, kKey)) bytes.push_back(c);
    return api::Json{{"Data", bytes}}.dump();
}

template <class T>
void ReadClientRecord(const std::string& text) {
    // Only the record error counts as a normal refusal. Other exceptions pass through, and those
    // that are not BadRequest leave the entry point and stop the fuzzer.
    try {
        (void)game::FromJson<T>(text);
    } catch (const game::JsonRecordError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One world serves all inputs, so the password is hashed once, but changes made by one input
    // stay for the next.
    static World world;
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        switch (data[0] % 5) {
            case 0:
                world.gameApi.Auth(input);
                break;
            case 1:
                world.gameApi.Game(world.bearer, input);
                break;
            case 2: {
                // The session is loaded for each input because earlier inputs may have replaced
                // it.
                const std::string session = world.store.Load(world.accountId)->gameSession;
                const std::string body = Seal(WithSession(input, session));
                // A BadRequest leaves the whole switch, so Auth and Guest get the body only if the
                // calls before them return.
                world.gameApi.Game(world.bearer, body);
                world.gameApi.Auth(body);
                world.gameApi.Guest(body);
                break;
            }
            case 3:
                (void)api::ParseByteArray(input);
                (void)api::DecodeForm(input);
                // Caught here rather than outside, so ParseProfile still runs on text that is no
                // listen address.
                try {
                    (void)api::ParseListenAddress(input);
                } catch (const std::invalid_argument&) {
                }
                api::ParseProfile(input);
                break;
            default:
                ReadClientRecord<game::RequestUserInfor>(input);
                ReadClientRecord<game::RequestLeaderboardData>(input);
                ReadClientRecord<game::RespondStatus>(input);
                ReadClientRecord<game::RequestTokenData>(input);
                ReadClientRecord<game::HeartJson>(input);
                try {
                    game::CryptUtil::Decrypt(input, kKey);
                } catch (const game::CryptError&) {
                }
                break;
        }
    } catch (const api::BadRequest&) {
    }
    return 0;
}
