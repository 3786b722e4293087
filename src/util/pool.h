#pragma once
// A pool of instances of one template: handed out and given back instead of created and destroyed.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace game {

class Pool : public engine::Component {
  public:
    engine::Ref<engine::GameObject> prefab;  // the template
    int preLoad = 0;
    bool limit = false;  // never more than maxCount out at once
    int maxCount = 0;
    std::vector<engine::Ref<engine::GameObject>> active;    // handed out, in hand-out order
    std::vector<engine::Ref<engine::GameObject>> inactive;  // waiting, in return order

    int totalCount() const { return static_cast<int>(active.size() + inactive.size()); }

    void Awake() override;
    void OnDestroy() override;

    // Registers with the pool manager and preloads (does nothing without a template).
    void Init();
    // An instance placed there and activated, or nullptr when a limited pool is exhausted.
    engine::GameObject* Spawn(const glm::vec3& position, const glm::quat& rotation);
    void Despawn(engine::GameObject* instance);
    // Returns the instance after `time` seconds unless it was given back before.
    void Despawn(engine::GameObject* instance, float time);
    void PreLoad();
    void DestroyUnused(bool limitToPreLoad);
    void DestroyCount(int count);
    void Rename(engine::GameObject* instance);
    bool IsOut(const engine::GameObject* instance) const;

  private:
    engine::GameObject* NewInstance();
    engine::Routine DespawnAfter(engine::Ref<engine::GameObject> instance, float time);
};

// The argument of a timed return.
struct PoolTimeObject {
    engine::GameObject* instance = nullptr;
    float time = 0;
};

}  // namespace game
