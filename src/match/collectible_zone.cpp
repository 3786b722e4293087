/*
 * Turns a flag's arrival in the zone into a capture, on the master client and only while the match
 * runs. The zone's own flag is checked first, then the arriving one, and after that the score is
 * raised. The result either ends the match for everyone or removes the captured flag through its
 * spawner.
 */
#include "match/collectible_zone.h"

#include "engine/physics/collider.h"
#include "match/collectible_team.h"
#include "match/game_manager.h"
#include "match/object_spawner.h"
#include "match/player.h"
#include "session/net_access.h"
#include "session/rpc_names.h"

namespace game {

void CollectibleZone::OnTriggerEnter(engine::Collider* other) {
    net::Client* client = CurrentClient();
    GameManager* gm = GameManager::GetInstance();
    if (!other || !client || !client->InRoom() || !client->IsMasterClient() || !gm || gm->IsGameOver())
        return;
    // A zone without a required spawner skips this test; otherwise its own flag must exist, be
    // uncarried and stand at home.
    if (ObjectSpawner* own = requireObject.get()) {
        auto* home = own->obj.get() ? own->obj->GetComponent<CollectibleTeam>() : nullptr;
        if (!home || home->carrierId >= 0 || !own->AtHome()) return;
    }
    // Looks at the touching object itself and not its parents, so the flag's collider counts and
    // the carrying tank's does not.
    auto* flag = other->gameObject().GetComponent<CollectibleTeam>();
    ObjectSpawner* flagSpawner = flag ? flag->spawner.get() : nullptr;
    if (!flag || flag->teamIndex == teamIndex || !flagSpawner ||
        flagSpawner->obj.get() != &flag->gameObject())
        return;
    Collectible::PlayAt(scoreClip, transform().position());
    gm->AddScore(ScoreType::Capture, teamIndex);
    // Asked again because this capture may be the deciding one: with maxScore 30, a team at 20
    // gains 10 and wins.
    if (gm->IsGameOver()) {
        client->SetRoomOpen(false);
        Player* local = gm->localPlayer.get();
        if (net::NetworkView* view = local ? local->GetView() : nullptr)
            view->Rpc(rpc::RpcGameOver, net::RpcTarget::All, {net::Value(static_cast<uint8_t>(teamIndex))});
        return;
    }
    flagSpawner->SendFresh(rpc::Destroy);
}

}  // namespace game
