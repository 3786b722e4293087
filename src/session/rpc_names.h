#pragma once
// Names of the remote calls that several match subsystems share.

namespace game::rpc {

inline constexpr const char* AddPlayer = "AddPlayer";
inline constexpr const char* CmdShoot = "CmdShoot";
inline constexpr const char* RpcRespawn = "RpcRespawn";
inline constexpr const char* RpcDeath = "RpcDeath";
inline constexpr const char* RpcGameOver = "RpcGameOver";
inline constexpr const char* Instantiate = "Instantiate";
inline constexpr const char* SetRespawn = "SetRespawn";
inline constexpr const char* Pickup = "Pickup";
inline constexpr const char* Return = "Return";
inline constexpr const char* Drop = "Drop";
inline constexpr const char* Destroy = "Destroy";

// View id of the matchmaking manager's own scene view.
inline constexpr int kMatchmakingViewId = 999;

}  // namespace game::rpc
