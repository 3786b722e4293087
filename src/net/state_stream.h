// A view's state-stream payload: values one after another in their own widths, without type tags.
// The owner writes them and every other copy of the view reads them back in the same order.
#pragma once

#include <cmath>
#include <cstring>
#include <type_traits>

#include "net/protocol.h"

namespace net {

template <class T>
concept StreamValue = std::is_arithmetic_v<T> || std::is_same_v<T, Vec3> || std::is_same_v<T, Quat>;

class StateWriter {
  public:
    template <StreamValue T>
    StateWriter& Put(const T& v) {
        if constexpr (std::is_same_v<T, bool>) {
            out_.push_back(v ? 1 : 0);
        } else {
            const auto* p = reinterpret_cast<const uint8_t*>(&v);
            out_.insert(out_.end(), p, p + sizeof(T));
        }
        return *this;
    }
    Bytes Take() { return std::move(out_); }

  private:
    Bytes out_;
};

class StateReader {
  public:
    explicit StateReader(const Bytes& data) : p_(data.data()), end_(data.data() + data.size()) {}
    // False (and `out` untouched) when too few bytes are left or a float is not finite.
    template <StreamValue T>
    bool Get(T& out) {
        if (static_cast<size_t>(end_ - p_) < sizeof(T)) return false;
        if constexpr (std::is_same_v<T, bool>) {
            if (*p_ > 1) return false;
            out = *p_++ == 1;
            return true;
        }
        T v;
        std::memcpy(&v, p_, sizeof(T));
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(v)) return false;
        } else if constexpr (std::is_same_v<T, Vec3>) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return false;
        } else if constexpr (std::is_same_v<T, Quat>) {
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w))
                return false;
        }
        p_ += sizeof(T);
        out = v;
        return true;
    }
    bool AtEnd() const { return p_ == end_; }

  private:
    const uint8_t* p_;
    const uint8_t* end_;
};

static_assert(sizeof(Vec3) == 12 && sizeof(Quat) == 16, "stream values are packed floats");

}  // namespace net
