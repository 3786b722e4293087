#include "api/wire.h"

#include "crypto/crypt_util.h"

#include <limits>

namespace api {

Json ParseObject(std::string_view text) {
    Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw BadRequest("not a JSON object");
    return j;
}

std::string TextField(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) throw BadRequest(std::string(key) + " is not a text");
    return it->get<std::string>();
}

std::int64_t IntField(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return 0;
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw BadRequest(std::string(key) + " is out of range");
        }
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    }
    if (!it->is_number_integer()) throw BadRequest(std::string(key) + " is not an integer");
    return it->get<std::int64_t>();
}

std::vector<std::uint8_t> BytesField(const Json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_array()) throw BadRequest(std::string(key) + " is not a byte array");
    std::vector<std::uint8_t> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
            throw BadRequest(std::string(key) + " holds a value that is not a byte");
        }
        out.push_back(static_cast<std::uint8_t>(v.get<std::int64_t>()));
    }
    return out;
}

Json BytesToJson(const std::vector<std::uint8_t>& bytes) {
    Json array = Json::array();
    for (std::uint8_t b : bytes) array.push_back(b);
    return array;
}

Envelope OpenEnvelope(std::string_view body, std::string_view key) {
    const Json finalData = ParseObject(body);
    const auto sealedBytes = BytesField(finalData, "Data");
    const std::string sealed(sealedBytes.begin(), sealedBytes.end());
    std::string plain;
    try {
        plain = game::CryptUtil::Decrypt(sealed, key);
    } catch (const game::CryptError& e) {
        throw BadRequest(e.what());
    }
    const Json j = ParseObject(plain);
    Envelope e;
    e.gameSessionId = TextField(j, "GameSessionId");
    e.eventName = TextField(j, "EventName");
    e.eventTime = IntField(j, "EventTime");
    e.eventId = IntField(j, "EventID");
    const auto data = BytesField(j, "Data");
    e.data.assign(data.begin(), data.end());
    return e;
}

ProfilePayload ParseProfile(std::string_view payload) {
    const Json j = ParseObject(payload);
    ProfilePayload p;
    p.status = IntField(j, "Status");
    p.profileType = IntField(j, "ProfileType");
    p.id = TextField(j, "ID");
    p.username = TextField(j, "Username");
    p.email = TextField(j, "Email");
    p.message = TextField(j, "Message");
    p.password = TextField(j, "Password");
    p.ip = TextField(j, "Ip");
    p.providerToken = TextField(j, "ProviderToken");
    return p;
}

std::string ParseGameVersion(std::string_view payload) {
    if (payload.empty()) return {};
    return TextField(ParseObject(payload), "GameVersion");
}

UpdatePayload ParseUpdate(std::string_view payload) {
    const Json j = ParseObject(payload);
    UpdatePayload u;
    u.userId = TextField(j, "UserID");
    u.token = IntField(j, "Token");
    u.heart = IntField(j, "Heart");
    u.gameSave = BytesField(j, "GameSave");
    u.memo = TextField(j, "Memo");
    u.level = IntField(j, "Level");
    u.gameVersion = TextField(j, "GameVersion");
    u.updateId = TextField(j, "UpdateId");
    if (u.updateId.size() > 64) throw BadRequest("UpdateId is longer than 64 characters");
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    for (std::int64_t v : {u.token, u.heart, u.level}) {
        if (v < lo || v > hi) throw BadRequest("a difference is outside the 32-bit range");
    }
    return u;
}

std::string SoftError(int errorType, const std::string& message) {
    return Dump(Json{{"status", "error"}, {"message", message}, {"data", {{"error_type", errorType}}}});
}

}  // namespace api
