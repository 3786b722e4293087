/*
 * Reads and writes the match values of a player, such as team, health and ammo, through one of two
 * stores. Calls that take a network player read its property table directly and send changes
 * through the current client under its actor number. Calls that take an object view first look for
 * an offline bot's own fields, then fall back to the table of the view's owner. When neither is
 * found, reads give 0 or an empty name and writes do nothing. Nothing is cached here, so each call
 * looks up the client, bot or owner again.
 */
#include "session/player_extensions.h"

#include "session/bot_values.h"
#include "session/net_access.h"

namespace game {
namespace {

using Ext = PlayerExtensions;

int32_t Read(const net::NetPlayer& p, const char* key) {
    return net::ToInt(p.properties, key, 0);
}

// The player is passed as const and its table is not touched here; only its actor number is used
// to address the update. Without a current client the change is dropped silently.
void Write(const net::NetPlayer& p, net::Table changes) {
    if (net::Client* c = CurrentClient()) c->SetPlayerProperties(p.actor, changes);
}

// Keeps the low eight bits, so only 0 to 255 survive unchanged: 200 stays 200, while 300 becomes
// 44.
net::Value Byte(int32_t v) {
    return net::Value(static_cast<uint8_t>(v & 0xFF));
}

// The offline bot behind a view, when the client plays without a server.
BotValues* Bot(const net::NetworkView& view) {
    // Only a client that is online rules a bot out; with no client at all the lookup still goes
    // ahead. An object without BotValues gives nullptr, which sends the caller on to the owner's
    // table.
    net::Client* c = CurrentClient();
    if (c && !c->OfflineMode()) return nullptr;
    return view.gameObject().GetComponent<BotValues>();
}

}  // namespace

int32_t Ext::GetTeam(const net::NetPlayer& p) {
    return Read(p, team);
}
int32_t Ext::GetHealth(const net::NetPlayer& p) {
    return Read(p, health);
}
int32_t Ext::GetHealType(const net::NetPlayer& p) {
    return Read(p, healType);
}
int32_t Ext::GetShield(const net::NetPlayer& p) {
    return Read(p, shield);
}
int32_t Ext::GetAmmo(const net::NetPlayer& p) {
    return Read(p, ammo);
}
int32_t Ext::GetBullet(const net::NetPlayer& p) {
    return Read(p, bullet);
}
int32_t Ext::GetPing(const net::NetPlayer& p) {
    return Read(p, ping);
}

void Ext::SetTeam(const net::NetPlayer& p, int32_t v) {
    Write(p, {{team, Byte(v)}});
}
void Ext::SetHealth(const net::NetPlayer& p, int32_t v) {
    Write(p, {{health, Byte(v)}});
}
// Writes the healType key, the same one GetHealType reads.
void Ext::SetHealthType(const net::NetPlayer& p, int32_t v) {
    Write(p, {{healType, Byte(v)}});
}
void Ext::SetShield(const net::NetPlayer& p, int32_t v) {
    Write(p, {{shield, Byte(v)}});
}
void Ext::SetBullet(const net::NetPlayer& p, int32_t v) {
    Write(p, {{bullet, Byte(v)}});
}
// Sent as a full integer, not through Byte, so a ping of 340 keeps its value.
void Ext::SetPing(const net::NetPlayer& p, int32_t v) {
    Write(p, {{ping, net::Value(v)}});
}

void Ext::SetAmmo(const net::NetPlayer& p, int32_t value, int32_t index) {
    net::Table t{{ammo, Byte(value)}};
    // A negative index leaves the bullet key out of the update, so just the ammo count is sent.
    // Otherwise both travel in one request.
    if (index >= 0) t[bullet] = Byte(index);
    Write(p, std::move(t));
}

// Resets four keys in a single update, with health going to 10. Team, ammo and healType are not
// part of it.
void Ext::Clear(const net::NetPlayer& p) {
    Write(p, {{bullet, Byte(0)}, {health, Byte(10)}, {shield, Byte(0)}, {ping, Byte(0)}});
}

const net::NetPlayer* Ext::Owner(const net::NetworkView& view) {
    net::Client* c = CurrentClient();
    if (!c) return nullptr;
    // Scene views are answered before ownerActor is looked at, so their values live in the master
    // client's table.
    if (view.IsSceneView()) return c->MasterClient();
    return c->FindPlayer(view.ownerActor);
}

std::string Ext::GetName(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->myName;
    const net::NetPlayer* p = Owner(view);
    return p ? p->nickname : std::string();
}

int32_t Ext::GetTeam(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->teamIndex;
    const net::NetPlayer* p = Owner(view);
    return p ? GetTeam(*p) : 0;
}

void Ext::SetTeam(const net::NetworkView& view, int32_t v) {
    if (BotValues* b = Bot(view)) {
        b->teamIndex = v;
    } else if (const net::NetPlayer* p = Owner(view)) {
        SetTeam(*p, v);
    }
}

int32_t Ext::GetHealth(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->health;
    const net::NetPlayer* p = Owner(view);
    return p ? GetHealth(*p) : 0;
}

// A bot takes both values at once, while a network player gets two separate updates, the type
// before the health.
void Ext::SetHealth(const net::NetworkView& view, int32_t value, int32_t type) {
    if (BotValues* b = Bot(view)) {
        b->health = value;
        b->healType = type;
    } else if (const net::NetPlayer* p = Owner(view)) {
        SetHealthType(*p, type);
        SetHealth(*p, value);
    }
}

int32_t Ext::GetHealType(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->healType;
    const net::NetPlayer* p = Owner(view);
    return p ? GetHealType(*p) : 0;
}

void Ext::SetHealType(const net::NetworkView& view, int32_t type) {
    if (BotValues* b = Bot(view)) {
        b->healType = type;
    } else if (const net::NetPlayer* p = Owner(view)) {
        SetHealthType(*p, type);
    }
}

int32_t Ext::GetShield(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->shield;
    const net::NetPlayer* p = Owner(view);
    return p ? GetShield(*p) : 0;
}

void Ext::SetShield(const net::NetworkView& view, int32_t v) {
    if (BotValues* b = Bot(view)) {
        b->shield = v;
    } else if (const net::NetPlayer* p = Owner(view)) {
        SetShield(*p, v);
    }
}

// The result is computed locally and returned, not read back after the write: shield 3 less 1
// writes and returns 2.
int32_t Ext::DecreaseShield(const net::NetworkView& view, int32_t value) {
    int32_t n = GetShield(view) - value;
    SetShield(view, n);
    return n;
}

int32_t Ext::GetAmmo(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->ammo;
    const net::NetPlayer* p = Owner(view);
    return p ? GetAmmo(*p) : 0;
}

void Ext::SetAmmo(const net::NetworkView& view, int32_t value, int32_t index) {
    if (BotValues* b = Bot(view)) {
        b->ammo = value;
        if (index >= 0) b->currentBullet = index;
    } else if (const net::NetPlayer* p = Owner(view)) {
        SetAmmo(*p, value, index);
    }
}

int32_t Ext::DecreaseAmmo(const net::NetworkView& view, int32_t value) {
    // With ammo 5 and value 1, n is 4 and index -1 keeps the current bullet; with ammo 1, n is 0
    // and index 0 resets it.
    int32_t n = GetAmmo(view) - value;
    // Running out returns the tank to normal bullets in the same update.
    SetAmmo(view, n, n > 0 ? -1 : 0);
    return n;
}

int32_t Ext::GetBullet(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) return b->currentBullet;
    const net::NetPlayer* p = Owner(view);
    return p ? GetBullet(*p) : 0;
}

void Ext::SetBullet(const net::NetworkView& view, int32_t v) {
    if (BotValues* b = Bot(view)) {
        b->currentBullet = v;
    } else if (const net::NetPlayer* p = Owner(view)) {
        SetBullet(*p, v);
    }
}

// Ping has no bot branch: even for a bot's view it comes from the owner's table.
int32_t Ext::GetPing(const net::NetworkView& view) {
    const net::NetPlayer* p = Owner(view);
    return p ? GetPing(*p) : 0;
}

void Ext::SetPing(const net::NetworkView& view, int32_t v) {
    if (const net::NetPlayer* p = Owner(view)) SetPing(*p, v);
}

// A bot's health goes to 0 here, whereas the player branch sets 10.
void Ext::Clear(const net::NetworkView& view) {
    if (BotValues* b = Bot(view)) {
        b->health = 0;
        b->currentBullet = 0;
        b->shield = 0;
    } else if (const net::NetPlayer* p = Owner(view)) {
        Clear(*p);
    }
}

}  // namespace game
