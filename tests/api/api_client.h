// A plain HTTP client for the server tests: seals envelopes the way the game does and posts them.
#pragma once

#include "crypto/crypt_util.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <string>

namespace rftest {

using Json = nlohmann::ordered_json;

// Writes text as an array of numbers from 0 to 255: "Hi" becomes [72, 105]. The loop variable is
// unsigned because a plain char may be signed, and byte 0xC3 would then come out as -61 instead of
// 195.
inline Json Bytes(const std::string& text) {
    Json a = Json::array();
    for (unsigned char c : text) a.push_back(c);
    return a;
}

// The inverse of Bytes. An element that is not a number makes get<int> throw.
inline std::string Text(const Json& bytes) {
    std::string s;
    for (const auto& b : bytes) s.push_back(static_cast<char>(b.get<int>()));
    return s;
}

// Milliseconds since 1970 now, as the game's network clock gives them.
inline std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The payload is turned into JSON text and then into bytes, so it is nested as an array and not as
// an object. A null payload gives an empty array. The default time is taken anew at each call;
// tests pass another to send a stale one.
inline Json RequestEnvelope(const std::string& eventName, const std::string& session, const Json& payload,
                            std::int64_t eventTime = NowMs()) {
    return Json{{"AuthToken", ""},
                {"GameSessionId", session},
                {"EventName", eventName},
                {"EventTime", eventTime},
                {"Data", payload.is_null() ? Json::array() : Bytes(payload.dump())}};
}

// Encrypts the envelope's text and wraps the result as bytes in an outer {"Data": [...]}. The key
// must be the one the server uses.
inline std::string FinalBody(const Json& envelope, const std::string& key) {
    return Json{{"Data", Bytes(game::CryptUtil::Encrypt(envelope.dump(), key))}}.dump();
}

// A status of 0 means that no HTTP answer came at all.
struct Reply {
    int status = 0;
    std::string body;
    std::string date;
};

// Holds one kept-alive connection that its calls reuse in turn. SignIn yields the token that
// UserInfo needs.
class ApiClient {
  public:
    ApiClient(int port, std::string key) : http_("127.0.0.1", port), key_(std::move(key)) {
        std::signal(SIGPIPE, SIG_IGN);  // a server closing after a refusal must not end the test
        http_.set_keep_alive(true);
        // Small requests go out at once instead of waiting for earlier data to be acknowledged.
        http_.set_tcp_nodelay(true);
    }

    // Sends the body as given, so tests can also post malformed ones. An empty token leaves out
    // the authorization header.
    Reply PostRaw(const std::string& path, const std::string& body, const std::string& token = "") {
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("authorization", "Bearer " + token);
        auto res = http_.Post(path.c_str(), headers, body, "application/json; charset=utf-8");
        if (!res) return {};
        return {res->status, res->body, res->get_header_value("date")};
    }
    Reply Post(const std::string& path, const Json& envelope, const std::string& token = "") {
        return PostRaw(path, FinalBody(envelope, key_), token);
    }
    // Decrypts the body directly, since answers lack the outer "Data" wrapper of requests. Text
    // that is not JSON after decryption throws.
    Json Open(const std::string& body) const { return Json::parse(game::CryptUtil::Decrypt(body, key_)); }

    // Signs in by e-mail and returns the access token.
    std::string SignIn(const std::string& email, const std::string& password) {
        const Json profile{{"Status", 1},          {"ProfileType", 3}, {"ID", ""},
                           {"Username", ""},       {"Email", email},   {"Message", ""},
                           {"Password", password}, {"Ip", ""},         {"ProviderToken", ""}};
        const Reply r = Post("/api/auth/rivetfall", RequestEnvelope("EmailLogin", "", profile));
        // A refusal gives an empty token, which callers test with empty(). The sign-in answer is
        // plain JSON, so it is parsed without decrypting.
        if (r.status != 200) return {};
        return Json::parse(r.body)["data"]["access_token"];
    }
    // Asks for the user information and returns the decrypted record.
    Json UserInfo(const std::string& token, const std::string& version = "1.0.0") {
        const Reply r = Post("/api/game/rivetfall",
                             RequestEnvelope("GetUserMobile", "-1", Json{{"GameVersion", version}}), token);
        // Failure gives a null value, so callers check is_object() before they use the record.
        if (r.status != 200) return Json();
        return Open(r.body);
    }

    httplib::Client& http() { return http_; }

  private:
    httplib::Client http_;
    std::string key_;
};

// Builds a record of a player's state. The save text travels as a byte array, and an empty one
// becomes an empty array.
inline Json Update(const std::string& userId, int token, int heart, const std::string& memo,
                   const std::string& save = "") {
    return Json{{"UserID", userId},        {"Token", token},    {"Heart", heart},
                {"GameSave", Bytes(save)}, {"Memo", memo},      {"Level", 0},
                {"SupporterLevel", 0},     {"TierExpired", ""}, {"GameVersion", "1.2.0"}};
}

}  // namespace rftest
