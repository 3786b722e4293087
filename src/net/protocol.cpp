/*
 * Turns client and server messages into bytes and back. Each message lists its members once
 * through Fields; Put visits that list to write and Get visits the same list to read, so both
 * directions share one layout and order. A message starts with a type byte, its index in the
 * variant, except the one stream message, which the channel alone identifies. Values that do not
 * fit the wire and malformed input end in a DecodeError, so callers of both Encode and the
 * decoders must be ready for it.
 */
#include "net/protocol.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace net {

bool IsBuffered(RpcTarget t) {
    return t == RpcTarget::AllBuffered || t == RpcTarget::OthersBuffered ||
           t == RpcTarget::AllBufferedViaServer;
}
bool IsViaServer(RpcTarget t) {
    return t == RpcTarget::AllViaServer || t == RpcTarget::AllBufferedViaServer;
}

namespace {

// Tests whether a type can list its fields to a generic visitor. Put and Get assert it in their
// last branch, so an unsupported field type stops the build.
template <class T>
concept HasFields = requires(T t) {
    t.Fields([](auto&...) {});
};

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

// Checks the range before casting, so nothing is written when it throws: 300 for a uint8_t is
// refused, while -1 for an int8_t goes out as 0xff. W must be one or two bytes wide, as no other
// width is written.
template <class W, class T>
void PutNarrow(Writer& w, T v) {
    if (v < std::numeric_limits<W>::min() || v > std::numeric_limits<W>::max())
        throw DecodeError("value outside its wire width");
    if constexpr (sizeof(W) == 1) w.U8(static_cast<uint8_t>(v));
    if constexpr (sizeof(W) == 2) w.U16(static_cast<uint16_t>(static_cast<W>(v)));
}

// The comma fold writes fields strictly left to right, which fixes their order on the wire.
// Overloads for the wrapper types win over the general One at the end.
struct Put {
    Writer& w;
    template <class... T>
    void operator()(const T&... xs) {
        (One(xs), ...);
    }
    template <class W, class T>
    void One(const Narrow<W, T>& x) {
        PutNarrow<W>(w, x.v);
    }
    template <class T>
    void One(const Millis32<T>& x) {
        // Modulo 2^32 ms; a time that is no time (negative, not finite) goes out as 0.
        double ms = std::fmod(x.seconds * 1000.0, 4294967296.0);
        // For example 4294968 s is 4294968000 ms and leaves as 704. Rounding can reach 2^32
        // itself, which the cast wraps to 0, in keeping with the modulo.
        uint32_t wire = std::isfinite(ms) && ms > 0 ? static_cast<uint32_t>(std::llround(ms)) : 0;
        w.U32(wire);
    }
    template <class T>
    void One(const Millis16<T>& x) {
        double ms = std::fmod(x.seconds * 1000.0, 65536.0);
        // 70 s is 70000 ms and leaves as 4464; WidenMillis16 can restore the lost part from a
        // nearby clock. The mask turns a value rounded up to 65536 into 0.
        w.U16(std::isfinite(ms) && ms > 0 ? static_cast<uint16_t>(std::llround(ms) & 0xffff) : 0);
    }
    template <class T>
    void One(const ViewAndSender<T>& x) {
        // An actor's own view implies its sender by division, so the id travels alone with the top
        // bit clear.
        if (x.view >= kViewsPerActor && x.view <= kMaxViewId && x.sender == x.view / kViewsPerActor)
            return w.U16(static_cast<uint16_t>(x.view));
        // A scene view does not tell its sender, so the top bit marks a packed form: five bits of
        // sender minus one, then ten bits of view. View 5 from sender 3 gives 0x8805. This needs
        // kMaxActor to be at most 32 and kViewsPerActor at most 1024.
        if (x.view >= 1 && x.view < kViewsPerActor && x.sender >= 1 && x.sender <= kMaxActor)
            return w.U16(static_cast<uint16_t>(0x8000 | (x.sender - 1) << 10 | x.view));
        throw DecodeError("view id and sender do not fit the stream's view field");
    }
    template <class T>
    void One(const Tail<T>& x) {
        // Written without a length, so a tail must be the last field: the reader takes everything
        // left.
        w.Raw(x.bytes.data(), x.bytes.size());
    }
    template <class T>
    void One(const T& x) {
        if constexpr (std::is_same_v<T, bool>) {
            w.U8(x ? 1 : 0);
        } else if constexpr (std::is_enum_v<T>) {
            One(static_cast<std::underlying_type_t<T>>(x));
        } else if constexpr (std::is_same_v<T, uint8_t>) {
            w.U8(x);
        } else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, int16_t>) {
            w.U16(static_cast<uint16_t>(x));
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
            w.U32(static_cast<uint32_t>(x));
        } else if constexpr (std::is_same_v<T, double>) {
            w.F64(x);
        } else if constexpr (std::is_same_v<T, std::string>) {
            w.Str(x);
        } else if constexpr (std::is_same_v<T, Table>) {
            w.Tab(x);
        } else if constexpr (std::is_same_v<T, Value>) {
            w.Val(x);
        } else if constexpr (std::is_same_v<T, Vec3>) {
            w.F32(x.x), w.F32(x.y), w.F32(x.z);
        } else if constexpr (std::is_same_v<T, Quat>) {
            w.F32(x.x), w.F32(x.y), w.F32(x.z), w.F32(x.w);
        } else if constexpr (IsVector<T>::value) {
            w.U16(static_cast<uint16_t>(x.size()));
            for (auto& e : x) One(e);
        } else {
            static_assert(HasFields<T>);
            x.Fields(*this);
        }
    }
};

