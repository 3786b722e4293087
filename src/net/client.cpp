/*
 * Drives one connection to a relay: calls become queued messages, and relay messages become room
 * state and callbacks. Service is the pump and has to be called regularly; it sends outgoing_,
 * polls the transport, then decodes and dispatches incoming_. A message is checked twice, by
 * CheckBounds on arrival and by CheckState just before dispatch, because the second check depends
 * on state that earlier queued messages change. Instantiate, Destroy and locally run calls raise
 * their callback at once instead of waiting for the relay. Offline mode takes the same path with
 * an in-process relay.
 */
#include "net/client.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include <fmt/format.h>

#include "net/datagram_transport.h"
#include "net/relay_room.h"

namespace net {

namespace {
constexpr const char* kOfflineAddress = "offline";
constexpr const char* kOfflineRegion = "offline";
}  // namespace

Client::Client(TransportFactory factory) : factory_(std::move(factory)) {
    if (!factory_) factory_ = [] { return std::make_unique<DatagramTransport>(); };
}

Client::~Client() {
    // The transport goes before the remaining members, among them the in-process relay that may
    // have created it.
    transport_.reset();
}

double Client::Now() const {
    if (clock) return clock();
    // A steady clock does not jump when the system time is changed. Its epoch is arbitrary, so
    // values from Now() only mean something as differences or together with serverOffset_.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Client::ServerTime() const {
    return Now() + serverOffset_;
}

// Calls f on the listeners while allowing them to add or remove listeners. The loop uses an index
// and reads size() anew each turn, since an addition may reallocate the vector; a listener added
// during an event still receives that event. emitting_ counts nested calls, and only the outermost
// one erases the slots that were nulled meanwhile.
template <class F>
void Client::Emit(F&& f) {
    ++emitting_;
    for (size_t i = 0; i < callbacks_.size(); ++i)
        if (callbacks_[i]) f(*callbacks_[i]);
    if (--emitting_ == 0) std::erase(callbacks_, nullptr);
}

void Client::AddCallbacks(RoomCallbacks* c) {
    if (std::find(callbacks_.begin(), callbacks_.end(), c) == callbacks_.end()) callbacks_.push_back(c);
}

void Client::RemoveCallbacks(RoomCallbacks* c) {
    // During an Emit the slot is only nulled, which keeps the running loop's indexes valid and
    // stops the removed listener from being called later in the same event.
    for (auto& p : callbacks_)
        if (p == c) p = nullptr;
    if (emitting_ == 0) std::erase(callbacks_, nullptr);
}

bool Client::ConnectToRegion(const std::string& code) {
    std::string address = regions.AddressOf(code);
    if (address.empty()) return false;
    return ConnectToAddress(address, code);
}

// True means only that the attempt has begun; OnConnectedToMaster or OnDisconnected tells the
// outcome. It works from the disconnected state and outside offline mode only.
bool Client::ConnectToAddress(const std::string& address, const std::string& region) {
    if (state_ != ClientState::Disconnected || offline_) return false;
    if (!transport_) transport_ = factory_();
    if (!transport_->Connect(address)) return false;
    ResetSession();
    requestedRegion_ = region;
    state_ = ClientState::Connecting;
    return true;
}

// Going offline requires a closed connection. Going back online drops the session on the spot,
// without OnDisconnected.
bool Client::SetOfflineMode(bool offline) {
    if (offline == OfflineMode()) return true;
    if (offline) {
        if (state_ != ClientState::Disconnected) return false;
        offline_ = std::make_unique<LoopbackRelay>();
        RelayConfig config;
        config.regions = {kOfflineRegion};
        config.messagesPerSecond = config.messageBurst = 1e9;  // nobody to protect offline
        offline_->AddRegion(kOfflineAddress, config);
        transport_ = offline_->NewTransport();
        transport_->Connect(kOfflineAddress);
        ResetSession();
        requestedRegion_ = kOfflineRegion;
        state_ = ClientState::Connecting;
    } else {
        // The transport belongs to the in-process relay, so it is released first.
        transport_.reset();
        offline_.reset();
        ResetSession();
        state_ = ClientState::Disconnected;
    }
    return true;
}

// Clears what belongs to one connection but leaves state_, transport_ and offline_ to the caller.
// It also forgets redirect_, so it must not run while a move to another relay is under way.
void Client::ResetSession() {
    redirect_.reset();
    redirectedJoin_ = false;
    room_.reset();
    localActor_ = 0;
    createdRoom_ = false;
    views_.clear();
    allocated_.clear();
    streamSent_.clear();
    streamSeen_.clear();
    outgoing_.clear();
    ClearIncoming();
    haveRtt_ = false;
    region_.clear();
}

void Client::Disconnect() {
    if (!transport_ || state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
    // Messages already queued still leave before the connection ends, whereas Abort throws them
    // away.
    SendOutgoingCommands();
    ClearIncoming();
    room_.reset();
    // With redirect_ still set, the coming Disconnected event would be taken for a move to another
    // relay and would connect again.
    redirect_.reset();
    state_ = ClientState::Disconnecting;
    // Ending an offline session is no failure and no connection was dropped: cause 0.
    transport_->Disconnect(offline_ ? DisconnectCause::None : DisconnectCause::ClientRequested);
}

void Client::Queue(ClientMessage m) {
    outgoing_.push_back(std::move(m));
}

void Client::SendOutgoingCommands() {
    if (!transport_) return;
    // Until the welcome only the transport's own traffic leaves (resends, acknowledgements), so a
    // lost hello is sent again.
    if (!IsConnected()) return transport_->Flush();
    for (auto& m : outgoing_) {
        bool stream = std::holds_alternative<c2s::State>(m);
        // The relay would disconnect us for a message over its bounds: drop it here and say so.
        std::string problem;
        Bytes bytes;
        try {
            bytes = Encode(m);
            // Size is tested first, so an oversized message is not decoded. The trial decode of
            // our own bytes finds content that DecodeClientMessage rejects.
            if (bytes.size() > (stream ? kMaxStreamMessage : kMaxClientMessage))
                problem = "over the size bound";
            else
                DecodeClientMessage(stream ? kStreamChannel : kReliableChannel, bytes.data(), bytes.size());
        } catch (const DecodeError& e) {
            problem = e.what();
        }
        if (!problem.empty()) {
            if (onWarning) onWarning("outgoing message dropped: " + problem);
            // Only the offending message is lost: if the second of three is too big, the first and
            // third are still sent, in order.
            continue;
        }
        transport_->Send(stream ? kStreamChannel : kReliableChannel, std::move(bytes));
    }
    outgoing_.clear();
    transport_->Flush();
}

// One turn of the connection, in a fixed order: send, receive, dispatch, ping, send again.
// Callbacks other than those of local actions are raised from here, so listeners run on the thread
// that calls it.
void Client::Service() {
    if (!transport_) return;
    // What the game queued since the last frame leaves first, so an in-process relay answers at once.
    SendOutgoingCommands();
    if (offline_) offline_->Tick();
    // transport_ is tested on each turn of the loop because a Disconnected event may replace or
    // release it.
    TransportEvent e;
    while (transport_ && transport_->Poll(e)) OnTransportEvent(e);
    // queueRunning_ is read before each message, so a callback that pauses the queue holds back
    // the very next one. Handlers may also empty the queue.
    while (queueRunning_ && !incoming_.empty()) {
        // The message is moved out and removed before it is dispatched, since a handler can clear
        // incoming_ through Disconnect, Abort or a redirect.
        auto [channel, bytes] = std::move(incoming_.front());
        incoming_.pop_front();
        // Subtracts exactly what was charged on arrival, payload plus overhead; any difference
        // would make the byte limit drift.
        incomingBytes_ -= bytes.size() + kQueuedOverhead;
        ServerMessage m = DecodeServerMessage(channel, bytes.data(), bytes.size());  // it decoded on arrival
        if (auto* state = std::get_if<s2c::StateUpdate>(&m))
            state->serverTime = WidenMillis16(state->serverTime, ServerTime());
        if (std::string why = CheckState(m); !why.empty()) {
            Abort(DisconnectCause::InvalidServerMessage, why);
            break;
        }
        Dispatch(m);
    }
    if (IsConnected() && state_ != ClientState::Disconnecting && Now() >= nextPing_) {
        // Counted from now and not from the previous due time, so a long stall is followed by one
        // ping and not by a burst.
        nextPing_ = Now() + pingInterval;
        Queue(c2s::Ping{Now()});
    }
    // Sends what the callbacks queued, and the ping, in this same call.
    SendOutgoingCommands();
}

void Client::OnTransportEvent(TransportEvent& e) {
    switch (e.kind) {
        case TransportEvent::Kind::Connected: {
            c2s::Hello hello;
            hello.appId = appId;
            hello.appVersion = appVersion;
            hello.nickname = nickName;
            hello.region = requestedRegion_;
            // The welcome echoes this time, which gives the first round-trip sample.
            hello.clientTime = Now();
            // The relay refuses names it could not show or log as they stand (cause 6): say why here.
            for (const std::string* name : {&hello.appId, &hello.appVersion, &hello.nickname, &hello.region})
                if (!IsCleanName(*name)) {
                    Abort(DisconnectCause::MalformedMessage,
                          "the hello's names must be UTF-8 without control characters");
                    return;
                }
            // The hello bypasses Queue because SendOutgoingCommands holds queued messages back
            // until the welcome has arrived.
            transport_->Send(kReliableChannel, Encode(ClientMessage(hello)));
            transport_->Flush();
            break;
        }
        case TransportEvent::Kind::Received: {
            // After the client ended the connection nothing more is taken in.
            if (state_ == ClientState::Disconnecting) break;
            ServerMessage m;
            try {
                // Decoded here to refuse bad input early and to pick out pongs. The queue keeps
                // the raw bytes, whose total can be bounded, and Service decodes them again.
                m = DecodeServerMessage(e.channel, e.data.data(), e.data.size());
            } catch (const DecodeError& error) {
                Abort(DisconnectCause::MalformedMessage,
                      std::string("malformed message from the relay: ") + error.what());
                break;
            }
            if (std::string why = CheckBounds(m); !why.empty()) {
                Abort(DisconnectCause::InvalidServerMessage, why);
                break;
            }
            // The clock keeps running while the queue is paused.
            if (auto* pong = std::get_if<s2c::Pong>(&m)) {
                // Handled outside the queue because waiting there would count as travel time: a
                // pong held for 5 s would look like a 5 s round trip.
                RoundTrip(pong->clientTime, pong->serverTime);
                break;
            }
            // The fixed overhead makes tiny messages count too; by payload alone a flood of them
            // would hardly move the byte total.
            const size_t cost = e.data.size() + kQueuedOverhead;
            if (incoming_.size() >= maxQueuedMessages || incomingBytes_ + cost > maxQueuedBytes) {
                Abort(DisconnectCause::IncomingOverflow,
                      fmt::format("more than {} messages or {} bytes arrived while the queue was paused",
                                  maxQueuedMessages, maxQueuedBytes));
                break;
            }
            // Asks for spare capacity to be released, so that the memory held stays close to the
            // bytes counted.
            e.data.shrink_to_fit();
            incoming_.emplace_back(e.channel, std::move(e.data));
            incomingBytes_ += cost;
            break;
        }
        case TransportEvent::Kind::Disconnected: {
            // With redirect_ set, the client closed this connection itself to reach the relay that
            // holds its room. It connects there without telling listeners; redirect_ survives
            // until the new welcome. If the connection can't be started, this becomes an ordinary
            // disconnect.
            if (redirect_ && !offline_) {
                transport_ = factory_();
                if (transport_->Connect(redirect_->address)) {
                    state_ = ClientState::Connecting;
                    break;
                }
                redirect_.reset();
            }
            // State, session and offline relay are all settled before listeners hear of it, so
            // OnDisconnected may start a new connection directly.
            ResetSession();
            state_ = ClientState::Disconnected;
            if (offline_) {
                transport_.reset();
                offline_.reset();
            }
            DisconnectCause cause = e.cause;
            Emit([&](RoomCallbacks& c) { c.OnDisconnected(cause); });
            break;
        }
    }
}

void Client::ClearIncoming() {
    incoming_.clear();
    incomingBytes_ = 0;
}

// Ends the connection over a violation, dropping both queues and the room at once. OnDisconnected
// follows later, when the transport reports the end. A second call while disconnecting does
// nothing, so the first cause stands.
void Client::Abort(DisconnectCause cause, const std::string& why) {
    if (!transport_ || state_ == ClientState::Disconnected || state_ == ClientState::Disconnecting) return;
    if (onWarning) onWarning(fmt::format("disconnecting ({}): {}", CauseName(cause), why));
    ClearIncoming();
    outgoing_.clear();
    room_.reset();
    state_ = ClientState::Disconnecting;
    transport_->Disconnect(cause);
}

namespace {
// Actor numbers start at 1, which leaves 0 free to mean nobody, as in localActor_ outside a room
// and in OwnerOf for an unknown view.
bool ValidActor(int32_t actor) {
    return actor >= 1 && actor <= kMaxActor;
}
bool ValidView(int32_t viewId) {
    return viewId >= 1 && viewId <= kMaxViewId;
}
// A NaN fails both comparisons and is therefore refused as well.
bool ValidServerTime(double t) {
    return t >= 0 && t <= kMaxServerTime;
}
}  // namespace

// Looks only at the message and the clock, not at the room, so it gives a valid answer on arrival
// even while older messages wait in the queue. Returns the reason for refusal, or an empty string;
// message types without a branch pass.
std::string Client::CheckBounds(const ServerMessage& message) const {
    // With now at 1000, echoed times from 400 to 1001 pass the test below, and 399 or 1002 fail.
    double now = Now();
    // An echoed client time is one this client sent during the last minutes.
    auto echo = [&](double t) { return t <= now + 1 && now - t <= 600; };
    return std::visit(
        [&](const auto& m) -> std::string {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, s2c::Welcome>) {
                if (!ValidServerTime(m.serverTime) || !echo(m.clientTime))
                    return "welcome with an impossible time";
                if (m.playersInRooms < 0 || m.rooms < 0) return "welcome with negative counts";
            } else if constexpr (std::is_same_v<T, s2c::Pong>) {
                if (!ValidServerTime(m.serverTime) || !echo(m.clientTime))
                    return "pong with an impossible time";
            } else if constexpr (std::is_same_v<T, s2c::Stats>) {
                if (m.playersInRooms < 0 || m.rooms < 0) return "stats with negative counts";
            } else if constexpr (std::is_same_v<T, s2c::JoinedRoom>) {
                if (!ValidActor(m.localActor) || !ValidActor(m.master))
                    return "room snapshot with an actor out of range";
                if (m.maxPlayers < 1 || m.maxPlayers > kMaxActor || m.players.size() > m.maxPlayers)
                    return "room snapshot with more players than its capacity";
                // Actors must strictly rise, which also rules out duplicates: for 1, 2, 2 the
                // third entry fails because 2 <= 2.
                int32_t last = 0;
                bool local = false, master = false;
                for (auto& p : m.players) {
                    if (!ValidActor(p.actor) || p.actor <= last)
                        return "room snapshot with actors out of range or order";
                    last = p.actor;
                    local |= p.actor == m.localActor;
                    master |= p.actor == m.master;
                }
                // Both must be listed, so that lookups of the local player and the master succeed
                // once the room is built from this snapshot.
                if (!local || !master) return "room snapshot without the local player or the master";
            } else if constexpr (std::is_same_v<T, s2c::PlayerEntered>) {
                if (!ValidActor(m.player.actor)) return "entering player's actor out of range";
            } else if constexpr (std::is_same_v<T, s2c::PlayerLeft> ||
                                 std::is_same_v<T, s2c::MasterSwitched>) {
                if (!ValidActor(m.actor)) return "actor out of range";
            } else if constexpr (std::is_same_v<T, s2c::PlayerProps>) {
                if (!ValidActor(m.actor) || !ValidActor(m.sender))
                    return "property update with an actor out of range";
            } else if constexpr (std::is_same_v<T, s2c::RoomProps>) {
                if (!ValidActor(m.sender)) return "property update with an actor out of range";
            } else if constexpr (std::is_same_v<T, s2c::Instantiated>) {
                if (!ValidActor(m.sender) || !ValidView(m.object.viewId))
                    return "object with an id out of range";
            } else if constexpr (std::is_same_v<T, s2c::Destroyed>) {
                if (!ValidView(m.viewId)) return "destroyed view id out of range";
            } else if constexpr (std::is_same_v<T, s2c::RpcCall>) {
                if (!ValidActor(m.sender) || !ValidView(m.viewId)) return "call with an id out of range";
            } else if constexpr (std::is_same_v<T, s2c::StateUpdate>) {
                if (!ValidActor(m.sender) || !ValidView(m.viewId) || !ValidServerTime(m.serverTime))
                    return "state update with an id or time out of range";
            }
            return {};
        },
        message);
}

// Compares a message with the state left by the messages before it, so it has to run right before
// Dispatch and not on arrival. Returns the reason for refusal, or an empty string.
std::string Client::CheckState(const ServerMessage& message) const {
    if (std::holds_alternative<s2c::Welcome>(message) && state_ != ClientState::Connecting)
        return "welcome after the handshake";
    if (std::holds_alternative<s2c::JoinedRoom>(message) && state_ != ClientState::Joining)
        return "room snapshot without a join";
    // After LeaveRoom, messages of the old room may still arrive. They pass here, and the handlers
    // ignore them for lack of a room.
    if (!room_) return {};
    if (auto* left = std::get_if<s2c::PlayerLeft>(&message); left && left->actor == localActor_)
        return "the local player left the room without leaving it";
    // A player who is already listed takes no new place: a full room of 4 accepts the return of
    // its inactive actor 3 but refuses an unknown actor 5.
    if (auto* entered = std::get_if<s2c::PlayerEntered>(&message))
        if (!room_->players.count(entered->player.actor) && room_->players.size() >= room_->maxPlayers)
            return "more players than the room's capacity";
    if (auto* master = std::get_if<s2c::MasterSwitched>(&message);
        master && !room_->players.count(master->actor))
        return "master switched to a player not in the room";
    return {};
}

// Updates the smoothed round trip and the server clock offset, assuming the answer took half of
// the trip. Sent at 10.0, received at 10.2 with server time 50.0: the sample is 0.2 and the offset
// 50.0 + 0.1 - 10.2 = 39.9, so ServerTime() gives 50.1.
void Client::RoundTrip(double clientTime, double serverTime) {
    double now = Now();
    double sample = std::max(0.0, now - clientTime);
    // The first sample is taken whole, later ones by a quarter: an average of 100 ms and a sample
    // of 200 ms give 125 ms.
    rtt_ = haveRtt_ ? rtt_ * 0.75 + sample * 0.25 : sample;
    haveRtt_ = true;
    serverOffset_ = serverTime + sample / 2 - now;
}

void Client::Dispatch(ServerMessage& m) {
    std::visit([this](auto& msg) { Handle(msg); }, m);
}

void Client::Handle(s2c::Welcome& m) {
    RoundTrip(m.clientTime, m.serverTime);
    region_ = m.region;
    playersInRooms_ = m.playersInRooms;
    // After a redirect the client goes straight on to join the named room. Listeners were not told
    // of the change of relay, so OnConnectedToMaster isn't raised either.
    if (redirect_) {
        state_ = ClientState::Joining;
        Queue(c2s::JoinRoom{redirect_->room});
        redirect_.reset();
        // Lets a failure of this join be reported as a failure of the random join the game asked
        // for.
        redirectedJoin_ = true;
        nextPing_ = Now() + pingInterval;
        return;
    }
    state_ = ClientState::ConnectedToMaster;
    nextPing_ = Now() + pingInterval;
    Emit([](RoomCallbacks& c) { c.OnConnectedToMaster(); });
}

void Client::Handle(s2c::LobbyJoined&) {
    Emit([](RoomCallbacks& c) { c.OnJoinedLobby(); });
}

void Client::Handle(s2c::RoomCreated&) {
    // Only noted here; OnCreatedRoom waits for the room snapshot, so that listeners find the room
    // in place.
    createdRoom_ = true;
}

void Client::Handle(s2c::OperationFailed& m) {
    // Refusals of other requests leave state_ alone, since those requests did not change it.
    if (m.op != OpKind::CreateRoom && m.op != OpKind::JoinRandom && m.op != OpKind::JoinRoom) {
        if (onWarning) onWarning("relay refused a request: " + m.message);
        Emit([&](RoomCallbacks& c) { c.OnRequestRefused(m.op, m.code, m.message); });
        return;
    }
    // Undoes the early step to Joining, so the game may try another room from within the callback.
    if (state_ == ClientState::Joining) state_ = ClientState::ConnectedToMaster;
    createdRoom_ = false;
    // The room a random join was sent to filled up meanwhile: to the game, the random join failed.
    if (std::exchange(redirectedJoin_, false) && m.op == OpKind::JoinRoom) m.op = OpKind::JoinRandom;
    Emit([&](RoomCallbacks& c) {
        if (m.op == OpKind::CreateRoom) c.OnCreateRoomFailed(m.code, m.message);
        if (m.op == OpKind::JoinRandom) c.OnJoinRandomFailed(m.code, m.message);
        if (m.op == OpKind::JoinRoom) c.OnJoinRoomFailed(m.code, m.message);
    });
}

void Client::Handle(s2c::JoinedRoom& m) {
    // Only in the joining state (CheckState ends the connection otherwise).
    redirectedJoin_ = false;
    room_ = std::make_unique<NetRoom>();
    // Sequence numbers are kept per view and sender, and these ids start over in a new room; old
    // entries could make fresh updates look outdated.
    streamSent_.clear();
    streamSeen_.clear();
    room_->name = m.name;
    room_->properties = std::move(m.properties);
    room_->open = m.open;
    room_->visible = m.visible;
    room_->maxPlayers = m.maxPlayers;
    room_->master = m.master;
    room_->echoProperties = m.echoProperties;
    room_->cleanupOnLeave = m.cleanupOnLeave;
    room_->playerTtlMs = m.playerTtlMs;
    room_->lobbyKeys = m.lobbyKeys;
    localActor_ = m.localActor;
    for (auto& p : m.players)
        room_->players[p.actor] =
            NetPlayer{p.actor, p.nickname, p.properties, p.inactive, p.actor == localActor_};
    views_.clear();
    allocated_.clear();
    // Set before the callbacks, so listeners can already use the room.
    state_ = ClientState::InRoom;
    // The exchange clears the flag, so a later join of somebody else's room does not raise
    // OnCreatedRoom.
    bool created = std::exchange(createdRoom_, false);
    if (created) Emit([](RoomCallbacks& c) { c.OnCreatedRoom(); });
    Emit([](RoomCallbacks& c) { c.OnJoinedRoom(); });
    // Runs after OnJoinedRoom, so listeners have handled the join before they are told to load the
    // master's scene.
    SyncScene();
}

void Client::Handle(s2c::PlayerEntered& m) {
    if (!room_) return;
    // A returning player's inactive entry is overwritten, not duplicated.
    auto& p = room_->players[m.player.actor];
    p = NetPlayer{m.player.actor, m.player.nickname, m.player.properties, false, false};
    // Listeners get a copy because one of them may leave the room, which destroys the player table
    // during the Emit.
    NetPlayer copy = p;
    Emit([&](RoomCallbacks& c) { c.OnPlayerEnteredRoom(copy); });
}

void Client::Handle(s2c::PlayerLeft& m) {
    if (!room_) return;
    auto it = room_->players.find(m.actor);
    if (it == room_->players.end()) return;
    bool wasActive = !it->second.inactive;
    NetPlayer copy = it->second;
    // The actor number may come back with a new player, whose stream starts afresh.
    std::erase_if(streamSeen_, [&](auto& kv) { return kv.first.first == m.actor; });
    copy.inactive = m.inactive;
    // An inactive player keeps its entry and its place in the room. When actor 3 goes inactive,
    // OnPlayerLeftRoom is raised; when it is later removed for good, the entry goes but no second
    // callback follows.
    if (m.inactive)
        it->second.inactive = true;
    else
        room_->players.erase(it);
    if (wasActive) Emit([&](RoomCallbacks& c) { c.OnPlayerLeftRoom(copy); });
}

void Client::Handle(s2c::MasterSwitched& m) {
    if (!room_) return;
    room_->master = m.actor;
    const NetPlayer* p = FindPlayer(m.actor);
    if (!p) return;
    NetPlayer copy = *p;
    Emit([&](RoomCallbacks& c) { c.OnMasterClientSwitched(copy); });
}

// Merges changes into a player's properties; a null value deletes its key. {a:1, b:2} with
// {a:null, b:3} becomes {b:3}, and listeners receive the changes with the null still in them. The
// caller makes sure that room_ exists.
void Client::ApplyPlayerProps(int32_t actor, const Table& changes) {
    auto it = room_->players.find(actor);
    if (it == room_->players.end()) return;
    for (auto& [k, v] : changes) {
        if (v.IsNull())
            it->second.properties.erase(k);
        else
            it->second.properties[k] = v;
    }
    NetPlayer copy = it->second;
    Emit([&](RoomCallbacks& c) { c.OnPlayerPropertiesUpdate(copy, changes); });
}

void Client::ApplyRoomProps(const Table& changes) {
    for (auto& [k, v] : changes) {
        if (v.IsNull())
            room_->properties.erase(k);
        else
            room_->properties[k] = v;
    }
    Emit([&](RoomCallbacks& c) { c.OnRoomPropertiesUpdate(changes); });
    // Tested again because a listener may have left the room during the Emit. The scene index is
    // itself a room property, so any change may call for a load.
    if (room_) SyncScene();
}

void Client::Handle(s2c::PlayerProps& m) {
    if (room_) ApplyPlayerProps(m.actor, m.properties);
}

void Client::Handle(s2c::RoomProps& m) {
    if (room_) ApplyRoomProps(m.properties);
}

void Client::Handle(s2c::RoomFlags& m) {
    if (!room_) return;
    room_->open = m.open;
    room_->visible = m.visible;
}

void Client::Handle(s2c::Instantiated& m) {
    if (!room_) return;
    views_[m.object.viewId] = m.sender;
    InstantiateEvent e{m.sender,          m.object.viewId, m.object.prefab,         m.object.position,
                       m.object.rotation, m.object.group,  std::move(m.object.data)};
    Emit([&](RoomCallbacks& c) { c.OnInstantiate(e); });
}

void Client::Handle(s2c::Destroyed& m) {
    // A view this client destroyed itself is already gone from views_, so the relay's message for
    // it raises no second callback.
    if (!room_ || views_.erase(m.viewId) == 0) return;
    allocated_.erase(m.viewId);
    streamSent_.erase(m.viewId);
    Emit([&](RoomCallbacks& c) { c.OnObjectDestroyed(m.viewId); });
}

void Client::Handle(s2c::RpcCall& m) {
    // The view id isn't looked up in views_, so listeners must cope with a call for an object they
    // don't have.
    if (!room_) return;
    RpcEvent e{m.sender, m.viewId, std::move(m.method), std::move(m.args)};
    Emit([&](RoomCallbacks& c) { c.OnRpc(e); });
}

void Client::Handle(s2c::StateUpdate& m) {
    if (!room_) return;
    // Sequenced per sender and view: a packet older than the newest of its view is dropped, and
    // reordering between different senders or views drops nothing.
    auto [it, fresh] = streamSeen_.try_emplace({m.sender, m.viewId}, m.sequence);
    if (!fresh) {
        // The signed 16-bit difference survives wraparound: after 65535, sequence 2 gives 3 and is
        // taken; after 10, sequence 8 gives -2 and is dropped, as is a repeat, which gives 0.
        if (static_cast<int16_t>(m.sequence - it->second) <= 0) return;
        it->second = m.sequence;
    }
    StateEvent e{m.sender, m.viewId, m.serverTime, std::move(m.data)};
    Emit([&](RoomCallbacks& c) { c.OnState(e); });
}

void Client::Handle(s2c::Pong& m) {
    RoundTrip(m.clientTime, m.serverTime);
}

void Client::Handle(s2c::Stats& m) {
    playersInRooms_ = m.playersInRooms;
}

// The relay names another relay that holds the room. The target is stored, the rest of the old
// relay's queue is dropped, and the connection is closed; the Disconnected event then connects to
// the new address.
void Client::Handle(s2c::RoomElsewhere& m) {
    if (state_ != ClientState::Joining || !transport_) return;
    redirect_ = m;
    ClearIncoming();
    transport_->Disconnect(DisconnectCause::ClientRequested);
}

void Client::Handle(s2c::LeftRoom&) {
    if (state_ != ClientState::Leaving) return;
    state_ = ClientState::ConnectedToMaster;
    Emit([](RoomCallbacks& c) { c.OnLeftRoom(); });
}

// Joining the lobby is not a state of its own: state_ stays ConnectedToMaster, and rooms can be
// requested without waiting for OnJoinedLobby.
bool Client::JoinLobby() {
    if (state_ != ClientState::ConnectedToMaster) return false;
    Queue(c2s::JoinLobby{});
    return true;
}

bool Client::JoinRandomRoom(const Table& expected, uint8_t expectedMaxPlayers) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    // Changed before the relay answers, so a second room request is refused meanwhile. JoinedRoom
    // or OperationFailed ends the wait; CreateRoom and JoinRoom work the same way.
    state_ = ClientState::Joining;
    Queue(c2s::JoinRandom{expected, expectedMaxPlayers});
    return true;
}

