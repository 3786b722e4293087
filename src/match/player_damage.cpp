// The tank's hits, destruction, kill credit and respawn.
#include <cmath>

#include "engine/physics/rigidbody.h"
#include "match/bullet.h"
#include "match/collectible.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/match_events.h"
#include "match/match_types.h"
#include "match/particle_color.h"
#include "match/player.h"
#include "match/tank_fx.h"
#include "persistence/constants.h"
#include "session/net_access.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "session/rpc_names.h"
#include "util/pool_manager.h"

namespace game {

using Ext = PlayerExtensions;

namespace {

// Without a client the answer is false, so hits and falls then change nothing.
bool IsMaster() {
    net::Client* c = CurrentClient();
    return c && c->IsMasterClient();
}

}  // namespace

// Only the master client decides a hit; the others learn the result from the properties and the
// calls it sends. The shield is tried first, then health, then death.
void Player::TakeDamage(const Bullet& bullet) {
    net::NetworkView* view = GetView();
    if (!view || !IsMaster()) return;
    int32_t health = Ext::GetHealth(*view);
    if (health < 0) return;  // its death is announced already
    // One shield point takes a whole bullet whatever its damage: shield 1 and damage 5 leave
    // shield 0 and the health untouched.
    if (Ext::GetShield(*view) >= 1) {
        Ext::DecreaseShield(*view, 1);
        return;
    }
    // Health 10 and damage 3 leave 7; damage 10 leaves 0, which already counts as a kill.
    int32_t left = health - bullet.damage;
    if (left > 0) {
        app().log().Info(fx::LabelText(label.get()) + " Takde Damage: " + std::to_string(left));
        Ext::SetHealth(*view, left, 0);
        return;
    }
    GameManager* gm = GameManager::GetInstance();
    // Once the match is over a killing hit is dropped, and the health stays as it was.
    if (gm && gm->IsGameOver()) return;
    // A shooter who left the room leaves a bullet without a tank: the kill is nobody's.
    Player* shooter = bullet.owner ? bullet.owner->GetComponent<Player>() : nullptr;
    net::NetworkView* shooterView = shooter ? shooter->GetView() : nullptr;
    int32_t myTeam = Ext::GetTeam(*view);
    int32_t killerTeam = shooterView ? Ext::GetTeam(*shooterView) : -1;
    // Scored before the second game-over test below, because this very kill may end the match.
    // Killing a teammate scores nothing, yet the shooter is still named as the killer.
    if (gm && shooterView && killerTeam != myTeam) gm->AddScore(ScoreType::Kill, killerTeam);
    Collectible::DropAll(gameObject());
    // -1 rather than 0 marks a death that is announced but whose call has not come back yet;
    // isDeath is still false in that span.
    Ext::SetHealth(*view, -1, 0);
    Ext::SetBullet(*view, static_cast<int32_t>(BulletType::NORMAL));
    int16_t killerId = shooterView ? static_cast<int16_t>(shooterView->viewId) : int16_t{0};
    // A kill that ends the match sends the game-over call in place of the death call.
    if (gm && gm->IsGameOver()) {
        if (net::Client* c = CurrentClient()) c->SetRoomOpen(false);
        view->Rpc(rpc::RpcGameOver, net::RpcTarget::AllViaServer,
                  {net::Value(static_cast<uint8_t>(killerTeam))});
    } else {
        SendDeath(killerId);
    }
}

void Player::SendDeath(int16_t killerViewId) {
    if (net::NetworkView* view = GetView())
        view->Rpc(rpc::RpcDeath, net::RpcTarget::AllViaServer, {net::Value(killerViewId)});
}

// Lava ignores the shield and gives no team a score. Both death marks are tested, so touching it
// again neither drops the items nor announces the death twice.
void Player::FallToLava() {
    net::NetworkView* view = GetView();
    if (!view || !IsMaster() || isDeath || Ext::GetHealth(*view) < 0) return;
    Collectible::DropAll(gameObject());
    Ext::SetHealth(*view, -1, 0);
    Ext::SetBullet(*view, static_cast<int32_t>(BulletType::NORMAL));
    SendDeath(-1);
}

// Runs on every client. The first call wins and later ones are ignored until RpcRespawn clears
// isDeath.
void Player::RpcDeath(int16_t senderId) {
    if (isDeath) return;
    EmitDeath(*this, senderId);
    killedBy = nullptr;
    isDeath = true;
    SetActive(false);
    net::NetSystem* ns = net::NetSystem::Of(app());
    // 0 and -1 name no tank, so killedBy stays null and nobody is credited.
    if (senderId > 0 && ns)
        if (net::NetworkView* killer = ns->Find(senderId)) killedBy = &killer->gameObject();
    GameManager* gm = GameManager::GetInstance();
    Player* local = gm ? gm->localPlayer.get() : nullptr;
    // Each client credits only its own tank, and a tank that destroyed itself gets nothing.
    if (local && local != this && killedBy && killedBy.get() == &local->gameObject()) {
        app().log().Info("Death In Game");
        local->KillerHandle();
    }
    MatchEvents::Of(app()).death.Raise(*this, killedBy ? killedBy->GetComponent<Player>() : nullptr);
    PlayDeathEffects();
    // Comes after killedBy is settled, because the camera is turned to that tank.
    if (IsLocalPlayer()) OnLocalDeath();
}

// Without an explosion template the smoke and the sound are skipped too.
void Player::PlayDeathEffects() {
    if (!explosionFX) return;
    glm::vec3 p = transform().position();
    glm::quat r = transform().rotation();
    GameManager* gm = GameManager::GetInstance();
    net::NetworkView* view = GetView();
    int32_t team = view ? Ext::GetTeam(*view) : 0;
    auto tint = [&](engine::GameObject* o) {
        // A team outside the list leaves the effect in its template colour.
        if (!o || !gm || team < 0 || team >= static_cast<int>(gm->teams.size())) return;
        if (auto* pc = o->GetComponent<ParticleColor>()) pc->SetColor(gm->teams[team].teamColor);
    };
    tint(PoolManager::Spawn(explosionFX.get(), p, r));
    if (smokeFX) tint(PoolManager::Spawn(smokeFX.get(), p + glm::vec3(0, 0.3f, 0), r));
    fx::PlaySound(explosionClip, p);
}

void Player::OnLocalDeath() {
    _killStreak = 0;
    if (camFollow) {
        // The camera moves to the killer's camera point, or to the killer's tank if it has none.
        // With no killer it keeps its present target.
        if (Player* killer = killedBy ? killedBy->GetComponent<Player>() : nullptr)
            camFollow->target = killer->camTarget ? killer->camTarget : killedBy;
        camFollow->HideMask(true);
    }
    // What the death costs (progress, hearts) and the panel that follows are the rewards' part.
    MatchEvents::Of(app()).localDeath.Raise(*this);
    isDeath = true;
    if (GameManager* gm = GameManager::GetInstance()) gm->DisplayDeath(false);
}

// Called on the killer's tank, not the victim's. The streak grows until that tank's own
// OnLocalDeath sets it back to 0.
void Player::KillerHandle() {
    _killStreak += 1;
    // The tokens, the counters and the floating reward follow the kill event.
    MatchEvents::Of(app()).kill.Raise(*this);
}

void Player::CmdRespawn() {
    // The slot is read before the counter moves on and travels with the call, so the clients need
    // not read a counter that has already changed.
    int32_t slot = RoomExtensions::GetSpawnId();
    RoomExtensions::IncreaseSpawnID();
    if (auto* view = GetView())
        view->Rpc(rpc::RpcRespawn, net::RpcTarget::AllViaServer, {net::Value(static_cast<int16_t>(slot))});
}

void Player::RpcRespawn(int16_t spawnId) {
    if (!isDeath) return;
    isDeath = false;
    // A negative id falls back to the room's current slot.
    int32_t slot = spawnId >= 0 ? spawnId : RoomExtensions::GetSpawnId();
    GameManager* gm = GameManager::GetInstance();
    glm::vec3 p = gm ? gm->GetSpawnPosition(slot) : _spawnPos;
    _spawnPos = p;
    // Both stream positions move along with the tank, so a remote copy is not blended from the
    // place of its death.
    latestPos = p;
    _positionAtLastPacket = p;
    // Placed before it is shown again: its body comes back where the object is, so it never
    // sweeps from the place of its death (a fall into lava would kill it again). The move asked
    // for replaces one the dead tank's driving left pending, which would carry it back there.
    transform().SetPosition(p);
    SetActive(true);
    if (rb) rb->MovePosition(p);
    net::NetworkView* view = GetView();
    // Lifting the health from -1 lets TakeDamage accept hits again. The one shield point absorbs
    // the first of them.
    if (view && IsMaster()) {
        Ext::SetHealth(*view, Constants::MAX_HEALTH, 0);
        Ext::SetShield(*view, 1);
    }
    EmitRespawn(*this, slot);
    if (view && view->IsMine()) {
        ResetPosition();
        MatchEvents::Of(app()).respawn.Raise(*this, true);
    } else {
        MatchEvents::Of(app()).respawn.Raise(*this, false);
        app().log().Info("Respawn at " + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " +
                         std::to_string(p.z));
        if (mainObj) {
            // A remote copy keeps its body hidden for 0.1 seconds after being moved.
            mainObj->SetActive(false);
            StartRoutine(ShowBodyLater());
        }
    }
}

engine::Routine Player::ShowBodyLater() {
    co_await engine::WaitSeconds(0.1f);
    if (mainObj) mainObj->SetActive(true);
}

// Despite its name it leaves the position alone, which RpcRespawn has set before. It returns the
// camera to this tank, stops the body and turns it upright.
void Player::ResetPosition() {
    isDeath = false;
    if (camFollow) {
        camFollow->target = camTarget;
        camFollow->HideMask(false);
    }
    if (rb) {
        rb->SetVelocity(glm::vec3(0.0f));
        rb->SetAngularVelocity(glm::vec3(0.0f));
        // glm takes w first, so this is the identity rotation. The body and the transform both get
        // it, so they agree.
        rb->MoveRotation(glm::quat(1, 0, 0, 0));
    }
    transform().SetRotation(glm::quat(1, 0, 0, 0));
    MatchEvents::Of(app()).localReset.Raise(*this);
}

void Player::RpcGameOver(uint8_t teamIndex) {
    if (GameManager* gm = GameManager::GetInstance()) gm->DisplayGameOver(teamIndex);
}

}  // namespace game
