// Decoding of what clients send: the FinalData body, the sealed envelope inside it and the
// payload records; encoding of the plain answers. Every decoder throws BadRequest on bad input.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace api {

using Json = nlohmann::ordered_json;

class BadRequest : public std::runtime_error {
  public:
    explicit BadRequest(const std::string& message) : std::runtime_error(message) {}
};

// The plain envelope of an ordinary request (RequestData) or of a tracking event (TrackingData).
struct Envelope {
    std::string gameSessionId;
    std::string eventName;
    std::int64_t eventTime = 0;
    std::int64_t eventId = 0;
    std::string data;  // the payload bytes as text (UTF-8 JSON, or empty)
    std::string mac;   // the sealed text's authentication code: tells one request from another
};

struct ProfilePayload {
    std::int64_t status = 0;
    std::int64_t profileType = 0;
    std::string id, username, email, message, password, ip, providerToken;
};

struct UpdatePayload {
    std::string userId;
    std::int64_t token = 0;
    std::int64_t heart = 0;
    std::vector<std::uint8_t> gameSave;
    std::string memo;
    std::int64_t level = 0;
    std::string gameVersion;
    std::string updateId;  // "" when the client sends none (every update is then applied)
};

Json ParseObject(std::string_view text);
std::string TextField(const Json& j, const char* key);
std::int64_t IntField(const Json& j, const char* key);
std::vector<std::uint8_t> BytesField(const Json& j, const char* key);
Json BytesToJson(const std::vector<std::uint8_t>& bytes);
// The ASCII text of a JSON array of byte values (`[1,2,3]`), read without building JSON values;
// nullopt when it is not exactly such an array.
std::optional<std::string> ParseByteArray(std::string_view text);
// The FinalData body's sealed text: {"Data":[...]} read directly.
std::string SealedText(std::string_view body);

// FinalData body -> opened and parsed envelope.
Envelope OpenEnvelope(std::string_view body, std::string_view key);
ProfilePayload ParseProfile(std::string_view payload);
std::string ParseGameVersion(std::string_view payload);
UpdatePayload ParseUpdate(std::string_view payload);

// JSON text of an answer; text that is not UTF-8 is replaced rather than refused.
inline std::string Dump(const Json& j) {
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The RespondStatus body of a 202 answer.
std::string SoftError(int errorType, const std::string& message);

}  // namespace api