bool Client::CreateRoom(const std::string& name, const RoomOptions& options) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    state_ = ClientState::Joining;
    Queue(c2s::CreateRoom{name, options});
    return true;
}

bool Client::JoinRoom(const std::string& name) {
    if (state_ != ClientState::ConnectedToMaster) return false;
    state_ = ClientState::Joining;
    Queue(c2s::JoinRoom{name});
    return true;
}

// The local room is dropped at once, without OnObjectDestroyed for its objects, so listeners clean
// up on their own. New room requests are refused until the relay confirms and OnLeftRoom is
// raised.
bool Client::LeaveRoom(bool becomeInactive) {
    if (state_ != ClientState::InRoom) return false;
    Queue(c2s::LeaveRoom{becomeInactive});
    room_.reset();
    localActor_ = 0;
    views_.clear();
    allocated_.clear();
    state_ = ClientState::Leaving;
    return true;
}

// The pointer is good only while that player stays in the room, so don't keep it across Service or
// any call that raises callbacks. PlayerList returns pointers of the same kind.
const NetPlayer* Client::FindPlayer(int32_t actor) const {
    if (!room_) return nullptr;
    auto it = room_->players.find(actor);
    return it == room_->players.end() ? nullptr : &it->second;
}

std::vector<const NetPlayer*> Client::PlayerList() const {
    std::vector<const NetPlayer*> out;
    if (room_)
        for (auto& [actor, p] : room_->players) out.push_back(&p);
    return out;
}

