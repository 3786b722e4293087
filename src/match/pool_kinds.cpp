/*
 * Registers four component kinds by name, each with a builder that adds the component to a game
 * object and, for Pool and PoolParticle, copies content fields into it.
 */
#include "engine/core/content.h"
#include "match/match_kinds.h"
#include "match/particle_color.h"
#include "match/pool_particle.h"
#include "util/pool.h"
#include "util/pool_manager.h"

namespace game {

void RegisterPoolKinds() {
    using engine::ComponentKinds;
    using engine::ContentReader;
    using engine::GameObject;
    ComponentKinds::Register("PoolManager",
                             [](GameObject& go, ContentReader&) { return go.AddComponent<PoolManager>(); });
    ComponentKinds::Register("Pool", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* p = go.AddComponent<Pool>();
        std::string t = r.String("prefab");
        // Content names the prefab by text, so it is resolved here; a name without a template is
        // reported under the "prefab" field.
        p->prefab = r.content()->Prefab(t);
        if (!p->prefab) r.Fail("prefab", "no template named \"" + t + "\"");
        p->preLoad = r.Int("preLoad", 0);
        p->limit = r.Bool("limit", false);
        p->maxCount = r.Int("maxCount", 0);
        return p;
    });
    ComponentKinds::Register("PoolParticle", [](GameObject& go, ContentReader& r) -> engine::Component* {
        auto* p = go.AddComponent<PoolParticle>();
        // Leaving delay at 0 lets PoolParticle::Collect replace it with the longest particle
        // duration.
        p->delay = r.Float("delay", 0);
        return p;
    });
    ComponentKinds::Register("ParticleColor", [](GameObject& go, ContentReader&) -> engine::Component* {
        return go.AddComponent<ParticleColor>();
    });
}

}  // namespace game
