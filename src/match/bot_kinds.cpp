// Content kinds of the computer-driven tanks: bot spawner, bot tank and the driver component.
#include "engine/core/content.h"
#include "match/bot_spawner.h"
#include "match/match_kinds.h"
#include "match/player_ai.h"
#include "match/player_bot.h"
#include "match/tank_kinds.h"

namespace game {

// Each reader adds its component first and then fills it from the content entry; the second
// argument of a read is the value for an absent key, such as five bots or a sensing range of 6.
void RegisterBotKinds() {
    using engine::Component;
    using engine::ComponentKinds;
    using engine::ContentReader;
    using engine::GameObject;
    ComponentKinds::Register("BotSpawner", [](GameObject& go, ContentReader& r) -> Component* {
        auto* s = go.AddComponent<BotSpawner>();
        s->maxBots = r.Int("maxBots", 5);
        // Names are checked against the content's templates while loading, so an unknown one is
        // reported here and not first at spawn time. Without this key the list stays empty, and
        // the spawner's loop then ends before its first bot.
        if (r.Has("prefabs"))
            for (const std::string& name : r.StringArray("prefabs")) {
                if (!r.content()->Prefab(name)) r.Fail("prefabs", "no template named \"" + name + "\"");
                s->prefabs.push_back(name);
            }
        return s;
    });
    ComponentKinds::Register("PlayerBot", [](GameObject& go, ContentReader& r) -> Component* {
        auto* b = go.AddComponent<PlayerBot>();
        ReadPlayerFields(*b, r);
        b->range = r.Float("range", 6);
        return b;
    });
    ComponentKinds::Register("PlayerAI", [](GameObject& go, ContentReader& r) -> Component* {
        auto* a = go.AddComponent<PlayerAI>();
        a->range = r.Float("range", 6);
        return a;
    });
}

}  // namespace game
