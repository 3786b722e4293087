/*
 * Turns request bodies into checked structures. A body first yields its sealed text, which is
 * decrypted and then read by a streaming JSON reader into an envelope whose data is the payload
 * still as text. The payload parsers then take that text apart field by field with shared helpers
 * that treat an absent or null field as empty or zero and refuse a wrong type. Failures along this
 * path, including those of decryption, surface as BadRequest, so a caller has one exception to
 * handle.
 */
#include "api/wire.h"

#include "crypto/base64.h"
#include "crypto/crypt_util.h"

#include <limits>
#include <map>

namespace api {

// Parsing runs with exceptions off, so bad syntax comes back as a discarded value and gets the
// same answer as valid JSON that is not an object.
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
    // The parser stores non-negative integers as unsigned, so values above the signed maximum have
    // to be caught here; cast directly, they would turn negative.
    if (it->is_number_unsigned()) {
        if (it->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            throw BadRequest(std::string(key) + " is out of range");
        }
        return static_cast<std::int64_t>(it->get<std::uint64_t>());
    }
    // Fractions are refused even when whole: 1.0 is a float to the parser, not an integer.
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
    array.get_ref<Json::array_t&>().reserve(bytes.size());
    for (std::uint8_t b : bytes) array.push_back(b);
    return array;
}

// Accepts only what JSON itself would allow: "[]" gives an empty text, while "[1,]", "[07]" and
// "[256]" give nullopt.
std::optional<std::string> ParseByteArray(std::string_view text) {
    std::size_t i = 0;
    auto space = [&] {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n' || text[i] == '\r' || text[i] == '\t'))
            ++i;
    };
    space();
    if (i >= text.size() || text[i++] != '[') return std::nullopt;
    std::string out;
    out.reserve(text.size() / 2);
    // Only white space may follow the closing bracket.
    auto closed = [&] {
        ++i;
        space();
        return i == text.size() ? std::optional<std::string>(std::move(out)) : std::nullopt;
    };
    space();
    if (i < text.size() && text[i] == ']') return closed();
    while (true) {
        space();
        const std::size_t start = i;
        unsigned value = 0;
        // Stops after four digits, so value cannot overflow however long the number is; "12345"
        // leaves digits at 4 and is refused below.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - start < 4)
            value = value * 10 + (text[i++] - '0');
        const std::size_t digits = i - start;
        if (digits == 0 || digits > 3 || value > 255 || (digits > 1 && text[start] == '0'))
            return std::nullopt;
        out.push_back(static_cast<char>(value));
        space();
        if (i >= text.size()) return std::nullopt;
        if (text[i] == ']') return closed();
        if (text[i++] != ',') return std::nullopt;
    }
}

// For {"Data":[72,105]} the 8-character head and the final brace are cut off, and "[72,105]"
// becomes "Hi". If the direct reading fails, for instance because of a space before the colon or
// another field, the general parser decides, and it also supplies the error for bad input.
std::string SealedText(std::string_view body) {
    // The common form {"Data":[...]} is read directly; any other is taken apart as JSON.
    std::size_t begin = body.find_first_not_of(" \t\r\n");
    std::size_t end = body.find_last_not_of(" \t\r\n");
    if (begin != std::string_view::npos) {
        std::string_view inner = body.substr(begin, end - begin + 1);
        constexpr std::string_view kHead = "{\"Data\":";
        if (inner.starts_with(kHead) && inner.ends_with("}")) {
            if (auto text = ParseByteArray(inner.substr(kHead.size(), inner.size() - kHead.size() - 1)))
                return std::move(*text);
        }
    }
    const auto bytes = BytesField(ParseObject(body), "Data");
    return std::string(bytes.begin(), bytes.end());
}

namespace {

// Reads the envelope's top-level fields without building JSON values for its byte array.
class EnvelopeReader final : public nlohmann::json_sax<nlohmann::json> {
  public:
    Envelope envelope;
    std::string error;

