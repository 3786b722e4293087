// Typed values carried by the multiplayer protocol: each alternative keeps its exact wire width.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace net {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    bool operator==(const Vec3&) const = default;
};

using Bytes = std::vector<uint8_t>;
class Value;
using Table = std::map<std::string, Value>;

// One typed value. Null in a property update removes the key.
class Value {
  public:
    using Storage = std::variant<std::monostate, uint8_t, bool, int16_t, int32_t, int64_t, float, double,
                                 std::string, Bytes, std::vector<int16_t>, std::vector<int32_t>, Vec3, Table>;
    enum class Type : uint8_t {
        Null,
        Byte,
        Bool,
        Int16,
        Int32,
        Int64,
        Float,
        Double,
        String,
        ByteArray,
        Int16Array,
        Int32Array,
        Vector3,
        Dictionary
    };

    Value() = default;
    Value(uint8_t v) : v_(v) {}
    Value(bool v) : v_(v) {}
    Value(int16_t v) : v_(v) {}
    Value(int32_t v) : v_(v) {}
    Value(int64_t v) : v_(v) {}
    Value(float v) : v_(v) {}
    Value(double v) : v_(v) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(Bytes v) : v_(std::move(v)) {}
    Value(std::vector<int16_t> v) : v_(std::move(v)) {}
    Value(std::vector<int32_t> v) : v_(std::move(v)) {}
    Value(Vec3 v) : v_(v) {}
    Value(Table v) : v_(std::move(v)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool IsNull() const { return v_.index() == 0; }
    const Storage& storage() const { return v_; }
    Storage& storage() { return v_; }

    template <class T>
    const T* Get() const {
        return std::get_if<T>(&v_);
    }
    template <class T>
    T* Get() {
        return std::get_if<T>(&v_);
    }
    // Any integer-like value (byte, bool, 16/32/64-bit) as a signed 64-bit integer.
    std::optional<int64_t> AsInteger() const;
    std::optional<double> AsNumber() const;

    bool operator==(const Value& o) const { return v_ == o.v_; }

  private:
    Storage v_;
};

// A value as a 32-bit integer; absent or non-integer values give `fallback`.
int32_t ToInt(const Table& t, const std::string& key, int32_t fallback = 0);
const char* TypeName(Value::Type t);

}  // namespace net
