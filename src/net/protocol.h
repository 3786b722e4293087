// The relay protocol: message structs, their wire order and bounds. A message is one type byte
// (its index in ClientMessage or ServerMessage) followed by its fields in declaration order.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "net/codec.h"
#include "net/value.h"

namespace net {

inline constexpr uint16_t kProtocolVersion = 3;
inline constexpr uint8_t kReliableChannel = 0;  // room operations, properties, calls: one order
inline constexpr uint8_t kStreamChannel = 1;    // per-object state stream: unreliable, sequenced
inline constexpr uint8_t kChannelCount = 2;

inline constexpr size_t kMaxClientMessage = 4096;   // any client message on the reliable channel
inline constexpr size_t kMaxStreamMessage = 512;    // one state-stream message
inline constexpr size_t kMaxServerMessage = 65536;  // a server message (a room snapshot is the largest)

// Actor numbers and view ids: view id = owner actor x 1000 + n; scene views are below 1000.
inline constexpr int kMaxActor = 32;
inline constexpr int kViewsPerActor = 1000;
inline constexpr int kMaxViewId = 32767;

// Room state bounds, chosen so that a join snapshot of a full room always fits one server message.
inline constexpr size_t kMaxNickname = 64;  // bytes; the relay cuts longer nicknames
inline constexpr size_t kMaxRoomName = 64;
inline constexpr size_t kMaxLobbyKeys = 16;
inline constexpr size_t kMaxLobbyKeyLength = 64;
inline constexpr size_t kMaxRoomPropertyBytes = 16384;   // the room table, encoded
inline constexpr size_t kMaxPlayerPropertyBytes = 1024;  // one player's table, encoded
inline constexpr size_t kMaxPropertyKeys = 64;           // keys of one property table
// Room keys of the service itself (scene sync): written by the master client only.
inline constexpr const char* kServiceKeyPrefix = "net.";
// Largest server time (seconds) a client accepts: about three years of relay uptime.
inline constexpr double kMaxServerTime = 1e8;

enum class RpcTarget : uint8_t {
    All,
    Others,
    MasterClient,
    Player,
    AllViaServer,
    AllBuffered,
    OthersBuffered,
    AllBufferedViaServer,
};
bool IsBuffered(RpcTarget t);
bool IsViaServer(RpcTarget t);

// Error codes of failed room operations.
enum class OpError : int16_t {
    NoMatchFound = 1,
    RoomExists = 2,
    RoomNotFound = 3,
    RoomFull = 4,
    RoomClosed = 5,
    InvalidOptions = 6,
    AlreadyInRoom = 7,
    TooManyRooms = 8,
    LimitExceeded = 9,  // a write or cached event over its bound or the sender's quota
    NotAllowed = 10,    // a write the sender may not make
};
// What a failed operation was: the three ways into a room, then refused requests inside one.
enum class OpKind : uint8_t {
    CreateRoom,
    JoinRandom,
    JoinRoom,
    SetPlayerProps,
    SetRoomProps,
    Instantiate,
    Rpc
};

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    bool operator==(const Quat&) const = default;
};

// A field that travels narrower than its type: actor numbers as a byte, view ids as 16 bits. A value
// that does not fit the wire width is refused when encoding.
template <class W, class T>
struct Narrow {
    T& v;
};
template <class W, class T>
Narrow<W, T> As(T& v) {
    return {v};
}
// Relay time: seconds in memory, whole milliseconds modulo 2^32 (about 49.7 days) on the wire.
template <class T>
struct Millis32 {
    T& seconds;
};
template <class T>
Millis32<T> AsMillis(T& seconds) {
    return {seconds};
}
// Relay time on the state stream: whole milliseconds modulo 2^16 on the wire. Decoding gives the
// stamp alone (0..65.535 s); the receiver widens it with WidenMillis16.
template <class T>
struct Millis16 {
    T& seconds;
};
template <class T>
Millis16<T> AsMillis16(T& seconds) {
    return {seconds};
}
// The relay time a 16-bit stamp stands for: the latest time with those low bits no later than a
// second past `now` (the receiver's estimate of relay time), so stamps up to a minute old read right.
double WidenMillis16(double stamp, double now);
// A relayed state's view id and sender in 16 bits: an owned view (1000 and up) as itself, its
// sender being its owner; a scene view (below 1000) with the top bit set, the sender - 1 in the
// next 5 bits and the id in the low 10. Any other pair does not encode.
template <class T>
struct ViewAndSender {
    T& view;
    T& sender;
};
template <class T>
ViewAndSender<T> AsViewAndSender(T& view, T& sender) {
    return {view, sender};
}
// The state stream's payload: the sender's bytes, untagged, to the end of the message.
template <class T>
struct Tail {
    T& bytes;
};
template <class T>
Tail<T> Rest(T& bytes) {
    return {bytes};
}

