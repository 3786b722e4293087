/*
 * Teaches the content loader to build spawners, power-ups, flags and zones from their content
 * entries. Each registered function adds its component to the given object, fills the fields from
 * the reader and returns it. Bad values are reported through the reader's Fail under the key at
 * fault, while missing optional keys fall back to defaults.
 */
#include "engine/audio/audio_system.h"
#include "engine/core/content.h"
#include "match/collectible_team.h"
#include "match/collectible_zone.h"
#include "match/match_kinds.h"
#include "match/object_spawner.h"
#include "match/powerup_bullet.h"
#include "match/powerup_health.h"
#include "match/powerup_shield.h"
#include "net/engine/network_view.h"

namespace game {
namespace {
using engine::ContentReader;
using engine::GameObject;

// A missing key means no sound and is no error; a name without a stock clip is reported.
engine::AudioClipPtr Clip(ContentReader& r, std::string_view key) {
    if (!r.Has(key)) return nullptr;
    std::string name = r.String(key);
    engine::AudioClipPtr clip = engine::AudioSystem::StockClip(name);
    if (!clip) r.Fail(key, "no sound named \"" + name + "\"");
    return clip;
}

// T needs a useClip member; the caller reads the fields particular to its kind.
template <class T>
T* AddCollectible(GameObject& go, ContentReader& r) {
    auto* c = go.AddComponent<T>();
    c->useClip = Clip(r, "useClip");
    return c;
}

}  // namespace

void RegisterPickupKinds() {
    using engine::ComponentKinds;
    ComponentKinds::Register("ObjectSpawner", [](GameObject& go, ContentReader& r) -> engine::Component* {
        int id = r.Int("viewId");
        if (id <= 0 || id >= 1000) r.Fail("viewId", "a scene view id lies between 1 and 999");
        // An existing view is reused, so the object does not get a second one. It is set up before
        // the spawner, whose Awake registers its remote calls on it.
        auto* view = go.GetComponent<net::NetworkView>();
        if (!view) view = go.AddComponent<net::NetworkView>();
        view->viewId = id;
        auto* s = go.AddComponent<ObjectSpawner>();
        std::string t = r.String("prefab");
        s->prefab = r.content()->Prefab(t);
        if (!s->prefab) r.Fail("prefab", "no template named \"" + t + "\"");
        s->respawn = r.Bool("respawn", true);
        s->respawnTime = r.Int("respawnTime", 10);
        return s;
    });
    ComponentKinds::Register("PowerupHealth", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* p = AddCollectible<PowerupHealth>(go, r);
        p->amount = r.Int("amount", 5);
        return p;
    });
    ComponentKinds::Register("PowerupShield", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* p = AddCollectible<PowerupShield>(go, r);
        p->amount = r.Int("amount", 3);
        return p;
    });
    ComponentKinds::Register("PowerupBullet", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* p = AddCollectible<PowerupBullet>(go, r);
        // "Type" and "bulletType" are read independently: an entry that sets only Type to
        // BOUNCE_BULLET keeps bulletType RED_POWER, so a bounce pick-up has to give both.
        p->Type = r.Enum<PowerUpType>("Type",
                                      {{"SHIELD", PowerUpType::SHIELD},
                                       {"BOUNCE_BULLET", PowerUpType::BOUNCE_BULLET},
                                       {"POWER_BULLET", PowerUpType::POWER_BULLET}},
                                      PowerUpType::POWER_BULLET);
        p->bulletType = r.Enum<BulletType>("bulletType",
                                           {{"NORMAL", BulletType::NORMAL},
                                            {"RED_POWER", BulletType::RED_POWER},
                                            {"GREEN_BOUNCE", BulletType::GREEN_BOUNCE}},
                                           BulletType::RED_POWER);
        return p;
    });
    ComponentKinds::Register("CollectibleTeam", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* f = AddCollectible<CollectibleTeam>(go, r);
        f->teamIndex = r.Int("teamIndex", -1);
        // Without this key baseMaterial keeps its own default; with it, the named material is made
        // in opaque white.
        if (r.Has("baseMaterial"))
            f->baseMaterial = engine::MakeMaterial(r.String("baseMaterial"), {1, 1, 1, 1});
        // The object is delivered through a callback, so do not rely on targetRenderer being set
        // when this function returns.
        r.RefObject("targetRenderer", [f](GameObject* g) { f->targetRenderer = g; });
        return f;
    });
    ComponentKinds::Register("CollectibleZone", [](GameObject& go, ContentReader& r) -> engine::Component* {
        // Added directly, not through AddCollectible, because a zone's sound is stored in
        // scoreClip under a key of its own.
        auto* z = go.AddComponent<CollectibleZone>();
        z->teamIndex = r.Int("teamIndex", 0);
        z->scoreClip = Clip(r, "scoreClip");
        r.RefComponent<ObjectSpawner>("requireObject", [z](ObjectSpawner* s) { z->requireObject = s; });
        return z;
    });
}

}  // namespace game
