#include "match/player.h"

#include "session/room_extensions.h"
#include "session/rpc_names.h"

namespace game {

void Player::CmdRespawn() {
    int32_t slot = RoomExtensions::GetSpawnId();
    RoomExtensions::IncreaseSpawnID();
    if (auto* view = GetView())
        view->Rpc(rpc::RpcRespawn, net::RpcTarget::AllViaServer, {net::Value(static_cast<int16_t>(slot))});
}

void Player::RpcRespawn(int16_t) {}
void Player::RpcDeath(int16_t) {}

}  // namespace game
