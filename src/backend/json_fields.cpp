/*
 * Reads texts, byte lists and nested objects by key: a missing or null value gives an empty
 * result, and another kind throws JsonRecordError naming the key.
 */
#include "backend/json_fields.h"

namespace game {

std::string ReadText(const OrderedJson& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_string()) throw JsonRecordError(std::string(key) + " is not a text");
    return it->get<std::string>();
}

std::vector<std::uint8_t> ReadBytes(const OrderedJson& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return {};
    if (!it->is_array()) throw JsonRecordError(std::string(key) + " is not a byte array");
    std::vector<std::uint8_t> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        // Values such as -1, 256 and 1.0 are refused, so the cast below cannot cut a number short.
        if (!v.is_number_integer() || v.get<std::int64_t>() < 0 || v.get<std::int64_t>() > 255) {
            throw JsonRecordError(std::string(key) + " holds a value that is not a byte");
        }
        out.push_back(static_cast<std::uint8_t>(v.get<std::int64_t>()));
    }
    return out;
}

const OrderedJson& ReadObject(const OrderedJson& j, const char* key) {
    // Static, because the result is returned by reference and must outlive the call. A found
    // object is instead a reference into j, valid only while j is.
    static const OrderedJson kEmpty = OrderedJson::object();
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return kEmpty;
    if (!it->is_object()) throw JsonRecordError(std::string(key) + " is not an object");
    return *it;
}

}  // namespace game
