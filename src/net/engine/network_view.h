// A scene object's network identity: its view id, its owning actor, and the remote calls and
// state stream addressed to it. Scene views carry a fixed id below 1000; network-created objects
// get theirs from their creator.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "net/room_callbacks.h"

namespace net {

class NetSystem;

class NetworkView : public engine::Behaviour<NetworkView> {
  public:
    NetworkView() = default;
    // Copies the identity only; handlers belong to the components of one object.
    NetworkView(const NetworkView& o)
        : Behaviour(o),
          viewId(o.viewId),
          ownerActor(o.ownerActor),
          prefab(o.prefab),
          instantiationData(o.instantiationData) {}

    int32_t viewId = 0;
    int32_t ownerActor = 0;  // 0: a scene view, owned by the master client
    std::string prefab;      // template name of a network-created object
    std::vector<Value> instantiationData;

    // Gives a view added in code its fixed scene id (below 1000) and registers it for calls.
    void SetViewId(int32_t id);
    // This client controls the object: its owner, or the master for a scene view.
    bool IsMine() const;
    bool IsSceneView() const { return ownerActor == 0; }

    // Remote calls addressed to this view run the handler of their method name.
    void OnRpc(const std::string& method, std::function<void(const RpcEvent&)> handler);
    bool Rpc(const std::string& method, RpcTarget target, std::vector<Value> args = {},
             int32_t targetActor = 0);
    // State stream: the owner's copy serialises at the client's serialization rate, others receive.
    // The payload is laid out with StateWriter and read back with StateReader.
    std::function<Bytes()> onSerialize;
    std::function<void(const StateEvent&)> onDeserialize;

    void Awake() override;
    void OnDestroy() override;

  private:
    friend class NetSystem;
    void Invoke(const RpcEvent& e);
    NetSystem* System() const;
    std::map<std::string, std::function<void(const RpcEvent&)>> handlers_;
    bool registered_ = false;
};

}  // namespace net
