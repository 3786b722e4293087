/*
 * Maps templates to pools in a Registry that is held as a service of the current App and created
 * on first use. Spawning looks the pool up by template and creates it if needed, while returning
 * an instance searches the pools' active lists for it. Pools enter the registry through Add, which
 * Pool::Init calls, and leave it in DestroyPool or their own OnDestroy.
 */
#include "util/pool_manager.h"

namespace game {
using engine::App;
using engine::GameObject;

// Entries whose pool is gone are passed over, so a new pool can be registered for the same
// template.
Pool* PoolManager::Registry::Find(const GameObject* prefab) const {
    for (auto& [p, pool] : pools)
        if (p.get() == prefab && pool) return pool.get();
    return nullptr;
}

// Needs a current App, as do the operations built on it.
PoolManager::Registry& PoolManager::Pools() {
    App& app = *App::Current();
    auto* r = app.Service<Registry>();
    return r ? *r : *app.SetService(std::make_unique<Registry>());
}

// Only forgets the pools; their objects are not destroyed here.
void PoolManager::OnDestroy() {
    Pools().pools.clear();
}

void PoolManager::Add(Pool* pool) {
    App& app = *App::Current();
    if (!pool->prefab) {
        app.log().Error("Prefab of pool: " + pool->gameObject().name() +
                        " is empty! Can't add pool to Pools Dictionary.");
        return;
    }
    // One live pool per template: the first keeps its place and a later one stays out of the
    // registry.
    if (Pools().Find(pool->prefab.get())) {
        app.log().Error("Pool with prefab " + pool->prefab->name() +
                        " has already been added to Pools Dictionary.");
        return;
    }
    Pools().pools.push_back({pool->prefab, pool});
}

Pool* PoolManager::CreatePool(GameObject* prefab, int preLoad, bool limit, int maxCount) {
    App& app = *App::Current();
    // The existing pool is returned with its own settings; the preLoad, limit and maxCount passed
    // in are ignored.
    if (Pool* existing = Pools().Find(prefab)) {
        app.log().Error("Pool Manager already contains Pool for prefab: " + prefab->name());
        return existing;
    }
    GameObject* holder = app.CreateObject("Pool " + prefab->name());
    Pool* pool = holder->AddComponent<Pool>();
    pool->prefab = prefab;
    pool->preLoad = preLoad;
    pool->limit = limit;
    pool->maxCount = maxCount;
    // Has to follow the assignments, because Init registers under prefab and preloads by preLoad,
    // and does nothing while prefab is unset.
    pool->Init();
    return pool;
}

GameObject* PoolManager::Spawn(GameObject* prefab, const glm::vec3& position, const glm::quat& rotation) {
    if (!prefab) return nullptr;
    Pool* pool = Pools().Find(prefab);
    if (!pool) {
        App::Current()->log().Info("Prefab not found in existing pool: " + prefab->name() +
                                   " New Pool has been created.");
        // No preload and no limit, so the Spawn below instantiates the first object itself.
        pool = CreatePool(prefab, 0, false, 0);
    }
    return pool->Spawn(position, rotation);
}

// Finds only instances that are handed out. One already returned is in no active list, so it gives
// the error and nullptr, and Despawn then stops.
Pool* PoolManager::GetPool(const GameObject* instance) {
    for (auto& [p, pool] : Pools().pools)
        if (pool && pool->IsOut(instance)) return pool.get();
    App::Current()->log().Error("PoolManager couldn't find Pool for instance: " +
                                (instance ? instance->name() : std::string("null")));
    return nullptr;
}

void PoolManager::Despawn(GameObject* instance, float time) {
    Pool* pool = GetPool(instance);
    if (!pool) return;
    if (time > 0)
        pool->Despawn(instance, time);
    else
        pool->Despawn(instance);
}

void PoolManager::DeactivatePool(GameObject* prefab) {
    Pool* pool = Pools().Find(prefab);
    if (!pool) {
        App::Current()->log().Error("PoolManager couldn't find Pool for prefab to deactivate: " +
                                    (prefab ? prefab->name() : std::string("null")));
        return;
    }
    // Iterates over a copy because each Despawn erases from pool->active, which would invalidate
    // the loop's iterators.
    for (auto& r : std::vector<engine::Ref<GameObject>>(pool->active))
        if (GameObject* g = r.get()) pool->Despawn(g);
}

void PoolManager::DestroyAllInactive(bool limitToPreLoad) {
    // The copy keeps the loop valid if the registry changes while instances are being destroyed.
    for (auto& [p, pool] : std::vector(Pools().pools))
        if (pool) pool->DestroyUnused(limitToPreLoad);
}

void PoolManager::DestroyPool(GameObject* prefab) {
    Pool* pool = Pools().Find(prefab);
    if (!pool) {
        App::Current()->log().Error("PoolManager couldn't find Pool for prefab to destroy: " +
                                    (prefab ? prefab->name() : std::string("null")));
        return;
    }
    App::Current()->Destroy(&pool->gameObject());
    // Removes the entry at once, without relying on when OnDestroy runs, so a following Spawn of
    // the template makes a new pool. Only the pointer's value is compared here; the pool is not
    // accessed.
    std::erase_if(Pools().pools, [pool](auto& e) { return e.second.get() == pool; });
}

void PoolManager::DestroyAllPools() {
    // DestroyPool erases from the registry, so this loop also needs a copy.
    for (auto& [p, pool] : std::vector(Pools().pools))
        if (p) DestroyPool(p.get());
}

}  // namespace game