    // Null passes for a top-level field and leaves its default, as the field helpers do; inside
    // Data it is refused as a non-byte.
    bool null() override { return Scalar(); }
    bool boolean(bool) override { return Scalar(true); }
    // Negative numbers arrive here and others in number_unsigned; both pass on whether the value
    // fits a byte, which matters only inside Data.
    bool number_integer(number_integer_t v) override { return Number(v, v >= 0 && v <= 255); }
    bool number_unsigned(number_unsigned_t v) override {
        if (v > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return Fail(key_ + " is out of range");
        return Number(static_cast<std::int64_t>(v), v <= 255);
    }
    bool number_float(number_float_t, const string_t&) override { return Scalar(true); }
    bool string(string_t& v) override {
        if (depth_ != 1) return depth_ > 1 ? Nested() : Fail("not a JSON object");
        if (key_ == "GameSessionId")
            envelope.gameSessionId = std::move(v);
        else if (key_ == "EventName")
            envelope.eventName = std::move(v);
        else if (key_ == "EventTime" || key_ == "EventID" || key_ == "Data")
            return Fail(key_ + " has the wrong type");
        return true;
    }
    bool binary(binary_t&) override { return Scalar(true); }
    bool start_object(std::size_t) override {
        // Depth 1 is the inside of the outermost object, the only level at which named fields are
        // taken. Deeper values are skipped unless they belong to the byte array.
        if (depth_ == 0) {
            depth_ = 1;
            return true;
        }
        ++depth_;
        return Nested();
    }
    bool key(string_t& k) override {
        // Nested keys are ignored, so key_ keeps naming the top-level field being read.
        if (depth_ == 1) key_ = std::move(k);
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return Fail("not a JSON object");
        ++depth_;
        // Depth 2 means the array is the direct value of the top-level "Data". Clearing first
        // makes a repeated "Data" replace the earlier bytes instead of adding to them.
        if (depth_ == 2 && key_ == "Data") {
            inData_ = true;
            envelope.data.clear();
            return true;
        }
        return Nested();
    }
    bool end_array() override {
        if (depth_ == 2) inData_ = false;
        --depth_;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return Fail("not a JSON object");
    }

  private:
    // Returning false stops the parse. The first reason is kept, and OpenEnvelope uses it as the
    // message.
    bool Fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }
    // A value inside a nested structure: only the byte array may have one, as a byte.
    bool Nested() { return inData_ ? Fail("Data holds a value that is not a byte") : true; }
    // `typed` marks values that can never suit a known field, such as booleans and fractions;
    // unknown fields may hold them.
    bool Scalar(bool typed = false) {
        if (depth_ == 0) return Fail("not a JSON object");
        if (depth_ > 1) return Nested();
        if (typed && (key_ == "EventTime" || key_ == "EventID" || key_ == "Data" || key_ == "GameSessionId" ||
                      key_ == "EventName"))
            return Fail(key_ + " has the wrong type");
        return true;
    }
    // The range is checked before the cast, so 256 inside Data is an error and does not become
    // byte 0.
    bool Number(std::int64_t v, bool isByte) {
        if (depth_ == 2 && inData_) {
            if (!isByte) return Fail("Data holds a value that is not a byte");
            envelope.data.push_back(static_cast<char>(v));
            return true;
        }
        if (depth_ != 1) return Nested();
        if (key_ == "EventTime")
            envelope.eventTime = v;
        else if (key_ == "EventID")
            envelope.eventId = v;
        else if (key_ == "GameSessionId" || key_ == "EventName" || key_ == "Data")
            return Fail(key_ + " has the wrong type");
        return true;
    }

    int depth_ = 0;
    bool inData_ = false;
    std::string key_;
};

// The sealed text's "mac" (Base64 of {"iv","value","mac"}, the mac last); only called once it
// has verified. Base64 from any multiple of 4 decodes alone, so only the tail is decoded.
std::string MacOf(const std::string& sealed) {
    // Starts at a multiple of 4 and keeps at least the last 128 characters: with 300 characters,
    // 172 / 4 * 4 = 172, so 128 are decoded into up to 96 bytes.
    const std::size_t from = sealed.size() > 128 ? (sealed.size() - 128) / 4 * 4 : 0;
    const auto decoded = game::Base64Decode(std::string_view(sealed).substr(from));
    // When no mac can be cut out, the whole sealed text takes its place, so the field still
    // differs between different requests.
    if (!decoded) return sealed;
    const std::string_view text(reinterpret_cast<const char*>(decoded->data()), decoded->size());
    constexpr std::string_view kKey = "\"mac\":\"";
    const auto at = text.rfind(kKey);
    if (at == std::string_view::npos) return sealed;
    const auto close = text.find('"', at + kKey.size());
    if (close == std::string_view::npos) return sealed;
    return std::string(text.substr(at + kKey.size(), close - at - kKey.size()));
}

}  // namespace

// The order matters: MacOf relies on text that Decrypt has accepted, so it runs only after
// decryption and parsing have succeeded.
Envelope OpenEnvelope(std::string_view body, std::string_view key) {
    const std::string sealed = SealedText(body);
    std::string plain;
    try {
        plain = game::CryptUtil::Decrypt(sealed, key);
    } catch (const game::CryptError& e) {
        throw BadRequest(e.what());
    }
    EnvelopeReader reader;
    const bool ok = nlohmann::json::sax_parse(plain, &reader);
    if (!ok || !reader.error.empty())
        throw BadRequest(reader.error.empty() ? "not a JSON object" : reader.error);
    reader.envelope.mac = MacOf(sealed);
    return std::move(reader.envelope);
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

// An empty payload is allowed and means no version was given; anything else must be a JSON object.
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
    // The length is counted in bytes, so characters outside ASCII use up more than one of the 64.
    if (u.updateId.size() > 64) throw BadRequest("UpdateId is longer than 64 characters");
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // Negative differences are valid down to -2147483648; 2147483648 is already refused. The
    // fields stay 64 bits wide, so this check is what lets later code rely on the narrower range.
    for (std::int64_t v : {u.token, u.heart, u.level}) {
        if (v < lo || v > hi) throw BadRequest("a difference is outside the 32-bit range");
    }
    return u;
}

// Type 3 with message "x" gives {"status":"error","message":"x","data":{"error_type":3}}; the
// ordered Json type keeps the fields in this order.
std::string SoftError(int errorType, const std::string& message) {
    return Dump(Json{{"status", "error"}, {"message", message}, {"data", {{"error_type", errorType}}}});
}

}  // namespace api