bool Client::CanWritePlayer(int32_t actor) const {
    return room_ && room_->players.count(actor) && (actor == localActor_ || IsMasterClient());
}

bool Client::SetPlayerProperties(int32_t actor, const Table& changes) {
    // The relay drops the same writes; refusing here keeps this copy equal to everyone else's.
    if (!CanWritePlayer(actor)) return false;
    // The change is tried on a copy, so a write over the bounds alters nothing and sends nothing.
    Table next = room_->players.at(actor).properties;
    if (!ApplyProperties(next, changes, kMaxPropertyKeys, kMaxPlayerPropertyBytes)) {
        if (onWarning) onWarning("player properties over their bound: write refused");
        return false;
    }
    Queue(c2s::SetPlayerProps{actor, changes});
    // When the room echoes properties, the local copy waits for the relay's message; otherwise it
    // changes now and the callback runs before this returns.
    if (!room_->echoProperties) ApplyPlayerProps(actor, changes);
    return true;
}

bool Client::SetRoomProperties(const Table& changes) {
    if (!room_) return false;
    // Service keys and keys listed in the lobby belong to the master. One such key makes the whole
    // write fail, including its permitted keys.
    if (!IsMasterClient())
        for (auto& [key, value] : changes)
            if (key.starts_with(kServiceKeyPrefix) ||
                std::find(room_->lobbyKeys.begin(), room_->lobbyKeys.end(), key) != room_->lobbyKeys.end())
                return false;
    Table next = room_->properties;
    if (!ApplyProperties(next, changes, kMaxPropertyKeys, kMaxRoomPropertyBytes)) {
        if (onWarning) onWarning("room properties over their bound: write refused");
        return false;
    }
    Queue(c2s::SetRoomProps{changes});
    if (!room_->echoProperties) ApplyRoomProps(changes);
    return true;
}

