#pragma once
// The player property table of a room, read and written with the widths every client agrees
// on: by network player, or by object view (where an offline bot keeps the values itself).

#include <cstdint>
#include <string>

#include "net/client.h"
#include "net/engine/network_view.h"

namespace game {

class PlayerExtensions {
  public:
    static constexpr const char* team = "team";
    static constexpr const char* health = "health";
    static constexpr const char* healType = "healType";
    static constexpr const char* shield = "shield";
    static constexpr const char* ammo = "ammo";
    static constexpr const char* bullet = "bullet";
    static constexpr const char* ping = "ping";

    // Network player family. Reads give 0 for an absent key; writes are one update request each.
    static int32_t GetTeam(const net::NetPlayer& p);
    static int32_t GetHealth(const net::NetPlayer& p);
    static int32_t GetHealType(const net::NetPlayer& p);
    static int32_t GetShield(const net::NetPlayer& p);
    static int32_t GetAmmo(const net::NetPlayer& p);
    static int32_t GetBullet(const net::NetPlayer& p);
    static int32_t GetPing(const net::NetPlayer& p);
    static void SetTeam(const net::NetPlayer& p, int32_t teamIndex);
    static void SetHealth(const net::NetPlayer& p, int32_t value);
    static void SetHealthType(const net::NetPlayer& p, int32_t value);
    static void SetShield(const net::NetPlayer& p, int32_t value);
    static void SetBullet(const net::NetPlayer& p, int32_t value);
    static void SetPing(const net::NetPlayer& p, int32_t value);
    static void SetAmmo(const net::NetPlayer& p, int32_t value, int32_t index);
    static void Clear(const net::NetPlayer& p);

    // Object view family: an offline bot's own fields, else the view owner's table.
    static std::string GetName(const net::NetworkView& view);
    static int32_t GetTeam(const net::NetworkView& view);
    static void SetTeam(const net::NetworkView& view, int32_t teamIndex);
    static int32_t GetHealth(const net::NetworkView& view);
    static void SetHealth(const net::NetworkView& view, int32_t value, int32_t healType);
    static int32_t GetHealType(const net::NetworkView& view);
    static void SetHealType(const net::NetworkView& view, int32_t healType);
    static int32_t GetShield(const net::NetworkView& view);
    static void SetShield(const net::NetworkView& view, int32_t value);
    static int32_t DecreaseShield(const net::NetworkView& view, int32_t value);
    static int32_t GetAmmo(const net::NetworkView& view);
    static void SetAmmo(const net::NetworkView& view, int32_t value, int32_t index);
    static int32_t DecreaseAmmo(const net::NetworkView& view, int32_t value);
    static int32_t GetBullet(const net::NetworkView& view);
    static void SetBullet(const net::NetworkView& view, int32_t value);
    static int32_t GetPing(const net::NetworkView& view);
    static void SetPing(const net::NetworkView& view, int32_t value);
    static void Clear(const net::NetworkView& view);

    // The network player that owns a view (the master client for a scene view); nullptr when
    // the owner is not in the room.
    static const net::NetPlayer* Owner(const net::NetworkView& view);
};

}  // namespace game
