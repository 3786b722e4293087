/*
 * Keeps each instance in one of two lists, active while handed out and inactive while waiting, and
 * moves it between them on Spawn and Despawn. Init registers the pool under its template and fills
 * the inactive list; Spawn takes from that list and instantiates only when it is empty. Timed
 * returns run as a routine that ends in the plain Despawn.
 */
#include "util/pool.h"

#include <fmt/format.h>
#include <algorithm>

#include "util/pool_manager.h"

namespace game {
using engine::GameObject;
using engine::Ref;

namespace {
bool Contains(const std::vector<Ref<GameObject>>& list, const GameObject* g) {
    return std::any_of(list.begin(), list.end(), [g](const Ref<GameObject>& r) { return r.get() == g; });
}
void Remove(std::vector<Ref<GameObject>>& list, const GameObject* g) {
    std::erase_if(list, [g](const Ref<GameObject>& r) { return r.get() == g; });
}
}  // namespace

void Pool::Awake() {
    Init();
}

void Pool::Init() {
    if (!prefab) return;
    PoolManager::Add(this);
    PreLoad();
}

void Pool::OnDestroy() {
    // The instances are children of this object and go with it.
    active.clear();
    inactive.clear();
    auto& pools = PoolManager::Pools().pools;
    // Matches the entry by pool and not by template, so it is found even when the template is
    // already gone.
    std::erase_if(pools, [this](auto& entry) { return entry.second.get() == this; });
}

bool Pool::IsOut(const GameObject* instance) const {
    return Contains(active, instance);
}

// Runs before the new instance is in either list, hence the + 1: the first gets the suffix 001.
// Numbers can recur after instances are destroyed, so a name doesn't identify an instance.
void Pool::Rename(GameObject* instance) {
    instance->SetName(instance->name() + fmt::format("{:03d}", totalCount() + 1));
}

GameObject* Pool::NewInstance() {
    GameObject* g = app().Instantiate(*prefab.get(), glm::vec3(0.f), glm::quat(1, 0, 0, 0), &transform());
    Rename(g);
    return g;
}

void Pool::PreLoad() {
    if (!prefab) {
        app().log().Warning("Prefab in pool empty! No Preload happening. Please check references.");
        return;
    }
    // Counts the instances handed out as well: with preLoad 5 and two existing, three are made.
    while (totalCount() < preLoad) {
        GameObject* g = NewInstance();
        g->SetActive(false);
        inactive.push_back(g);
    }
}

GameObject* Pool::Spawn(const glm::vec3& position, const glm::quat& rotation) {
    if (!prefab) return nullptr;
    // Waiting instances may have been destroyed elsewhere; dropping their empty references first
    // makes front() below a live object.
    std::erase_if(inactive, [](const Ref<GameObject>& r) { return !r; });
    GameObject* g = nullptr;
    if (inactive.empty()) {
        if (limit && static_cast<int>(active.size()) >= maxCount) return nullptr;
        g = NewInstance();
    } else {
        g = inactive.front().get();
        inactive.erase(inactive.begin());
    }
    if (g->transform().parent() != &transform()) g->transform().SetParent(&transform(), true);
    // Placed before activation, so the instance never becomes active at its old position. It is
    // also in the active list before OnSpawn is sent, so a handler can already return it.
    g->transform().SetPositionAndRotation(position, rotation);
    active.push_back(g);
    g->SetActive(true);
    g->SendMessage("OnSpawn");
    return g;
}

void Pool::Despawn(GameObject* instance) {
    if (!instance || !IsOut(instance)) {
        app().log().Warning(
            "Can't despawn - Instance not found: " + (instance ? instance->name() : std::string("null")) +
            " in Pool " + gameObject().name());
        return;
    }
    if (instance->transform().parent() != &transform()) instance->transform().SetParent(&transform(), true);
    // The lists change before OnDespawn is sent, so a handler that returns the instance again gets
    // the warning and not a second inactive entry.
    Remove(active, instance);
    inactive.push_back(instance);
    instance->SendMessage("OnDespawn");
    instance->SetActive(false);
}

void Pool::Despawn(GameObject* instance, float time) {
    if (time <= 0) {
        Despawn(instance);
        return;
    }
    StartRoutine(DespawnAfter(instance, time));
}

// Checks once per frame, so a 2 s return started at 10.0 happens on the first frame at or after
// 12.0. The Ref reads as null once the instance is destroyed, which ends the routine.
engine::Routine Pool::DespawnAfter(Ref<GameObject> instance, float time) {
    const double deadline = app().time().timeAsDouble + time;
    for (;;) {
        GameObject* g = instance.get();
        if (!g || !g->activeSelf()) co_return;  // given back early
        if (app().time().timeAsDouble >= deadline) {
            if (IsOut(g)) Despawn(g);
            co_return;
        }
        co_await engine::NextFrame();
    }
}

void Pool::DestroyUnused(bool limitToPreLoad) {
    // A negative preLoad is raised to 0 first, since the cast would turn it into a huge count.
    // With preLoad 5 and eight waiting, the three returned last are destroyed.
    std::size_t keep = limitToPreLoad ? static_cast<std::size_t>(std::max(0, preLoad)) : 0;
    while (inactive.size() > keep) {
        if (GameObject* g = inactive.back().get()) app().Destroy(g);
        inactive.pop_back();
    }
}

void Pool::DestroyCount(int count) {
    if (count > static_cast<int>(inactive.size())) {
        app().log().Warning("Destroy Count value: " + std::to_string(count) +
                            " is greater than inactive Count: " + std::to_string(inactive.size()) +
                            ". Destroying all available inactive objects of type: " +
                            (prefab ? prefab->name() : std::string("null")) +
                            ". Use DestroyUnused(false) instead to achieve the same.");
        DestroyUnused(false);
        return;
    }
    // count is at most the list's size here, so back() is never called on an empty list; a
    // negative count does nothing.
    for (int i = 0; i < count; ++i) {
        if (GameObject* g = inactive.back().get()) app().Destroy(g);
        inactive.pop_back();
    }
}

}  // namespace game