bool Client::SetRoomOpen(bool open) {
    if (!IsMasterClient()) return false;
    room_->open = open;
    // The message carries both flags, so the unchanged one is sent along with its current value.
    Queue(c2s::SetRoomFlags{room_->open, room_->visible});
    return true;
}

bool Client::SetRoomVisible(bool visible) {
    if (!IsMasterClient()) return false;
    room_->visible = visible;
    Queue(c2s::SetRoomFlags{room_->open, room_->visible});
    return true;
}

bool Client::SetMasterClient(int32_t actor) {
    const NetPlayer* p = FindPlayer(actor);
    if (!IsMasterClient() || !p || p->inactive) return false;
    // Only the newest choice counts, so earlier requests that haven't been sent are withdrawn. The
    // local master stays as it is until MasterSwitched arrives.
    std::erase_if(outgoing_, [](auto& m) { return std::holds_alternative<c2s::SetMaster>(m); });
    Queue(c2s::SetMaster{actor});
    return true;
}

// Each actor has its own block of ids, so clients can pick ids without asking the relay and
// without collisions. Actor 2 draws from 2 * kViewsPerActor + 1 up to 3 * kViewsPerActor - 1. The
// lowest free id is taken, so ids of destroyed objects come back into use; 0 means that none is
// available.
int32_t Client::AllocateViewId() {
    if (!room_ || localActor_ <= 0) return 0;
    for (int n = 1; n < kViewsPerActor; ++n) {
        int32_t id = localActor_ * kViewsPerActor + n;
        if (id > kMaxViewId) break;
        if (!allocated_.count(id) && !views_.count(id)) {
            allocated_.insert(id);
            return id;
        }
    }
    return 0;
}

