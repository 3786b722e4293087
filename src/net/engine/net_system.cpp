/*
 * Ties the client to the app's frame: the client is serviced at frame start, and at frame end the
 * states of this client's own views are gathered before outgoing commands are sent. The client's
 * callbacks arrive with a view id, which is looked up in one map of non-owning pointers shared by
 * calls, states and removals. Views must therefore leave that map before their objects go. Objects
 * created over the network are destroyed on leaving the room or losing the connection, while scene
 * views stay.
 */
#include "net/engine/net_system.h"

#include <mutex>

#include <glm/gtc/quaternion.hpp>

namespace net {

NetSystem::NetSystem(engine::App& app, std::unique_ptr<Client> client)
    : app_(app), client_(std::move(client)) {
    client_->AddCallbacks(this);
    // What the client refuses or ends (a misbehaving relay, a refused request) reaches the log.
    if (!client_->onWarning)
        client_->onWarning = [this](const std::string& w) { app_.log().Warning("net: " + w); };
    // The handler captures this, so its id is kept for the destructor to remove it.
    sceneLoadedId_ = app_.scenes().sceneLoaded.Add(
        [this](const engine::Scene& s) { client_->SetLoadedLevel(s.buildIndex); });
}

NetSystem::~NetSystem() {
    app_.scenes().sceneLoaded.Remove(sceneLoadedId_);
    client_->RemoveCallbacks(this);
    // Views belong to their game objects and may outlive this system; clearing the flag keeps them
    // from claiming a place in a map that is gone.
    for (auto& [id, view] : views_) view->registered_ = false;
}

void RegisterNetKinds() {
    engine::ComponentKinds::Register("NetworkView", [](engine::GameObject& go, engine::ContentReader& r) {
        auto* v = go.AddComponent<NetworkView>();
        v->viewId = r.Int("viewId", 0);
        return static_cast<engine::Component*>(v);
    });
}

NetSystem& NetSystem::Install(engine::App& app, std::unique_ptr<Client> client) {
    static std::once_flag once;
    std::call_once(once, [] { RegisterNetKinds(); });
    // The app takes ownership, so the returned reference is good for as long as the app keeps the
    // system.
    return *static_cast<NetSystem*>(app.AddSystem(std::make_unique<NetSystem>(app, std::move(client))));
}

RegionTable NetSystem::RegionsFromSettings(const engine::Settings& settings) {
    const RegionTable defaults = RegionTable::Default();
    RegionTable table = defaults;
    // Walks the untouched defaults while writing to the copy, so Set cannot disturb the loop.
    // Codes missing from the defaults are not looked up.
    for (auto& [code, address] : defaults.all())
        table.Set(code, settings.GetString("net.regions." + code, address));
    return table;
}

void NetSystem::Register(NetworkView& view) {
    // emplace leaves an existing entry alone: the first holder keeps the id, a second view is
    // logged and not marked registered, and registering the same view again is harmless.
    auto [it, fresh] = views_.emplace(view.viewId, &view);
    if (!fresh && it->second != &view) {
        app_.log().Error("view id " + std::to_string(view.viewId) + " is taken by " +
                         it->second->gameObject().name());
        return;
    }
    view.registered_ = true;
}

void NetSystem::Unregister(NetworkView& view) {
    auto it = views_.find(view.viewId);
    // The pointer is compared because a view refused as a duplicate carries the same id and would
    // otherwise evict the rightful holder. The lookup uses the current viewId, so unregister
    // before changing it.
    if (it != views_.end() && it->second == &view) views_.erase(it);
    view.registered_ = false;
}

NetworkView* NetSystem::Find(int32_t viewId) const {
    auto it = views_.find(viewId);
    return it == views_.end() ? nullptr : it->second;
}

engine::GameObject* NetSystem::Instantiate(const std::string& templateName, const glm::vec3& position,
                                           const glm::quat& rotation, uint8_t group,
                                           std::vector<Value> data) {
    int32_t id =
        client_->Instantiate(templateName, Vec3{position.x, position.y, position.z},
                             Quat{rotation.x, rotation.y, rotation.z, rotation.w}, group, std::move(data));
    // Id 0 means the client refused. Otherwise OnInstantiate must have made the object by now, or
    // the result is null despite a valid id.
    NetworkView* view = id ? Find(id) : nullptr;
    return view ? &view->gameObject() : nullptr;
}

bool NetSystem::Destroy(engine::GameObject& object) {
    auto* view = object.GetComponent<NetworkView>();
    return view && client_->Destroy(view->viewId);
}

void NetSystem::OnInstantiate(const InstantiateEvent& e) {
    engine::GameObject* prefab = app_.content().Prefab(e.prefab);
    if (!prefab) return;  // logged by content
    // The copy is born with its identity, so its components see it from Awake on.
    auto* templateView = prefab->GetComponent<NetworkView>();
    NetworkView saved;
    if (templateView) {
        saved.viewId = templateView->viewId;
        templateView->viewId = e.viewId;
        templateView->ownerActor = e.owner;
        templateView->prefab = e.prefab;
        templateView->instantiationData = e.data;
    }
    engine::GameObject* go =
        app_.Instantiate(*prefab, glm::vec3(e.position.x, e.position.y, e.position.z),
                         glm::quat(e.rotation.w, e.rotation.x, e.rotation.y, e.rotation.z));
    // The shared template is wiped again, or the next copy made from it would start with this
    // object's id and owner.
    if (templateView) {
        templateView->viewId = saved.viewId;
        templateView->ownerActor = 0;
        templateView->prefab.clear();
        templateView->instantiationData.clear();
    } else if (go) {
        auto* v = go->AddComponent<NetworkView>();
        v->viewId = e.viewId;
        v->ownerActor = e.owner;
        v->prefab = e.prefab;
        v->instantiationData = e.data;
        // Here the identity is set after the component was added, so the view is entered under its
        // id now unless it already counts as registered.
        if (!v->registered_) Register(*v);
    }
}

void NetSystem::OnObjectDestroyed(int32_t viewId) {
    if (NetworkView* v = Find(viewId)) {
        // Leaves the map first, so the id stops finding this object whenever the app actually
        // removes it.
        Unregister(*v);
        app_.Destroy(&v->gameObject());
    }
}

void NetSystem::OnRpc(const RpcEvent& e) {
    if (NetworkView* v = Find(e.viewId))
        v->Invoke(e);
    else
        app_.log().Warning("remote call " + e.method + " for unknown view " + std::to_string(e.viewId));
}

void NetSystem::OnState(const StateEvent& e) {
    NetworkView* v = Find(e.viewId);
    if (v && v->onDeserialize) v->onDeserialize(e);
}

void NetSystem::OnLoadScene(int buildIndex) {
    app_.scenes().LoadScene(buildIndex);
}

void NetSystem::DestroyNetworkObjects() {
    // Collected first because Unregister erases from views_, which would invalidate the iterator
    // of a loop over it.
    std::vector<NetworkView*> created;
    for (auto& [id, v] : views_)
        if (!v->IsSceneView()) created.push_back(v);
    for (NetworkView* v : created) {
        Unregister(*v);
        app_.Destroy(&v->gameObject());
    }
}

void NetSystem::OnLeftRoom() {
    DestroyNetworkObjects();
}

void NetSystem::OnDisconnected(DisconnectCause) {
    DestroyNetworkObjects();
}

void NetSystem::Serialize() {
    if (!client_->InRoom() || client_->serializationRate <= 0) return;
    double now = app_.time().realtimeSinceStartup;
    if (now < nextSerialize_) return;
    // Counts from the current time, so missed passes are not made up: at rate 20 a pass at 3.00
    // sets 3.05, and a call at 3.04 returns early.
    nextSerialize_ = now + 1.0 / client_->serializationRate;
    // onSerialize must not unregister views, since this loop is walking the map.
    for (auto& [id, v] : views_)
        if (v->onSerialize && v->IsMine() && v->gameObject().activeInHierarchy())
            client_->SendState(id, v->onSerialize());
}

void NetSystem::OnPhase(engine::Phase phase) {
    if (phase == engine::Phase::FrameStart) client_->Service();
    if (phase == engine::Phase::FrameEnd) {
        Serialize();
        client_->SendOutgoingCommands();
    }
}

}  // namespace net