// Mirrors Put branch by branch; a change to one needs the same change in the other. It takes
// forwarding references so that wrappers made on the spot inside Fields can bind.
struct Get {
    Reader& r;
    template <class... T>
    void operator()(T&&... xs) {
        (One(xs), ...);
    }
    template <class W, class T>
    void One(Narrow<W, T>& x) {
        W raw;
        if constexpr (sizeof(W) == 1) raw = static_cast<W>(r.U8());
        if constexpr (sizeof(W) == 2) raw = static_cast<W>(r.U16());
        // Going through W restores the sign: 0xff read as int8_t becomes -1 in the wider field.
        x.v = raw;
    }
    template <class T>
    void One(Millis32<T>& x) {
        x.seconds = r.U32() / 1000.0;
    }
    template <class T>
    void One(Millis16<T>& x) {
        x.seconds = r.U16() / 1000.0;
    }
    template <class T>
    void One(ViewAndSender<T>& x) {
        uint16_t wire = r.U16();
        if (wire & 0x8000) {
            // Undoes the packing: 0x8805 gives sender 2 + 1 = 3 and view 5.
            x.sender = ((wire >> 10) & 31) + 1;
            x.view = wire & 1023;
            if (x.view == 0 || x.view >= kViewsPerActor) throw DecodeError("scene view id out of range");
        } else {
            x.view = wire;
            x.sender = wire / kViewsPerActor;
            // With the top bit clear, an id below kViewsPerActor divides to 0, which is no actor.
            if (x.sender == 0) throw DecodeError("a scene view's state without its sender");
        }
    }
    template <class T>
    void One(Tail<T>& x) {
        x.bytes = r.RestBytes();
    }
    template <class E>
    void Enum(E& x, int lo, int hi) {
        std::underlying_type_t<E> raw;
        One(raw);
        // Checked on the raw number before the cast, so no unnamed value beyond the bounds enters
        // the program.
        if (raw < lo || raw > hi) throw DecodeError("enumeration out of range");
        x = static_cast<E>(raw);
    }
    template <class T>
    void One(T& x) {
        if constexpr (std::is_same_v<T, bool>) {
            x = r.Bool();
        } else if constexpr (std::is_same_v<T, RpcTarget>) {
            // The bounds here name particular enumerators, so one numbered higher is refused until
            // its bound is raised. An enum without a branch of its own fails the assertion below
            // at build time.
            Enum(x, 0, static_cast<int>(RpcTarget::AllBufferedViaServer));
        } else if constexpr (std::is_same_v<T, OpKind>) {
            Enum(x, 0, static_cast<int>(OpKind::Rpc));
        } else if constexpr (std::is_same_v<T, OpError>) {
            Enum(x, 1, static_cast<int>(OpError::NotAllowed));
        } else if constexpr (std::is_same_v<T, uint8_t>) {
            x = r.U8();
        } else if constexpr (std::is_same_v<T, uint16_t> || std::is_same_v<T, int16_t>) {
            x = static_cast<T>(r.U16());
        } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>) {
            x = static_cast<T>(r.U32());
        } else if constexpr (std::is_same_v<T, double>) {
            x = r.F64();
        } else if constexpr (std::is_same_v<T, std::string>) {
            x = r.Name();  // every string field of a message names something
        } else if constexpr (std::is_same_v<T, Table>) {
            x = r.Tab();
        } else if constexpr (std::is_same_v<T, Value>) {
            x = r.Val();
        } else if constexpr (std::is_same_v<T, Vec3>) {
            x.x = r.F32(), x.y = r.F32(), x.z = r.F32();
        } else if constexpr (std::is_same_v<T, Quat>) {
            x.x = r.F32(), x.y = r.F32(), x.z = r.F32(), x.w = r.F32();
        } else if constexpr (IsVector<T>::value) {
            size_t n = r.Count();
            x.clear();
            x.reserve(n);
            for (size_t i = 0; i < n; ++i) One(x.emplace_back());
        } else {
            static_assert(HasFields<T>);
            x.Fields(*this);
        }
    }
};

