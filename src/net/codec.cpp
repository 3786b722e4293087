/*
 * Converts strings, typed values and nested tables to little-endian bytes and back. Writer appends
 * to a growing buffer and checks no sizes, while Reader walks a byte range and throws DecodeError
 * as soon as a read passes the end or a length passes its Limits. Val and Tab call one another on
 * both sides, so a table may hold tables; when reading, a depth argument stops the recursion.
 */
#include "net/codec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace net {

// Numbers are copied to and from memory as they lie, with no byte swapping, so the host's own byte
// order becomes the wire order.
static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");

void Writer::Raw(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    out_.insert(out_.end(), b, b + n);
}

// The prefix holds 16 bits while Raw copies the whole string, so callers must stay at or below
// 65535 bytes.
void Writer::Str(std::string_view s) {
    U16(static_cast<uint16_t>(s.size()));
    Raw(s.data(), s.size());
}

void Writer::Tab(const Table& t) {
    U16(static_cast<uint16_t>(t.size()));
    for (auto& [k, v] : t) {
        Str(k);
        Val(v);
    }
}

void Writer::Val(const Value& v) {
    U8(static_cast<uint8_t>(v.type()));
    std::visit(
        [this](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
            } else if constexpr (std::is_same_v<T, bool>) {
                U8(x ? 1 : 0);
            } else if constexpr (std::is_arithmetic_v<T>) {
                Raw(&x, sizeof(T));
            } else if constexpr (std::is_same_v<T, std::string>) {
                Str(x);
            } else if constexpr (std::is_same_v<T, Vec3>) {
                F32(x.x), F32(x.y), F32(x.z);
            } else if constexpr (std::is_same_v<T, Table>) {
                Tab(x);
            } else {  // byte, int16 and int32 arrays
                // The prefix counts elements, not bytes: three int32 values give 3 followed by 12
                // bytes.
                U16(static_cast<uint16_t>(x.size()));
                Raw(x.data(), x.size() * sizeof(typename T::value_type));
            }
        },
        v.storage());
}

void Reader::Raw(void* out, size_t n) {
    // Comparing with the bytes left avoids forming a pointer past the end.
    if (static_cast<size_t>(end_ - p_) < n) throw DecodeError("message truncated");
    std::memcpy(out, p_, n);
    p_ += n;
}

uint8_t Reader::U8() {
    uint8_t v;
    Raw(&v, 1);
    return v;
}
uint16_t Reader::U16() {
    uint16_t v;
    Raw(&v, 2);
    return v;
}
uint32_t Reader::U32() {
    uint32_t v;
    Raw(&v, 4);
    return v;
}
uint64_t Reader::U64() {
    uint64_t v;
    Raw(&v, 8);
    return v;
}
float Reader::F32() {
    float v;
    Raw(&v, 4);
    if (!std::isfinite(v)) throw DecodeError("non-finite float");
    return v;
}
double Reader::F64() {
    double v;
    Raw(&v, 8);
    if (!std::isfinite(v)) throw DecodeError("non-finite double");
    return v;
}
bool Reader::Bool() {
    uint8_t b = U8();
    if (b > 1) throw DecodeError("bool out of range");
    return b == 1;
}

// Both checks come before the caller allocates: 1000 int32 elements pass the default bound of 2048
// but still need 4000 bytes left in the message.
size_t Reader::Length(size_t max, size_t elementSize) {
    size_t n = U16();
    if (n > max) throw DecodeError("length over bound");
    if (n * elementSize > static_cast<size_t>(end_ - p_)) throw DecodeError("message truncated");
    return n;
}

Bytes Reader::RestBytes() {
    Bytes out(p_, end_);
    p_ = end_;
    return out;
}

size_t Reader::Count() {
    return Length(lim_.maxListItems, 1);
}

