/*
 * Builds the GameManager and FollowTarget components from content, with a default for most fields.
 * References to other scene objects are handed to callbacks that store them in the component.
 */
#include "engine/core/content.h"
#include "engine/core/layers.h"
#include "engine/render/material.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/match_kinds.h"

namespace game {
namespace {

using engine::Component;
using engine::ContentReader;
using engine::GameObject;

Component* BuildGameManager(GameObject& go, ContentReader& r) {
    auto* gm = go.AddComponent<GameManager>();
    gm->gameMode = r.Enum<GameMode>(
        "gameMode",
        {{"INFINITY_WAR", GameMode::INFINITY_WAR}, {"TDM", GameMode::TDM}, {"CTF", GameMode::CTF}},
        GameMode::TDM);
    gm->deathModeType = r.Enum<DeathModeType>(
        "deathModeType", {{"TIME_END", DeathModeType::TIME_END}, {"COUNT_KILL", DeathModeType::COUNT_KILL}},
        DeathModeType::COUNT_KILL);
    gm->maxScore = r.Int("maxScore", 30);
    gm->respawnTime = r.Int("respawnTime", 5);
    gm->friendlyFire = r.Bool("friendlyFire", false);
    auto teams = r.Array("teams");
    // Sized once before the loop, so the Team references taken below stay valid while the entries
    // are filled.
    gm->teams.resize(teams.size());
    for (std::size_t i = 0; i < teams.size(); ++i) {
        ContentReader& t = teams[i];
        Team& team = gm->teams[i];
        team.name = t.String("name");
        team.teamColor = t.ColorValue("teamColor", {1, 1, 1, 1});
        // Without a material name the team's own name is used; the colour's alpha is replaced by
        // 1.
        std::string material = t.String("material", team.name);
        team.material =
            engine::MakeMaterial(material, {team.teamColor.r, team.teamColor.g, team.teamColor.b, 1});
        // The callback captures the manager and an index rather than the Team reference, so it
        // still finds the entry if the vector's storage has moved by the time it runs.
        t.RefObject(
            "spawn", [gm, i](GameObject* spawn) { gm->teams[i].spawn = spawn; }, true);
        t.Finish();
    }
    return gm;
}

Component* BuildFollowTarget(GameObject& go, ContentReader& r) {
    auto* f = go.AddComponent<FollowTarget>();
    f->distance = r.Float("distance", 10);
    f->height = r.Float("height", 5);
    if (r.Has("respawnMask"))
        for (const std::string& name : r.StringArray("respawnMask")) {
            int layer = engine::Layers::NameToLayer(name);
            if (layer < 0) r.Fail("respawnMask", "unknown layer \"" + name + "\"");
            // Each name adds one bit, so layer 3 contributes 8 and a repeated name changes
            // nothing.
            f->respawnMask |= 1u << layer;
        }
    r.RefObject("target", [f](GameObject* t) { f->target = t; });
    return f;
}

}  // namespace

void RegisterRulesKinds() {
    engine::ComponentKinds::Register("GameManager", BuildGameManager);
    engine::ComponentKinds::Register("FollowTarget", BuildFollowTarget);
}

}  // namespace game
