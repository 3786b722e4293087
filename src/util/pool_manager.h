#pragma once
// Finds the pool of a template or of an instance, creating pools on demand. Its operations are
// static and act on the pools of the App running now. Pools hold any template (tanks' effects,
// bullets, sound emitters).

#include <vector>

#include "engine/core/app.h"
#include "util/pool.h"

namespace game {

class PoolManager : public engine::Component {
  public:
    // Template -> pool, for one App; emptied when the PoolManager object is destroyed.
    struct Registry {
        std::vector<std::pair<engine::Ref<engine::GameObject>, engine::Ref<Pool>>> pools;
        Pool* Find(const engine::GameObject* prefab) const;
    };
    static Registry& Pools();

    void OnDestroy() override;

    static engine::GameObject* Spawn(engine::GameObject* prefab, const glm::vec3& position,
                                     const glm::quat& rotation);
    static void Despawn(engine::GameObject* instance, float time = 0);
    static void Despawn(const PoolTimeObject& timed) { Despawn(timed.instance, timed.time); }
    static void Add(Pool* pool);
    static Pool* CreatePool(engine::GameObject* prefab, int preLoad, bool limit, int maxCount);
    static Pool* GetPool(const engine::GameObject* instance);
    static void DeactivatePool(engine::GameObject* prefab);
    static void DestroyAllInactive(bool limitToPreLoad);
    static void DestroyPool(engine::GameObject* prefab);
    static void DestroyAllPools();
};

}  // namespace game