int32_t Client::Instantiate(const std::string& prefab, Vec3 position, Quat rotation, uint8_t group,
                            std::vector<Value> data) {
    if (!room_ || prefab.empty()) return 0;
    int32_t id = AllocateViewId();
    if (id == 0) return 0;
    // Ownership is entered before the callback, so OwnerOf already answers inside OnInstantiate.
    views_[id] = localActor_;
    c2s::Instantiate m{id, prefab, position, rotation, group, data};
    Queue(m);
    InstantiateEvent e{localActor_, id, prefab, position, rotation, group, std::move(data)};
    Emit([&](RoomCallbacks& c) { c.OnInstantiate(e); });
    return id;
}

int32_t Client::OwnerOf(int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? 0 : it->second;
}

bool Client::Destroy(int32_t viewId) {
    // The owner may destroy an object, and the master any object. An unknown id returns false, so
    // a second call for the same view does no harm.
    auto it = views_.find(viewId);
    if (!room_ || it == views_.end() || (it->second != localActor_ && !IsMasterClient())) return false;
    views_.erase(it);
    allocated_.erase(viewId);
    Queue(c2s::Destroy{viewId});
    Emit([&](RoomCallbacks& c) { c.OnObjectDestroyed(viewId); });
    return true;
}

bool Client::DestroyPlayerObjects(int32_t actor) {
    if (!room_ || (actor != localActor_ && !IsMasterClient())) return false;
    // The ids are collected first, because the loop below erases from views_ and listeners may
    // change it too.
    std::vector<int32_t> ids;
    for (auto& [id, owner] : views_)
        if (owner == actor) ids.push_back(id);
    // One message covers all of the actor's objects, while listeners are told of them one by one.
    // It is sent even when this client knows of none.
    Queue(c2s::DestroyPlayerObjects{actor});
    for (int32_t id : ids) {
        views_.erase(id);
        allocated_.erase(id);
        Emit([&](RoomCallbacks& c) { c.OnObjectDestroyed(id); });
    }
    return true;
}

