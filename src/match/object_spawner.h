#pragma once
// A pick-up point of the arena, on a scene view with a fixed id: puts its collectible into the
// arena, takes it away when used and brings it back after a delay. The master client decides
// and announces by remote calls on the view; every client carries them out on its own pooled
// copy, and a player who joins later is brought up to date.

#include <cstdint>

#include "engine/core/app.h"
#include "match/collection_type.h"
#include "net/engine/network_view.h"
#include "net/room_callbacks.h"

namespace net {
class Client;
}

namespace game {

class Collectible;
class Pool;

class ObjectSpawner : public engine::Behaviour<ObjectSpawner>, public net::RoomCallbacks {
  public:
    ObjectSpawner() = default;
    ObjectSpawner(const ObjectSpawner& o);
    ~ObjectSpawner() override;

    engine::Ref<engine::GameObject> prefab;  // template of the collectible
    bool respawn = true;                     // comes back after use or after a drop
    int32_t respawnTime = 10;                // seconds
    engine::Ref<engine::GameObject> obj;     // the current instance, none while waiting
    CollectionType colType = CollectionType::Use;
    float nextSpawn = 0;  // server time at which the object is due back

    net::NetworkView* GetView() const { return gameObject().GetComponent<net::NetworkView>(); }
    Collectible* collectible() const;
    // The instance lies at this spawner's position (flag at home).
    bool AtHome() const;
    // The instance lies loose in the arena (its parent is its pool).
    bool Unattached() const;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void OnJoinedRoom() override;
    void OnMasterClientSwitched(const net::NetPlayer& newMaster) override;
    void OnPlayerEnteredRoom(const net::NetPlayer& player) override;

    // Master client: removes the view's buffered calls, then sends the call to everyone.
    void SendFresh(const char* method, std::vector<net::Value> args = {});

  private:
    void RegisterCalls(net::NetworkView& view);
    void TakeMasterRole();
    void StartSpawn();
    engine::Routine SpawnRoutine();
    engine::GameObject* Create();
    engine::Transform* PoolTransform() const;
    float ServerTime() const;
    bool Master() const;

    void RpcInstantiate();
    void RpcDestroy();
    void RpcPickup(int16_t viewId);
    void RpcDrop(glm::vec3 position);
    void RpcReturn();
    void RpcSetRespawn(float time);

    engine::Ref<Pool> pool_;
    bool hadObj_ = false;  // obj was set: a null obj then means the instance died elsewhere
    net::Client* callbacksOn_ = nullptr;
};

}  // namespace game