// Finds a type's position at compile time; a type that is not in the variant fails to build.
template <class T, class Variant, size_t I = 0>
constexpr size_t IndexOf() {
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Variant>, T>)
        return I;
    else
        return IndexOf<T, Variant, I + 1>();
}
// The one message type of the stream channel, which travels without its type byte.
template <class Variant>
constexpr size_t kStreamIndex = std::is_same_v<Variant, ClientMessage>
                                    ? IndexOf<c2s::State, ClientMessage>()
                                    : IndexOf<s2c::StateUpdate, ServerMessage>();

template <class Variant>
Bytes EncodeVariant(const Variant& m) {
    Writer w;
    // The index is the wire number, so reordering or inserting alternatives changes the protocol.
    if (m.index() != kStreamIndex<Variant>) w.U8(static_cast<uint8_t>(m.index()));
    std::visit([&](const auto& msg) { msg.Fields(Put{w}); }, m);
    return w.Take();
}

// Turns the run-time index into a type by trying each alternative in turn: index 2 passes 0 and 1,
// then reads the third. Running past the last one throws.
template <class Variant, size_t I = 0>
Variant DecodeAlternative(size_t index, Reader& r) {
    if constexpr (I < std::variant_size_v<Variant>) {
        if (index == I) {
            std::variant_alternative_t<I, Variant> msg;
            msg.Fields(Get{r});
            return Variant(std::move(msg));
        }
        return DecodeAlternative<Variant, I + 1>(index, r);
    } else {
        throw DecodeError("unknown message type");
    }
}

template <class Variant>
Variant DecodeVariant(uint8_t channel, const uint8_t* data, size_t size, const Limits& limits) {
    Reader r(data, size, limits);
    size_t type = channel == kStreamChannel ? kStreamIndex<Variant> : r.U8();
    // Off the stream channel a stream message has its type byte; the relay refuses it there.
    Variant m = DecodeAlternative<Variant>(type, r);
    // Leftover bytes mean the sender's layout differs from ours, so the whole message is refused.
    if (!r.AtEnd()) throw DecodeError("trailing bytes after message");
    return m;
}

}  // namespace

Bytes Encode(const ClientMessage& m) {
    return EncodeVariant(m);
}
Bytes Encode(const ServerMessage& m) {
    return EncodeVariant(m);
}

// Send a message on the channel given here: the stream message has no type byte, and on the
// reliable channel its first byte would be read as one.
uint8_t ChannelOf(const ClientMessage& m) {
    return m.index() == kStreamIndex<ClientMessage> ? kStreamChannel : kReliableChannel;
}
uint8_t ChannelOf(const ServerMessage& m) {
    return m.index() == kStreamIndex<ServerMessage> ? kStreamChannel : kReliableChannel;
}

ClientMessage DecodeClientMessage(uint8_t channel, const uint8_t* data, size_t size, const Limits& limits) {
    // Refused by size before any byte is parsed.
    if (size > kMaxClientMessage) throw DecodeError("message over size bound");
    return DecodeVariant<ClientMessage>(channel, data, size, limits);
}

ServerMessage DecodeServerMessage(uint8_t channel, const uint8_t* data, size_t size, const Limits& limits) {
    if (size > kMaxServerMessage) throw DecodeError("message over size bound");
    return DecodeVariant<ServerMessage>(channel, data, size, limits);
}

// Picks the latest time not beyond now + 1 s whose low 16 bits of milliseconds match the stamp.
// With stamp 4.464 and now 70.1 the limit is 71100, the distance back is 1100, and the result is
// 70.0. The extra second allows for a sender slightly ahead; stamps more than about 64.5 s old
// come out too late.
double WidenMillis16(double stamp, double now) {
    const int64_t low = std::llround(stamp * 1000) & 0xffff;
    const int64_t limit = std::llround((now + 1) * 1000);
    const int64_t t = limit - ((limit - low) & 0xffff);
    // Near the clock's start the step back can pass zero: stamp 3.0 at now 0.5 gives -62536, so
    // the stamp itself is returned.
    return (t < 0 ? low : t) / 1000.0;
}

}  // namespace net