bool Client::Rpc(int32_t viewId, const std::string& method, RpcTarget target, std::vector<Value> args,
                 int32_t targetActor) {
    if (!room_ || viewId <= 0 || viewId > kMaxViewId || method.empty()) return false;
    // Decides whether the call runs here, is sent, or both. All does both; MasterClient called by
    // the master, or Player aimed at oneself, runs here and sends nothing; MasterClient called by
    // another player is only sent.
    bool runHere = target == RpcTarget::All || target == RpcTarget::AllBuffered ||
                   (target == RpcTarget::MasterClient && IsMasterClient()) ||
                   (target == RpcTarget::Player && targetActor == localActor_);
    bool send = !(target == RpcTarget::MasterClient && IsMasterClient()) &&
                !(target == RpcTarget::Player && targetActor == localActor_);
    // Queued before the local run, so calls that the listener makes in turn are sent after this
    // one.
    if (send) Queue(c2s::Rpc{viewId, method, target, targetActor, args});
    if (runHere) {
        RpcEvent e{localActor_, viewId, method, std::move(args)};
        Emit([&](RoomCallbacks& c) { c.OnRpc(e); });
    }
    return true;
}

bool Client::RemoveBufferedRpcs(int32_t viewId) {
    if (!room_) return false;
    Queue(c2s::RemoveBufferedRpcs{viewId});
    return true;
}