#define NET_FIELDS(...)        \
    template <class F>         \
    void Fields(F&& f) {       \
        f(__VA_ARGS__);        \
    }                          \
    template <class F>         \
    void Fields(F&& f) const { \
        f(__VA_ARGS__);        \
    }
#define NET_NO_FIELDS         \
    template <class F>        \
    void Fields(F&&) const {} \
    template <class F>        \
    void Fields(F&&) {}

struct RoomOptions {
    bool visible = true;
    bool open = true;
    uint8_t maxPlayers = 0;  // 0: the relay's limit
    std::vector<std::string> lobbyKeys;
    Table properties;
    bool cleanupOnLeave = true;  // a leaver's buffered calls and objects go with it
    bool echoProperties = true;  // property changes also reach their sender
    uint32_t playerTtlMs = 0;    // how long a player who left as inactive is kept
    NET_FIELDS(visible, open, maxPlayers, lobbyKeys, properties, cleanupOnLeave, echoProperties, playerTtlMs)
};

struct PlayerInfo {
    int32_t actor = 0;
    std::string nickname;
    Table properties;
    bool inactive = false;
    NET_FIELDS(As<uint8_t>(actor), nickname, properties, inactive)
};

namespace c2s {
struct Hello {
    uint16_t protocol = kProtocolVersion;
    std::string appId, appVersion, nickname;
    std::string region;  // which of the address's regions to enter; empty: its first
    double clientTime = 0;
    NET_FIELDS(protocol, appId, appVersion, nickname, region, clientTime)
};
struct JoinLobby {
    NET_NO_FIELDS
};
struct JoinRandom {
    Table expected;
    uint8_t expectedMaxPlayers = 0;
    NET_FIELDS(expected, expectedMaxPlayers)
};
struct CreateRoom {
    std::string name;
    RoomOptions options;
    NET_FIELDS(name, options)
};
struct JoinRoom {
    std::string name;
    NET_FIELDS(name)
};
struct LeaveRoom {
    bool becomeInactive = false;
    NET_FIELDS(becomeInactive)
};
struct SetPlayerProps {
    int32_t actor = 0;
    Table properties;
    NET_FIELDS(As<uint8_t>(actor), properties)
};
struct SetRoomProps {
    Table properties;
    NET_FIELDS(properties)
};
struct SetRoomFlags {
    bool open = true, visible = true;
    NET_FIELDS(open, visible)
};
struct SetMaster {
    int32_t actor = 0;
    NET_FIELDS(As<uint8_t>(actor))
};
struct Instantiate {
    int32_t viewId = 0;
    std::string prefab;
    Vec3 position;
    Quat rotation;
    uint8_t group = 0;
    std::vector<Value> data;
    NET_FIELDS(As<int16_t>(viewId), prefab, position, rotation, group, data)
};
struct Destroy {
    int32_t viewId = 0;
    NET_FIELDS(As<int16_t>(viewId))
};
struct DestroyPlayerObjects {
    int32_t actor = 0;
    NET_FIELDS(As<uint8_t>(actor))
};
struct Rpc {
    int32_t viewId = 0;
    std::string method;
    RpcTarget target = RpcTarget::All;
    int32_t targetActor = 0;
    std::vector<Value> args;
    NET_FIELDS(As<int16_t>(viewId), method, target, As<uint8_t>(targetActor), args)
};
struct RemoveBufferedRpcs {
    int32_t viewId = 0;
    NET_FIELDS(As<int16_t>(viewId))
};
// One packet of a view's state stream. `sequence` counts the sender's packets of this view, so a
// receiver drops only packets older than the newest it has of that view. The stream channel
// carries nothing else, so State and StateUpdate travel without their type byte.
struct State {
    int32_t viewId = 0;
    uint16_t sequence = 0;
    Bytes data;  // the owner's values, untagged: the receiving view knows their layout
    NET_FIELDS(As<int16_t>(viewId), sequence, Rest(data))
};
struct Ping {
    double clientTime = 0;
    NET_FIELDS(clientTime)
};
struct GetStats {
    NET_NO_FIELDS
};
}  // namespace c2s

using ClientMessage =
    std::variant<c2s::Hello, c2s::JoinLobby, c2s::JoinRandom, c2s::CreateRoom, c2s::JoinRoom, c2s::LeaveRoom,
                 c2s::SetPlayerProps, c2s::SetRoomProps, c2s::SetRoomFlags, c2s::SetMaster, c2s::Instantiate,
                 c2s::Destroy, c2s::DestroyPlayerObjects, c2s::Rpc, c2s::RemoveBufferedRpcs, c2s::State,
                 c2s::Ping, c2s::GetStats>;

