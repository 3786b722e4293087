// Bounded little-endian reader and writer for protocol messages and typed values.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/value.h"

namespace net {

// Raised by Reader on truncated, oversized or ill-typed input; never crosses a message boundary.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A name or key (nickname, room name, property key, ...): valid UTF-8 without control characters
// (C0, DEL and C1), so it can be shown and logged as it stands.
bool IsCleanName(std::string_view s);

// Upper bounds every decoded message is checked against.
struct Limits {
    size_t maxString = 1024;
    size_t maxArray = 2048;
    size_t maxTableEntries = 64;
    int maxDepth = 3;
    size_t maxListItems = 256;
};

class Writer {
  public:
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void U64(uint64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Str(std::string_view s);
    void Val(const Value& v);
    void Tab(const Table& t);
    void Raw(const void* p, size_t n);
    const Bytes& bytes() const { return out_; }
    Bytes Take() { return std::move(out_); }

  private:
    Bytes out_;
};

class Reader {
  public:
    Reader(const uint8_t* data, size_t size, const Limits& limits)
        : p_(data), end_(data + size), lim_(limits) {}
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    uint64_t U64();
    float F32();
    double F64();
    bool Bool();
    std::string Str();
    // A string that names something (see IsCleanName); anything else is refused.
    std::string Name();
    Value Val() { return Val(0); }
    Table Tab() { return Tab(0); }
    // A list length prefix, checked against the list bound.
    size_t Count();
    // Everything left of the message, as it stands.
    Bytes RestBytes();
    bool AtEnd() const { return p_ == end_; }
    const Limits& limits() const { return lim_; }

  private:
    Value Val(int depth);
    Table Tab(int depth);
    void Raw(void* out, size_t n);
    size_t Length(size_t max, size_t elementSize);
    const uint8_t* p_;
    const uint8_t* end_;
    const Limits& lim_;
};

}  // namespace net
