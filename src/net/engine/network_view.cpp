/*
 * Gives a game object its network identity and connects it to the app's NetSystem, which is looked
 * up on each use and may be absent. Incoming calls reach Invoke, which picks a handler by method
 * name; outgoing ones go through the client.
 */
#include "net/engine/network_view.h"

#include "engine/core/app.h"
#include "net/engine/net_system.h"

namespace net {

NetSystem* NetworkView::System() const {
    return NetSystem::Of(app());
}

bool NetworkView::IsMine() const {
    NetSystem* s = System();
    if (!s) return false;
    const Client& c = s->client();
    return IsSceneView() ? c.IsMasterClient() : c.LocalActor() == ownerActor;
}

void NetworkView::OnRpc(const std::string& method, std::function<void(const RpcEvent&)> handler) {
    // A second handler for the same method replaces the first.
    handlers_[method] = std::move(handler);
}

bool NetworkView::Rpc(const std::string& method, RpcTarget target, std::vector<Value> args,
                      int32_t targetActor) {
    NetSystem* s = System();
    return s && viewId > 0 && s->client().Rpc(viewId, method, target, std::move(args), targetActor);
}

void NetworkView::Invoke(const RpcEvent& e) {
    auto it = handlers_.find(e.method);
    if (it != handlers_.end())
        it->second(e);
    else
        app().log().Warning("no handler for remote call " + e.method + " on view " + std::to_string(viewId));
}

void NetworkView::SetViewId(int32_t id) {
    NetSystem* s = System();
    // Unregister looks the view up by its current id, so it must run before the id changes, or the
    // old entry would stay behind.
    if (registered_ && s) s->Unregister(*this);
    viewId = id;
    if (viewId != 0 && s) s->Register(*this);
}

void NetworkView::Awake() {
    // Id 0 means no identity yet; such a view is registered later, when it is given one.
    if (viewId == 0) return;
    if (NetSystem* s = System()) s->Register(*this);
}

void NetworkView::OnDestroy() {
    if (!registered_) return;
    if (NetSystem* s = System()) s->Unregister(*this);
}

}  // namespace net