namespace s2c {
struct Welcome {
    std::string region;
    double serverTime = 0, clientTime = 0;
    int32_t playersInRooms = 0, rooms = 0;
    NET_FIELDS(region, AsMillis(serverTime), clientTime, playersInRooms, rooms)
};
struct LobbyJoined {
    NET_NO_FIELDS
};
struct RoomCreated {
    NET_NO_FIELDS
};
struct OperationFailed {
    OpKind op = OpKind::CreateRoom;
    OpError code = OpError::NoMatchFound;
    std::string message;
    NET_FIELDS(op, code, message)
};
struct JoinedRoom {
    std::string name;
    int32_t localActor = 0, master = 0;
    bool open = true, visible = true;
    uint8_t maxPlayers = 0;
    bool echoProperties = true, cleanupOnLeave = true;
    uint32_t playerTtlMs = 0;
    std::vector<std::string> lobbyKeys;
    Table properties;
    std::vector<PlayerInfo> players;
    NET_FIELDS(name, As<uint8_t>(localActor), As<uint8_t>(master), open, visible, maxPlayers, echoProperties,
               cleanupOnLeave, playerTtlMs, lobbyKeys, properties, players)
};
struct PlayerEntered {
    PlayerInfo player;
    NET_FIELDS(player)
};
struct PlayerLeft {
    int32_t actor = 0;
    bool inactive = false;
    NET_FIELDS(As<uint8_t>(actor), inactive)
};
struct MasterSwitched {
    int32_t actor = 0;
    NET_FIELDS(As<uint8_t>(actor))
};
struct PlayerProps {
    int32_t actor = 0, sender = 0;
    Table properties;
    NET_FIELDS(As<uint8_t>(actor), As<uint8_t>(sender), properties)
};
struct RoomProps {
    int32_t sender = 0;
    Table properties;
    NET_FIELDS(As<uint8_t>(sender), properties)
};
struct RoomFlags {
    bool open = true, visible = true;
    NET_FIELDS(open, visible)
};
struct Instantiated {
    int32_t sender = 0;
    c2s::Instantiate object;
    NET_FIELDS(As<uint8_t>(sender), object)
};
struct Destroyed {
    int32_t viewId = 0;
    NET_FIELDS(As<int16_t>(viewId))
};
struct RpcCall {
    int32_t sender = 0, viewId = 0;
    std::string method;
    std::vector<Value> args;
    NET_FIELDS(As<uint8_t>(sender), As<int16_t>(viewId), method, args)
};
struct StateUpdate {
    int32_t sender = 0, viewId = 0;
    uint16_t sequence = 0;
    double serverTime = 0;  // when the relay passed it on
    Bytes data;
    NET_FIELDS(AsViewAndSender(viewId, sender), sequence, AsMillis16(serverTime), Rest(data))
};
struct Pong {
    double clientTime = 0, serverTime = 0;
    NET_FIELDS(clientTime, AsMillis(serverTime))
};
struct Stats {
    int32_t playersInRooms = 0, rooms = 0;
    NET_FIELDS(playersInRooms, rooms)
};
struct LeftRoom {
    NET_NO_FIELDS
};
// Answer to a random join whose room another relay process of the region holds: connect there and
// join it by name.
struct RoomElsewhere {
    std::string address, room;
    NET_FIELDS(address, room)
};
}  // namespace s2c

using ServerMessage =
    std::variant<s2c::Welcome, s2c::LobbyJoined, s2c::RoomCreated, s2c::OperationFailed, s2c::JoinedRoom,
                 s2c::PlayerEntered, s2c::PlayerLeft, s2c::MasterSwitched, s2c::PlayerProps, s2c::RoomProps,
                 s2c::RoomFlags, s2c::Instantiated, s2c::Destroyed, s2c::RpcCall, s2c::StateUpdate, s2c::Pong,
                 s2c::Stats, s2c::LeftRoom, s2c::RoomElsewhere>;

// A state-stream message (State, StateUpdate) is encoded without its type byte: it travels on the
// stream channel, and a message on that channel is decoded as one.
Bytes Encode(const ClientMessage& m);
Bytes Encode(const ServerMessage& m);
// The channel a message travels on: the stream channel for State and StateUpdate, else reliable.
uint8_t ChannelOf(const ClientMessage& m);
uint8_t ChannelOf(const ServerMessage& m);
// Both throw DecodeError on anything but one whole, well-formed message within the limits.
ClientMessage DecodeClientMessage(uint8_t channel, const uint8_t* data, size_t size,
                                  const Limits& limits = {});
ServerMessage DecodeServerMessage(uint8_t channel, const uint8_t* data, size_t size,
                                  const Limits& limits = {});

}  // namespace net