bool IsCleanName(std::string_view s) {
    auto* p = reinterpret_cast<const unsigned char*>(s.data());
    auto* end = p + s.size();
    while (p < end) {
        unsigned c = *p;
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7f) return false;
            ++p;
            continue;
        }
        // Number of continuation bytes: 0xc3 gives 1, 0xe2 gives 2, and a stray 0x80 to 0xbf gives
        // -1. The length test below refuses a sequence cut off by the end of the string.
        int n = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : -1;
        if (n < 0 || c > 0xf4 || end - p <= n) return false;
        uint32_t cp = c & (0x3f >> n);
        for (int i = 1; i <= n; ++i) {
            if ((p[i] & 0xc0) != 0x80) return false;
            cp = cp << 6 | (p[i] & 0x3f);
        }
        // Smallest code point allowed per sequence length: 0xc0 0x80 decodes to 0, below 0x80, and
        // is refused.
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        // Overlong forms, surrogates, past U+10FFFF, and the C1 controls.
        if (cp < kLeast[n] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff || cp < 0xa0) return false;
        p += n + 1;
    }
    return true;
}

std::string Reader::Name() {
    std::string s = Str();
    if (!IsCleanName(s)) throw DecodeError("name is not UTF-8 without control characters");
    return s;
}

std::string Reader::Str() {
    size_t n = Length(lim_.maxString, 1);
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
}

// The outermost table has depth 0, so a maxDepth of 3 admits four levels.
Table Reader::Tab(int depth) {
    if (depth > lim_.maxDepth) throw DecodeError("tables nested too deep");
    // The shortest entry takes 3 bytes: two for an empty key's length and one for a null's type.
    size_t n = Length(lim_.maxTableEntries, 3);
    Table t;
    for (size_t i = 0; i < n; ++i) {
        std::string key = Name();
        Value v = Val(depth);
        // A repeated key fails the message instead of silently keeping the first value.
        if (!t.emplace(std::move(key), std::move(v)).second) throw DecodeError("duplicate table key");
    }
    return t;
}

// n must already have passed Length, since the vector is sized before the first read.
template <class T>
static std::vector<T> ReadArray(Reader& r, size_t n) {
    std::vector<T> out(n);
    for (auto& x : out) {
        if constexpr (sizeof(T) == 1) x = static_cast<T>(r.U8());
        if constexpr (sizeof(T) == 2) x = static_cast<T>(r.U16());
        if constexpr (sizeof(T) == 4) x = static_cast<T>(r.U32());
    }
    return out;
}

Value Reader::Val(int depth) {
    auto type = static_cast<Value::Type>(U8());
    switch (type) {
        case Value::Type::Null:
            return Value();
        case Value::Type::Byte:
            return Value(U8());
        case Value::Type::Bool:
            return Value(Bool());
        case Value::Type::Int16:
            return Value(static_cast<int16_t>(U16()));
        case Value::Type::Int32:
            return Value(static_cast<int32_t>(U32()));
        case Value::Type::Int64:
            return Value(static_cast<int64_t>(U64()));
        case Value::Type::Float:
            return Value(F32());
        case Value::Type::Double:
            return Value(F64());
        case Value::Type::String:
            return Value(Str());
        case Value::Type::ByteArray:
            return Value(ReadArray<uint8_t>(*this, Length(lim_.maxArray, 1)));
        case Value::Type::Int16Array:
            return Value(ReadArray<int16_t>(*this, Length(lim_.maxArray, 2)));
        case Value::Type::Int32Array:
            return Value(ReadArray<int32_t>(*this, Length(lim_.maxArray, 4)));
        case Value::Type::Vector3: {
            Vec3 v;
            v.x = F32(), v.y = F32(), v.z = F32();
            return Value(v);
        }
        case Value::Type::Dictionary:
            return Value(Tab(depth + 1));
    }
    // The switch has no default, so a type byte outside the enumerators ends up here.
    throw DecodeError("unknown value type");
}

}  // namespace net
