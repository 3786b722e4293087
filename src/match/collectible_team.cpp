/*
 * Decides on the master client what a tank's contact with a flag means, and paints the cloth. An
 * enemy contact sends Pickup with the tank's view id, a contact by the flag's own team sends
 * Return, and both go out through the spawner's view. Dropping and returning repaint the flag in
 * its own team's material through Colorize.
 */
#include "match/collectible_team.h"

#include "engine/render/mesh_renderer.h"
#include "match/game_manager.h"
#include "match/object_spawner.h"
#include "match/player.h"
#include "session/player_extensions.h"
#include "session/rpc_names.h"

namespace game {

void CollectibleTeam::OnTriggerEnter(engine::Collider* other) {
    ObjectSpawner* s = spawner.get();
    if (!s || s->obj.get() != &gameObject() || !IsMaster()) return;
    Player* tank = TankOf(other);
    net::NetworkView* view = tank ? tank->GetView() : nullptr;
    // While a tank carries the flag, contacts with other tanks change nothing.
    if (!view || tank->isDeath || carrierId > 0) return;
    const int32_t team = PlayerExtensions::GetTeam(*view);
    const bool ownTeam = team == teamIndex;
    if (ownTeam && s->AtHome()) return;  // one's own flag at home
    // The cloth takes the colour of the touching tank's team: a flag of team 0 taken by team 1
    // shows team 1's material.
    Colorize(team);
    if (ownTeam)
        s->SendFresh(rpc::Return);  // brings its dropped flag home
    else
        s->SendFresh(rpc::Pickup, {net::Value(static_cast<int16_t>(view->viewId))});
}

void CollectibleTeam::Colorize(int team) {
    engine::GameObject* target = targetRenderer.get();
    auto* renderer = target ? target->GetComponent<engine::MeshRenderer>() : nullptr;
    if (!renderer) return;
    engine::MaterialPtr material = baseMaterial;
    GameManager* gm = GameManager::GetInstance();
    // An index beyond the list or a team without a material falls back to baseMaterial; if that is
    // missing too, the renderer keeps what it has.
    if (team >= 0 && gm && team < static_cast<int>(gm->teams.size()) && gm->teams[team].material)
        material = gm->teams[team].material;
    if (material) renderer->SetMaterial(material);
}

}  // namespace game
