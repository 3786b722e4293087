// Typed values and messages keep their exact widths through the wire; bad bytes are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "net/protocol.h"
#include "net/state_stream.h"

namespace net {
namespace {

// Turns values and messages into bytes and back, and checks types, sizes and the refusal of bad
// input. RoundTrip writes one value, reads it under the default limits and requires the reader to
// end exactly at the last byte, so reading too little fails as well. Messages go through Encode
// and the decoder for their direction, while state payloads go through StateWriter and
// StateReader, which carry no type tags and so must be read in the order written. The malformed
// cases are built by damaging a valid message or by writing fields by hand after the message's
// number.
Value RoundTrip(const Value& v) {
    Writer w;
    w.Val(v);
    Limits limits;
    Reader r(w.bytes().data(), w.bytes().size(), limits);
    Value out = r.Val();
    EXPECT_TRUE(r.AtEnd());
    return out;
}

TEST(NetCodec, EveryValueTypeRoundTripsWithItsWidth) {
    Table nested{{"a", Value(int16_t(-2))}, {"b", Value(Table{{"c", Value("x")}})}};
    // Several entries sit at the end of their type's range, such as -32768 for 16 bits and the
    // lowest 64-bit integer, where a narrower width or a lost sign would show.
    std::vector<Value> values = {
        Value(),
        Value(uint8_t(255)),
        Value(true),
        Value(int16_t(-32768)),
        Value(int32_t(-123456789)),
        Value(int64_t(std::numeric_limits<int64_t>::min())),
        Value(1.5f),
        Value(-2.25),
        Value(std::string("naïve")),
        Value(Bytes{0, 1, 255}),
        Value(std::vector<int16_t>{-1, 0, 32767}),
        Value(std::vector<int32_t>(6, 0)),
        Value(Vec3{1, -2, 3.5f}),
        Value(nested),
    };
    for (auto& v : values) {
        Value back = RoundTrip(v);
        // The type is checked apart from the value: a 16-bit -2 that came back as a 32-bit -2
        // would still be a failure.
        EXPECT_EQ(back.type(), v.type()) << TypeName(v.type());
        EXPECT_EQ(back, v) << TypeName(v.type());
    }
}

TEST(NetCodec, MinusOneWrittenAsByteReadsBack255) {
    // Converting -1 to an unsigned byte wraps to 255, and the sign cannot be recovered from the
    // wire. A reader of such a property sees 255, not -1.
    Value v(static_cast<uint8_t>(-1));
    Value back = RoundTrip(v);
    ASSERT_EQ(back.type(), Value::Type::Byte);
    EXPECT_EQ(*back.AsInteger(), 255);
    EXPECT_EQ(ToInt(Table{{"health", back}}, "health"), 255);
    // A missing key reads as 0, so the caller cannot tell it from a stored 0.
    EXPECT_EQ(ToInt(Table{}, "health"), 0);
}

TEST(NetCodec, MessagesRoundTrip) {
    c2s::Rpc rpc{4001,
                 "CmdShoot",
                 RpcTarget::AllViaServer,
                 0,
                 {Value(std::vector<int16_t>{10, 20, -30}), Value(int16_t(90))}};
    Bytes b = Encode(ClientMessage(rpc));
    auto m = DecodeClientMessage(kReliableChannel, b.data(), b.size());
    auto* back = std::get_if<c2s::Rpc>(&m);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->viewId, 4001);
    EXPECT_EQ(back->method, "CmdShoot");
    EXPECT_EQ(back->target, RpcTarget::AllViaServer);
    EXPECT_EQ(back->args, rpc.args);

