/*
 * Runs one pick-up point as a cycle of waiting, appearing and being taken. On the master client
 * SpawnRoutine waits until nextSpawn and then sends a call; the Rpc handlers on each client move
 * that client's instance and keep nextSpawn up to date. Because other clients hold this state too,
 * a new master can go on from it in TakeMasterRole. Create makes the instance for every handler
 * that needs one, so a Pickup, Drop or Return that arrives before Instantiate still works.
 */
#include "match/object_spawner.h"

#include <algorithm>
#include <glm/geometric.hpp>

#include "match/collectible.h"
#include "match/collectible_team.h"
#include "net/engine/net_system.h"
#include "session/rpc_names.h"
#include "util/pool_manager.h"

namespace game {
using engine::GameObject;

namespace {

// Leaves room for rounding only, since RpcReturn puts the object exactly on the spawner.
constexpr float kHomeTolerance = 1e-4f;

std::optional<int64_t> IntArg(const net::RpcEvent& e) {
    return e.args.empty() ? std::nullopt : e.args[0].AsInteger();
}

}  // namespace

// Copies the settings alone. The instance, its pool, the due time and the callback registration
// belong to one spawner, so a clone starts without them.
ObjectSpawner::ObjectSpawner(const ObjectSpawner& o)
    : Behaviour(o), prefab(o.prefab), respawn(o.respawn), respawnTime(o.respawnTime) {}

ObjectSpawner::~ObjectSpawner() {
    // OnDestroy clears the pointer after removing the callbacks, so this acts only when that has
    // not run; otherwise the client would keep a pointer to a dead spawner.
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
}

Collectible* ObjectSpawner::collectible() const {
    GameObject* g = obj.get();
    return g ? g->GetComponent<Collectible>() : nullptr;
}

engine::Transform* ObjectSpawner::PoolTransform() const {
    Pool* p = pool_.get();
    return p ? &p->transform() : nullptr;
}

bool ObjectSpawner::AtHome() const {
    GameObject* g = obj.get();
    return g && glm::distance(g->transform().position(), transform().position()) <= kHomeTolerance;
}

bool ObjectSpawner::Unattached() const {
    GameObject* g = obj.get();
    // An instance without a pool counts as loose when it has no parent, as both sides are then
    // null.
    return g && g->transform().parent() == PoolTransform();
}

float ObjectSpawner::ServerTime() const {
    auto* sys = net::NetSystem::Of(app());
    return sys ? static_cast<float>(sys->client().ServerTime()) : 0.0f;
}

bool ObjectSpawner::Master() const {
    auto* sys = net::NetSystem::Of(app());
    return sys && sys->client().InRoom() && sys->client().IsMasterClient();
}

void ObjectSpawner::Awake() {
    if (auto* sys = net::NetSystem::Of(app())) {
        callbacksOn_ = &sys->client();
        callbacksOn_->AddCallbacks(this);
    }
    if (net::NetworkView* view = GetView())
        RegisterCalls(*view);
    else
        app().log().Error("ObjectSpawner " + gameObject().name() + " has no object view");
}

void ObjectSpawner::RegisterCalls(net::NetworkView& view) {
    view.OnRpc(rpc::Instantiate, [this](const net::RpcEvent&) { RpcInstantiate(); });
    view.OnRpc(rpc::Destroy, [this](const net::RpcEvent&) { RpcDestroy(); });
    view.OnRpc(rpc::Return, [this](const net::RpcEvent&) { RpcReturn(); });
    view.OnRpc(rpc::Pickup, [this](const net::RpcEvent& e) {
        auto id = IntArg(e);
        // Checked before narrowing: 70000 would otherwise wrap to 4464 and name another tank.
        if (id && *id >= INT16_MIN && *id <= INT16_MAX) RpcPickup(static_cast<int16_t>(*id));
    });
    view.OnRpc(rpc::Drop, [this](const net::RpcEvent& e) {
        const net::Vec3* p = e.args.empty() ? nullptr : e.args[0].Get<net::Vec3>();
        if (p) RpcDrop({p->x, p->y, p->z});
    });
    view.OnRpc(rpc::SetRespawn, [this](const net::RpcEvent& e) {
        auto t = e.args.empty() ? std::nullopt : e.args[0].AsNumber();
        if (t) RpcSetRespawn(static_cast<float>(*t));
    });
}

void ObjectSpawner::Start() {
    // Covers a spawner that starts inside a room; OnJoinedRoom covers one that was there before
    // the room was joined.
    if (Master()) TakeMasterRole();
}

void ObjectSpawner::OnDestroy() {
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
    callbacksOn_ = nullptr;
}

void ObjectSpawner::Update() {
    // A carried flag goes with its carrier when that tank leaves the room: bring a new one home.
    if (hadObj_ && !obj.get()) {
        // Cleared at once so that the loss is handled a single time and not every frame; with
        // nextSpawn set to now, the routine has nothing left to wait for.
        hadObj_ = false;
        nextSpawn = ServerTime();
        if (Master()) {
            // The stored Pickup names a carrier that is gone and would still be delivered to
            // players who join later.
            if (auto* sys = net::NetSystem::Of(app())) sys->client().RemoveBufferedRpcs(GetView()->viewId);
            StartSpawn();
        }
    }
}

void ObjectSpawner::OnJoinedRoom() {
    if (Master()) TakeMasterRole();
}

void ObjectSpawner::OnMasterClientSwitched(const net::NetPlayer& newMaster) {
    // A client that is not the new master drops its pending routine, so that two clients do not
    // announce the same object.
    if (callbacksOn_ && newMaster.actor == callbacksOn_->LocalActor())
        TakeMasterRole();
    else
        StopAllRoutines();
}

// Starts the routine only where something is due. A flag at home and a present item to use need
// nothing until they are taken.
void ObjectSpawner::TakeMasterRole() {
    GameObject* g = obj.get();
    bool present = g && g->activeSelf();
    if (colType == CollectionType::Pickup && present && Unattached() && AtHome()) return;
    if (colType == CollectionType::Use && present) return;
    // A carried flag waits for its drop; a dropped one or a missing object gets the routine.
    if (colType == CollectionType::Pickup && present && !Unattached()) return;
    StartSpawn();
}

void ObjectSpawner::StartSpawn() {
    StopAllRoutines();
    StartRoutine(SpawnRoutine());
}

engine::Routine ObjectSpawner::SpawnRoutine() {
    // The wait is worked out at the end of the frame, so a change to nextSpawn later in this frame
    // still counts.
    co_await engine::EndOfFrame();
    // With nextSpawn 105 at server time 98 the wait is 7 seconds. An overdue object waits 0, and
    // no wait exceeds respawnTime; a negative respawnTime counts as 0, which keeps the clamp's
    // bounds in order.
    float wait = std::clamp(nextSpawn - ServerTime(), 0.0f, static_cast<float>(std::max(respawnTime, 0)));
    if (wait > 0) co_await engine::WaitSeconds(wait);
    // The master role may have moved to another client during the wait.
    if (!Master()) co_return;
    if (colType == CollectionType::Pickup && obj.get())
        SendFresh(rpc::Return);
    else if (net::NetworkView* view = GetView())
        view->Rpc(rpc::Instantiate, net::RpcTarget::All);
}

void ObjectSpawner::SendFresh(const char* method, std::vector<net::Value> args) {
    net::NetworkView* view = GetView();
    auto* sys = net::NetSystem::Of(app());
    if (!view || !sys) return;
    // Must come before the send: the other way round, the call just stored could be removed too.
    sys->client().RemoveBufferedRpcs(view->viewId);
    // Only Pickup and Drop are stored for later players, as they hold a place that Instantiate
    // alone would not give. The string_view compares the text, not the pointers.
    bool buffered = std::string_view(method) == rpc::Pickup || std::string_view(method) == rpc::Drop;
    view->Rpc(method, buffered ? net::RpcTarget::AllBuffered : net::RpcTarget::All, std::move(args));
}

void ObjectSpawner::OnPlayerEnteredRoom(const net::NetPlayer& player) {
    if (!Master() || !callbacksOn_ || player.actor == callbacksOn_->LocalActor()) return;
    net::NetworkView* view = GetView();
    if (!view) return;
    GameObject* g = obj.get();
    bool present = g && g->activeSelf();
    auto setRespawn = [&] {
        view->Rpc(rpc::SetRespawn, net::RpcTarget::Player, {net::Value(nextSpawn)}, player.actor);
    };
    // Instantiate is sent unbuffered, so a newcomer learns of a present object only here.
    if (present) view->Rpc(rpc::Instantiate, net::RpcTarget::Player, {}, player.actor);
    if (!present)
        setRespawn();
    else if (colType == CollectionType::Pickup && !Unattached() && !AtHome())
        setRespawn();
    // The latest buffered "Pickup" or "Drop" reaches the player from the server.
}

GameObject* ObjectSpawner::Create() {
    // A repeated Instantiate finds the existing instance and changes nothing.
    if (GameObject* g = obj.get()) return g;
    if (!prefab) {
        app().log().Error("ObjectSpawner " + gameObject().name() + " has no template");
        return nullptr;
    }
    GameObject* g = PoolManager::Spawn(prefab.get(), transform().position(), transform().rotation());
    if (!g) return nullptr;
    obj = g;
    hadObj_ = true;
    pool_ = PoolManager::GetPool(g);
    if (auto* c = g->GetComponent<Collectible>()) {
        c->spawner = this;
        c->carrierId = -1;
        // The component decides the kind, so before the first Create colType still has its
        // default, Use.
        colType = dynamic_cast<CollectibleTeam*>(c) ? CollectionType::Pickup : CollectionType::Use;
    }
    return g;
}

void ObjectSpawner::RpcInstantiate() {
    Create();
}

void ObjectSpawner::RpcDestroy() {
    GameObject* g = obj.get();
    // Both are cleared before the despawn, or Update would take the missing instance for a flag
    // lost with its carrier.
    obj.reset();
    hadObj_ = false;
    if (g && g->activeSelf())
        PoolManager::Despawn(g);  // the collectible's return sets nextSpawn
    else
        nextSpawn = ServerTime() + static_cast<float>(respawnTime);
    if (Master() && respawn) StartSpawn();
}

void ObjectSpawner::RpcPickup(int16_t viewId) {
    auto* sys = net::NetSystem::Of(app());
    net::NetworkView* tank = sys ? sys->Find(viewId) : nullptr;
    if (!tank) {
        app().log().Warning("Pickup for a tank that is gone: " + std::to_string(viewId));
        return;
    }
    GameObject* g = Create();
    if (!g) return;
    g->transform().SetParent(&tank->transform(), false);
    // Set after the parent, because it is relative to it: the object rides 2 units above the
    // tank's origin.
    g->transform().localPosition = glm::vec3(0, 2, 0);
    if (Collectible* c = collectible()) {
        c->carrierId = viewId;
        c->OnPickup();
    }
    // A return still pending from an earlier drop would pull the flag off its new carrier.
    if (Master()) StopAllRoutines();
}

void ObjectSpawner::RpcDrop(glm::vec3 position) {
    GameObject* g = Create();
    if (!g) return;
    g->transform().SetParent(PoolTransform(), true);
    g->transform().SetPosition(position);
    if (Collectible* c = collectible()) {
        c->carrierId = -1;
        c->OnDrop();
    }
    // Every client notes the due time, so whoever becomes master can finish the countdown.
    nextSpawn = ServerTime() + static_cast<float>(respawnTime);
    if (Master() && respawn) StartSpawn();
}

void ObjectSpawner::RpcReturn() {
    GameObject* g = Create();
    if (!g) return;
    g->transform().SetParent(PoolTransform(), true);
    g->transform().SetPositionAndRotation(transform().position(), transform().rotation());
    if (Collectible* c = collectible()) {
        c->carrierId = -1;
        c->OnReturn();
    }
    if (Master()) StopAllRoutines();
}

void ObjectSpawner::RpcSetRespawn(float time) {
    // A time of 0 or less stands for no known due time: at server time 50 with a delay of 10, the
    // object is due at 60.
    nextSpawn = time > 0 ? time : ServerTime() + static_cast<float>(respawnTime);
}

}  // namespace game
