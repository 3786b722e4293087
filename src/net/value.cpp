/*
 * Converts typed protocol values to plain numbers and type names. AsInteger accepts only the
 * integer-like types, and both AsNumber and ToInt build on it, so a new integer type needs a case
 * there alone.
 */
#include "net/value.h"

namespace net {

std::optional<int64_t> Value::AsInteger() const {
    switch (type()) {
        case Type::Byte:
            return *Get<uint8_t>();
        case Type::Bool:
            return *Get<bool>() ? 1 : 0;
        case Type::Int16:
            return *Get<int16_t>();
        case Type::Int32:
            return *Get<int32_t>();
        case Type::Int64:
            return *Get<int64_t>();
        default:
            return std::nullopt;
    }
}

std::optional<double> Value::AsNumber() const {
    if (auto i = AsInteger()) return static_cast<double>(*i);
    if (auto* f = Get<float>()) return *f;
    if (auto* d = Get<double>()) return *d;
    return std::nullopt;
}

int32_t ToInt(const Table& t, const std::string& key, int32_t fallback) {
    auto it = t.find(key);
    if (it == t.end()) return fallback;
    // Key present but not integer-like, such as a float 2.0 or a string, also ends in the
    // fallback; a true bool gives 1.
    if (auto i = it->second.AsInteger()) return static_cast<int32_t>(*i);
    return fallback;
}

const char* TypeName(Value::Type t) {
    // Indexed by the enum's value, so the order must follow Value::Type exactly.
    static const char* names[] = {"null",        "byte",        "bool",    "int16",  "int32",
                                  "int64",       "float",       "double",  "string", "byte array",
                                  "int16 array", "int32 array", "vector3", "table"};
    auto i = static_cast<size_t>(t);
    return i < std::size(names) ? names[i] : "unknown";
}

}  // namespace net