    s2c::JoinedRoom j;
    j.name = "eu-1";
    j.localActor = 2;
    j.players = {PlayerInfo{1, "a", {{"team", Value(uint8_t(0))}}, false}, PlayerInfo{2, "b", {}, true}};
    Bytes jb = Encode(ServerMessage(j));
    auto sm = DecodeServerMessage(kReliableChannel, jb.data(), jb.size());
    auto* jback = std::get_if<s2c::JoinedRoom>(&sm);
    ASSERT_NE(jback, nullptr);
    ASSERT_EQ(jback->players.size(), 2u);
    EXPECT_EQ(jback->players[0].properties, j.players[0].properties);
    EXPECT_TRUE(jback->players[1].inactive);
}

// Ids travel in the widths the game needs and the stream's values untagged, without a type byte
// on the stream channel: a tank's state (14 bytes of values) costs 6 bytes of message around them
// from the relay (view id and sender in 16 bits, sequence, 16-bit relay time), 4 from its owner.
TEST(NetCodec, CompactWireWidths) {
    Bytes tank = StateWriter().Put(int16_t(90)).Put(Vec3{1, 2, 3}).Take();
    ASSERT_EQ(tank.size(), 14u);
    EXPECT_EQ(Encode(ClientMessage(c2s::State{32001, 7, tank})).size(), tank.size() + 4);
    struct Case {
        int32_t sender, view;
    };
    // Owned views carry their owner; scene views (below 1000) any sender 1..32.
    for (Case c : {Case{32, 32001}, Case{1, 1001}, Case{7, 7999}, Case{1, 1}, Case{32, 999}, Case{5, 500}}) {
        Bytes up = Encode(ServerMessage(s2c::StateUpdate{c.sender, c.view, 65535, 4000000.0015, tank}));
        EXPECT_EQ(up.size(), tank.size() + 6);
        auto m = DecodeServerMessage(kStreamChannel, up.data(), up.size());
        auto& back = std::get<s2c::StateUpdate>(m);
        EXPECT_EQ(back.sender, c.sender) << c.view;
        EXPECT_EQ(back.viewId, c.view);
        EXPECT_EQ(back.sequence, 65535);
        EXPECT_DOUBLE_EQ(WidenMillis16(back.serverTime, 4000000.2), 4000000.002) << "whole milliseconds";
        EXPECT_EQ(back.data, tank);
    }
    // A sender that is not the owned view's owner, or ids out of range, do not encode.
    for (Case c : {Case{3, 2001}, Case{0, 5}, Case{33, 5}, Case{1, 0}, Case{1, 33000}})
        EXPECT_THROW(Encode(ServerMessage(s2c::StateUpdate{c.sender, c.view, 0, 0, {}})), DecodeError)
            << c.sender << " " << c.view;
    // What no relay sends is refused: a scene view without a sender, a scene id of 1000 and up.
    for (Bytes bad : {Bytes{5, 0, 0, 0, 0, 0}, Bytes{0xe8, 0x83, 0, 0, 0, 0}})
        EXPECT_THROW(DecodeServerMessage(kStreamChannel, bad.data(), bad.size()), DecodeError);
    int16_t yaw = 0;
    Vec3 pos;
    Bytes values = Encode(ServerMessage(s2c::StateUpdate{1, 1001, 0, 0, tank}));
    auto decoded = DecodeServerMessage(kStreamChannel, values.data(), values.size());
    StateReader rv(std::get<s2c::StateUpdate>(decoded).data);
    EXPECT_TRUE(rv.Get(yaw) && rv.Get(pos) && rv.AtEnd());
    EXPECT_EQ(yaw, 90);
    EXPECT_EQ(pos, (Vec3{1, 2, 3}));
    EXPECT_FALSE(rv.Get(yaw)) << "nothing left";

    // A value that does not fit its wire width is refused, never cut.
    EXPECT_THROW(Encode(ClientMessage(c2s::Destroy{40000})), DecodeError);
    EXPECT_THROW(Encode(ClientMessage(c2s::SetPlayerProps{256, {}})), DecodeError);
    EXPECT_THROW(Encode(ServerMessage(s2c::PlayerLeft{-1, false})), DecodeError);
    Bytes nan = StateWriter().Put(std::nanf("")).Take();
    float f = 0;
    EXPECT_FALSE(StateReader(nan).Get(f));
}

// The relay's 16-bit stamps widen to the latest relay time with those bits no later than a second
// past the receiver's estimate: a stamp from the last minute reads right across a wrap.
TEST(NetCodec, RelayTimeStampsWidenAcrossTheirWrap) {
    struct Case {
        double sent, now;
    };
    for (Case c : {Case{0.005, 0.5}, Case{12.345, 12.4}, Case{65.530, 65.6}, Case{65.536, 65.537},
                   Case{131.1, 131.0}, Case{100000.25, 100030}, Case{100000.25, 100000.0}})
        EXPECT_NEAR(WidenMillis16(std::fmod(c.sent * 1000, 65536) / 1000, c.now), c.sent, 1e-9)
            << c.sent << " at " << c.now;
}

// Every string field of a message and every table key names something: valid UTF-8 without
// control characters, so it can be shown and logged as it stands. String values are free.
TEST(NetCodec, NamesAndKeysAreCleanUtf8) {
    for (const char* good : {"", "arena", "Zürich", "東京", "☃ 🐙", "tab-free name"})
        EXPECT_TRUE(IsCleanName(good)) << good;
    for (const char* bad :
         {"a\nb", "a\rb", "\x1b[2J", "a\tb", "del\x7f", "c1\xc2\x85", "bad\xff", "cut\xe6\x9d",
          "overlong\xc0\xaf", "surrogate\xed\xa0\x80", "past\xf4\x90\x80\x80"})
        EXPECT_FALSE(IsCleanName(bad)) << bad;
    for (const ClientMessage& m :
         {ClientMessage(c2s::JoinRoom{"a\nb"}), ClientMessage(c2s::SetRoomProps{{{"k\n", Value(1)}}}),
          ClientMessage(c2s::Rpc{1001, "m\x1b", RpcTarget::All, 0, {}})}) {
        Bytes b = Encode(m);
        EXPECT_THROW(DecodeClientMessage(kReliableChannel, b.data(), b.size()), DecodeError);
    }
    Bytes text = Encode(ClientMessage(c2s::SetRoomProps{{{"chat", Value(std::string("line\nline"))}}}));
    EXPECT_NO_THROW(DecodeClientMessage(kReliableChannel, text.data(), text.size()));
}

// One short key and one integer keep the layout fixed. The tests overwrite bytes 0 and 6 of it, so
// a change to this message moves those offsets.
Bytes Valid() {
    return Encode(ClientMessage(c2s::SetRoomProps{{{"k", Value(int32_t(1))}}}));
}

TEST(NetCodec, MalformedInputIsRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    Bytes truncated = Valid();
    truncated.pop_back();
    Bytes trailing = Valid();
    trailing.push_back(0);
    Bytes badType = Valid();
    badType[0] = 200;
    Bytes badValueType = Valid();
    badValueType[6] = 99;  // type byte of the value after key "k"
    Writer longString;
    longString.U8(4);  // JoinRoom
    longString.Str(std::string(5000, 'x'));
    Writer deep;
    deep.U8(7);  // SetRoomProps
    Value v(int32_t(1));
    for (int i = 0; i < 10; ++i) v = Value(Table{{"t", v}});
    deep.Tab(*v.Get<Table>());
    Writer badBool;
    badBool.U8(5);  // LeaveRoom
    badBool.U8(2);
    Writer nan;
    nan.U8(16);  // Ping
    nan.F64(std::nan(""));
    Writer badTarget = {};
    badTarget.U8(13);  // Rpc
    badTarget.U16(1);
    badTarget.Str("m");
    badTarget.U8(42);
    std::vector<Case> cases = {
        {"empty", {}},
        {"truncated", truncated},
        {"trailing bytes", trailing},
        {"unknown message", badType},
        {"unknown value type", badValueType},
        {"string over bound", longString.Take()},
        {"tables too deep", deep.Take()},
        {"bool out of range", badBool.Take()},
        {"not a number", nan.Take()},
        {"call target out of range", badTarget.Take()},
        {"over size bound", Bytes(kMaxClientMessage + 1, 0)},
    };
    for (auto& c : cases)
        EXPECT_THROW(DecodeClientMessage(kReliableChannel, c.bytes.data(), c.bytes.size()), DecodeError)
            << c.what;
}

}  // namespace
}  // namespace net