bool Client::SendState(int32_t viewId, Bytes data) {
    if (!room_) return false;
    // Each view counts its own sequence, which receivers use to drop updates that arrive late.
    Queue(c2s::State{viewId, streamSent_[viewId]++, std::move(data)});
    return true;
}

void Client::RequestStats() {
    // The answer only refreshes playersInRooms_; no callback announces it.
    if (IsConnected()) Queue(c2s::GetStats{});
}

// Loads a scene here and, when scene sync is on and this client is master, publishes its index as
// a room property that the others follow through SyncScene. Called by any other player it stays
// local.
void Client::LoadLevel(int buildIndex) {
    loadedScene_ = buildIndex;
    if (autoSyncScene_ && IsMasterClient()) SetRoomProperties(Table{{kSceneKey, Value(int32_t(buildIndex))}});
    Emit([&](RoomCallbacks& c) { c.OnLoadScene(buildIndex); });
}

void Client::SyncScene() {
    if (!autoSyncScene_ || !room_ || IsMasterClient()) return;
    auto it = room_->properties.find(kSceneKey);
    if (it == room_->properties.end()) return;
    auto index = it->second.AsInteger();
    // A missing, non-integer or already loaded index is ignored, so unrelated property updates do
    // not reload the scene.
    if (!index || *index == loadedScene_) return;
    // Stored before the Emit, so a property update raised by a listener does not trigger the same
    // load again.
    loadedScene_ = static_cast<int>(*index);
    int scene = loadedScene_;
    Emit([&](RoomCallbacks& c) { c.OnLoadScene(scene); });
}

}  // namespace net
