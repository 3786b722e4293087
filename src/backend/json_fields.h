// Reading and writing the game API's JSON records: every field written, in declaration order;
// reading ignores unknown keys and leaves missing fields at their defaults, and refuses a field
// of the wrong kind (JsonRecordError).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

using OrderedJson = nlohmann::ordered_json;

class JsonRecordError : public std::runtime_error {
  public:
    explicit JsonRecordError(const std::string& message) : std::runtime_error(message) {}
};

std::string ReadText(const OrderedJson& j, const char* key);
std::vector<std::uint8_t> ReadBytes(const OrderedJson& j, const char* key);
// The object under key, or an empty object when missing.
const OrderedJson& ReadObject(const OrderedJson& j, const char* key);

template <class T>
T ReadNumber(const OrderedJson& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return T{};
    if (it->is_number_unsigned()) {
        const auto v = it->get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
            throw JsonRecordError(std::string(key) + " is out of range");
        }
        return static_cast<T>(v);
    }
    if (!it->is_number_integer()) throw JsonRecordError(std::string(key) + " is not an integer");
    const auto v = it->get<std::int64_t>();
    if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        v > static_cast<std::int64_t>(std::numeric_limits<T>::max())) {
        throw JsonRecordError(std::string(key) + " is out of range");
    }
    return static_cast<T>(v);
}

inline std::int32_t ReadInt(const OrderedJson& j, const char* key) {
    return ReadNumber<std::int32_t>(j, key);
}
inline std::int64_t ReadLong(const OrderedJson& j, const char* key) {
    return ReadNumber<std::int64_t>(j, key);
}

inline OrderedJson BytesJson(const std::vector<std::uint8_t>& bytes) {
    OrderedJson a = OrderedJson::array();
    for (std::uint8_t b : bytes) a.push_back(b);
    return a;
}

inline std::vector<std::uint8_t> Utf8Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

template <class T>
std::string ToJson(const T& record) {
    return OrderedJson(record).dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

// Parses a JSON object into T; throws JsonRecordError when the text is not one.
template <class T>
T FromJson(std::string_view text) {
    const OrderedJson j = OrderedJson::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw JsonRecordError("the text is not a JSON object");
    try {
        return j.get<T>();
    } catch (const nlohmann::json::exception& e) {
        throw JsonRecordError(e.what());
    }
}

}  // namespace game
