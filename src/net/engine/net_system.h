// Binds the multiplayer client to an App: pumps it once per frame, creates network objects from
// content templates by name, routes remote calls and the state stream to NetworkViews, and loads
// the master's scene when automatic scene sync is on.
#pragma once

#include <map>
#include <memory>

#include "engine/core/app.h"
#include "net/client.h"
#include "net/engine/network_view.h"

namespace net {

// Registers the "NetworkView" content kind (Install does it too); content checks without a
// net system call it directly.
void RegisterNetKinds();

class NetSystem : public engine::System, public RoomCallbacks {
  public:
    NetSystem(engine::App& app, std::unique_ptr<Client> client);
    ~NetSystem() override;
    // Adds a NetSystem to the app (and the "NetworkView" component kind to content); returns it.
    static NetSystem& Install(engine::App& app, std::unique_ptr<Client> client);
    static NetSystem* Of(engine::App& app) { return app.GetSystem<NetSystem>(); }
    // The region table of the client settings: "net.regions.<code>" = "host:port" for each of
    // "eu", "asia", "us"; a code not set keeps the embedded default (one local relay).
    static RegionTable RegionsFromSettings(const engine::Settings& settings);

    Client& client() { return *client_; }
    // Creates a template over the network by name; here at once, on the other clients soon.
    engine::GameObject* Instantiate(const std::string& templateName, const glm::vec3& position,
                                    const glm::quat& rotation, uint8_t group = 0,
                                    std::vector<Value> data = {});
    bool Destroy(engine::GameObject& object);
    NetworkView* Find(int32_t viewId) const;

    void OnPhase(engine::Phase phase) override;

    void OnInstantiate(const InstantiateEvent& e) override;
    void OnObjectDestroyed(int32_t viewId) override;
    void OnRpc(const RpcEvent& e) override;
    void OnState(const StateEvent& e) override;
    void OnLoadScene(int buildIndex) override;
    void OnLeftRoom() override;
    void OnDisconnected(DisconnectCause cause) override;

  private:
    friend class NetworkView;
    void Register(NetworkView& view);
    void Unregister(NetworkView& view);
    void DestroyNetworkObjects();
    void Serialize();

    engine::App& app_;
    std::unique_ptr<Client> client_;
    std::map<int32_t, NetworkView*> views_;
    double nextSerialize_ = 0;
    int sceneLoadedId_ = 0;
};

}  // namespace net
