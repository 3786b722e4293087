/*
 * Runs one tank on each client, both the one driven here and the copies of others. Its state
 * arrives by three routes: player properties go through OnPlayerPropertiesUpdate to the health,
 * shield and bullet handlers, remote calls go to the handlers bound in BindView, and turret yaw
 * and position travel through Serialize and Deserialize. Awake binds the view and registers for
 * callbacks; Start then reads the properties, announces the tank and hooks up the camera if it is
 * the client's own. Update lets the shield decay and eases remote copies towards their last
 * received position.
 */
#include "match/player.h"

#include "match/match_events.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "match/bullet.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/match_types.h"
#include "match/tank_fx.h"
#include "net/state_stream.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "session/net_access.h"
#include "session/player_extensions.h"
#include "session/rpc_names.h"
#include "util/pool_manager.h"

namespace game {

using Ext = PlayerExtensions;

// Copies settings and references but leaves running state such as health, timers and the callback
// registration at its defaults. A new setting must be added here or clones lose it, and also to
// RemapReferences if it points to a part of the tank.
Player::Player(const Player& o)
    : Behaviour(o),
      tankSkinId(o.tankSkinId),
      mainObj(o.mainObj),
      label(o.label),
      fireRate(o.fireRate),
      moveSpeed(o.moveSpeed),
      shieldDecreaseSpeed(o.shieldDecreaseSpeed),
      healthSlider(o.healthSlider),
      shieldSlider(o.shieldSlider),
      shotClip(o.shotClip),
      explosionClip(o.explosionClip),
      shotFX(o.shotFX),
      explosionFX(o.explosionFX),
      scoreFx(o.scoreFx),
      getHeartFX(o.getHeartFX),
      getGreenBulletFX(o.getGreenBulletFX),
      getRedBulletFX(o.getRedBulletFX),
      auraGreenFX(o.auraGreenFX),
      auraRedFX(o.auraRedFX),
      smokeFX(o.smokeFX),
      turret(o.turret),
      camTarget(o.camTarget),
      shotPos(o.shotPos),
      bullets(o.bullets),
      renderers(o.renderers),
      shieldFX(o.shieldFX) {}

Player::~Player() {
    // Needed when the tank ends without OnDestroy, which would have cleared the pointer; the
    // client must not keep calling a dead object.
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
}

void Player::RemapReferences(const engine::CloneMap& map) {
    // A clone's references still point to the original's parts until they are remapped. Templates
    // handed to the pool, such as shotFX and bullets, are not parts of the tank and stay as
    // copied.
    for (auto* r : {&mainObj, &label, &healthSlider, &shieldSlider, &getHeartFX, &getGreenBulletFX,
                    &getRedBulletFX, &auraGreenFX, &auraRedFX, &turret, &camTarget, &shotPos, &shieldFX})
        map.Remap(*r);
    for (auto& r : renderers) map.Remap(r);
}

namespace {

// The whole-number first argument of a call; a call without one is ignored.
std::optional<int64_t> FirstInt(const net::RpcEvent& e) {
    return e.args.empty() ? std::nullopt : e.args[0].AsInteger();
}

// Calls only the master client may make (it alone decides deaths and the end of a match).
bool FromMaster(const net::RpcEvent& e) {
    net::Client* c = CurrentClient();
    // False outside a room, so such calls are then ignored.
    return c && c->CurrentRoom() && e.sender == c->CurrentRoom()->master;
}

}  // namespace

// Calls only the tank's owner may make: its shots and its respawn (a scene view's owner is the
// master client).
bool Player::FromOwner(const net::RpcEvent& e) const {
    net::NetworkView* view = GetView();
    if (!view) return false;
    // A player's tank obeys the actor that owns its view, and the master has no special right
    // here.
    if (!view->IsSceneView()) return e.sender == view->ownerActor;
    return FromMaster(e);
}

bool Player::IsLocalPlayer() const {
    GameManager* gm = GameManager::GetInstance();
    return gm && gm->localPlayer.get() == this;
}

void Player::BindView() {
    net::NetworkView* view = GetView();
    if (!view) return;
    // Each handler checks who sent the call before acting on it; a call from the wrong sender is
    // dropped without a reply.
    view->OnRpc(rpc::CmdShoot, [this](const net::RpcEvent& e) {
        if (FromOwner(e)) CmdShoot(e);
    });
    view->OnRpc(rpc::RpcDeath, [this](const net::RpcEvent& e) {
        if (auto v = FirstInt(e); v && FromMaster(e)) RpcDeath(static_cast<int16_t>(*v));
    });
    view->OnRpc(rpc::RpcRespawn, [this](const net::RpcEvent& e) {
        if (auto v = FirstInt(e); v && FromOwner(e)) RpcRespawn(static_cast<int16_t>(*v));
    });
    view->OnRpc(rpc::RpcGameOver, [this](const net::RpcEvent& e) {
        if (auto v = FirstInt(e); v && FromMaster(e)) RpcGameOver(static_cast<uint8_t>(*v));
    });
    view->onSerialize = [this] { return Serialize(); };
    view->onDeserialize = [this](const net::StateEvent& e) { Deserialize(e); };
}

void Player::Awake() {
    BindView();
    if (net::Client* c = CurrentClient()) {
        c->AddCallbacks(this);
        callbacksOn_ = c;
        net::NetworkView* view = GetView();
        // One client writes the starting values, so the others do not overwrite them as their own
        // copies wake.
        if (view && c->IsMasterClient()) {
            Ext::SetHealth(*view, Constants::MAX_HEALTH, 0);
            Ext::SetShield(*view, 1);
            app().log().Info("Master Client Set Heart: " +
                             (c->LocalPlayer() ? c->LocalPlayer()->nickname : ""));
        }
    }
}

void Player::OnDestroy() {
    // Start sets spawnedView_, and to 0 for a scene view, so such a tank leaves no "tank_removed"
    // entry. The id and name were kept there because the view may no longer give them at this
    // point.
    if (spawnedView_) app().events().Emit("tank_removed", {{"view", spawnedView_}, {"name", spawnedName_}});
    // Raised before localPlayer is cleared below, so a subscriber can still ask whether this was
    // the local tank.
    MatchEvents::Of(app()).tankRemoved.Raise(*this);
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
    callbacksOn_ = nullptr;
    if (GameManager* gm = GameManager::GetInstance())
        if (gm->localPlayer.get() == this) gm->localPlayer = nullptr;
}

void Player::Start() {
    net::NetworkView* view = GetView();
    GameManager* gm = GameManager::GetInstance();
    int32_t team = view ? Ext::GetTeam(*view) : 0;
    // The team comes from a property and may not fit this match's list; the tank then keeps the
    // materials of its template.
    if (gm && team >= 0 && team < static_cast<int>(gm->teams.size()))
        for (auto& r : renderers)
            if (r)
                for (auto* m : r->GetComponentsInChildren<engine::MeshRenderer>(true))
                    if (gm->teams[team].material) m->SetMaterial(gm->teams[team].material);
    if (view) fx::SetText(label.get(), Ext::GetName(*view));
    _curHeart = view ? Ext::GetHealth(*view) : 0;
    // The bar takes a share of 1, so health 7 shows as 0.7.
    fx::SetBar(healthSlider.get(), _curHeart / 10.0f);
    if (view) {
        // Sent through the change handlers so that a tank that already has a shield or special
        // ammunition also shows the effects.
        OnShieldChange(Ext::GetShield(*view));
        OnBulletChange(Ext::GetAmmo(*view), Ext::GetBullet(*view));
    }
    rb = GetComponent<engine::Rigidbody>();
    collider = GetComponent<engine::BoxCollider>();
    if (view) {
        spawnedView_ = view->IsSceneView() ? 0 : view->viewId;
        spawnedName_ = Ext::GetName(*view);
        EmitTankSpawned(*this);
    }
    if (view && view->IsMine()) {
        // An own tank that starts with health 0 is shown as full. Only the local value and the bar
        // change; the property is not written.
        if (_curHeart == 0) {
            _curHeart = Constants::MAX_HEALTH;
            fx::SetBar(healthSlider.get(), 1);
        }
        _spawnPos = transform().position();
        // The manager learns of the tank before localTankStarted is raised, so subscribers already
        // find it there.
        if (gm) gm->SetLocalPlayer(this, shotPos ? &shotPos->transform() : nullptr);
        // Must precede the two camera setters below, which do nothing while camFollow is null.
        camFollow = app().FindObjectOfType<FollowTarget>();
        if (camFollow) camFollow->target = camTarget;
        MatchEvents::Of(app()).localTankStarted.Raise(*this);
        GameData& data = GameData::Of(app());
        SetCameraHeight(data.CameraHeight());
        SetCameraDistance(data.CameraDistance());
    } else if (_curHeart < 0 || _curHeart > 20) {
        // On other clients, health outside 0 to 20 marks a tank that is dead at the moment, so it
        // starts hidden; 0 itself still counts as alive here.
        isDeath = true;
        SetActive(false);
    }
}

// Blends between the two limits: 0 gives the lowest height, 1 the highest, 0.5 the middle. The
// value is not clamped, so it has to come in as 0 to 1.
void Player::SetCameraHeight(float value) {
    if (camFollow)
        camFollow->height = Constants::MIN_CAMERA_HEIGHT +
                            value * (Constants::MAX_CAMERA_HEIGHT - Constants::MIN_CAMERA_HEIGHT);
}

void Player::SetCameraDistance(float value) {
    if (camFollow)
        camFollow->distance = Constants::MIN_CAMERA_DISTANCE +
                              value * (Constants::MAX_CAMERA_DISTANCE - Constants::MIN_CAMERA_DISTANCE);
}

void Player::OnPlayerPropertiesUpdate(const net::NetPlayer& player, const net::Table&) {
    net::NetworkView* view = GetView();
    // The update concerns one player of the room; a tank follows its owner's alone, and a scene
    // view follows none.
    if (!view || view->ownerActor != player.actor || view->IsSceneView()) return;
    OnHealthChange(Ext::GetHealth(player), Ext::GetHealType(player));
    OnShieldChange(Ext::GetShield(player));
    OnBulletChange(Ext::GetAmmo(player), Ext::GetBullet(player));
}

void Player::OnHealthChange(int32_t value, int32_t healType) {
    // Type 1 asks for the heart effect. It is reset to 0 at once, because each later update of any
    // property passes the type in again and would replay the effect.
    if (healType == 1) {
        fx::Play(getHeartFX.get());
        if (net::NetworkView* view = GetView()) Ext::SetHealType(*view, 0);
    }
    _curHeart = value;
    fx::SetBar(healthSlider.get(), value / 10.0f);
}

void Player::OnShieldChange(int32_t value) {
    if (value > 0)
        fx::Play(shieldFX.get());
    else
        fx::Stop(shieldFX.get(), true);
    // A refilled shield starts with a whole unit, without the part that had already decayed.
    if (value > _curShield) _curShieldDecrease = 0;
    // A lower value written elsewhere (another copy's decay, a hit) has used up the units it
    // took: their decayed part goes with them, so this copy does not take a unit off again.
    if (value < _curShield) _curShieldDecrease = std::max(0.0f, _curShieldDecrease - (_curShield - value));
    // Stored last, since both comparisons above need the old value. Example: at 3 units with 0.9
    // decayed, an update to 2 leaves max(0, 0.9 - 1) = 0, so the bar moves from 2.1 to 2.0 and not
    // to 1.1.
    _curShield = value;
    fx::SetBar(shieldSlider.get(), value - _curShieldDecrease);
}

void Player::OnBulletChange(int32_t ammo, int32_t bulletType) {
    const bool local = IsLocalPlayer();
    auto special = [&](engine::GameObject* getFx, engine::GameObject* aura, engine::GameObject* otherAura) {
        // Plays the effects for a new type or for added rounds; a shot that takes the ammo from 5
        // to 4 stays quiet.
        if (_curBulletType != bulletType || ammo > _curBulletAmount) {
            fx::Play(getFx);
            fx::Play(aura);
            fx::Stop(otherAura);
        }
        if (local) MatchEvents::Of(app()).localAmmoChanged.Raise(ammo, bulletType);
    };
    if (bulletType == static_cast<int32_t>(BulletType::RED_POWER)) {
        special(getRedBulletFX.get(), auraRedFX.get(), auraGreenFX.get());
    } else if (bulletType == static_cast<int32_t>(BulletType::GREEN_BOUNCE)) {
        special(getGreenBulletFX.get(), auraGreenFX.get(), auraRedFX.get());
    } else {
        // Reached for NORMAL and for any unknown type: neither aura may stay on.
        fx::Stop(auraRedFX.get());
        fx::Stop(auraGreenFX.get());
        if (local) MatchEvents::Of(app()).localAmmoChanged.Raise(ammo, bulletType);
    }
    // Kept for the comparison on the next change, so they are updated only after the effects were
    // chosen.
    _curBulletType = bulletType;
    _curBulletAmount = ammo;
}

void Player::Update() {
    if (!isDeath && _curShield >= 1) ShieldDecay();
    net::NetworkView* view = GetView();
    net::Client* c = CurrentClient();
    // The own tank is moved by input; easing it towards a received position would fight the
    // sticks.
    if (view && !view->IsMine() && c && c->InRoom()) OnUpdateTransform();
}

void Player::ShieldDecay() {
    // Collects the decayed part of a unit and writes the property only when a whole unit is gone,
    // not every frame. With 3 units, reaching 1.02 leaves 2 units and 0.02 decayed; with 1 unit
    // left, the same 1.02 ends the shield.
    _curShieldDecrease += app().time().deltaTime * shieldDecreaseSpeed;
    net::NetworkView* view = GetView();
    if (_curShieldDecrease > _curShield) {
        // The local value changes before the property is written, so an update that brings the
        // same value back finds no difference and leaves the decayed part alone.
        _curShield = 0;
        _curShieldDecrease = 0;
        if (view) Ext::SetShield(*view, 0);
        OnShieldChange(0);
    } else if (_curShieldDecrease > 1) {
        app().log().Info("Decrease Shield");
        _curShield -= 1;
        _curShieldDecrease -= 1;
        if (view) Ext::SetShield(*view, _curShield);
        fx::SetBar(shieldSlider.get(), _curShield - _curShieldDecrease);
    } else {
        // The value is unchanged, so this only refreshes the effect and lowers the bar by the
        // decayed part.
        OnShieldChange(_curShield);
    }
}

void Player::Move(glm::vec2 direction) {
    // A zero direction keeps the present heading, but the step below is still taken: Move drives
    // forward whenever it is called.
    if (direction.x != 0 || direction.y != 0) {
        float camYaw = camFollow ? camFollow->transform().eulerAngles().y : 0.0f;
        // Makes the stick relative to the view: a stick yaw of 90 with the camera at 30 heads the
        // tank to 120.
        glm::quat r = fx::Yaw(fx::YawOf({direction.x, 0, direction.y}) + camYaw);
        // Turns the transform right away, because the step below takes its forward direction from
        // there and not from the body.
        transform().SetRotation(r);
        if (rb) rb->MoveRotation(r);
    }
    glm::vec3 from = rb ? rb->position() : transform().position();
    glm::vec3 to = from + transform().forward() * moveSpeed * app().time().deltaTime;
    if (rb)
        rb->MovePosition(to);
    else
        transform().SetPosition(to);
}

// Clears speed left over in the body, for instance from a collision, so the tank does not drift on
// once the stick is released.
void Player::MoveEnd(glm::vec2) {
    if (!rb) return;
    rb->SetVelocity(glm::vec3(0.0f));
    rb->SetAngularVelocity(glm::vec3(0.0f));
}

void Player::RotateTurret(glm::vec2 direction) {
    if (direction.x == 0 && direction.y == 0) {
        float yaw = turret ? turret->transform().eulerAngles().y : 0.0f;
        app().log().Info("AA: " + std::to_string(turretRotation) + "-" + std::to_string(yaw));
        // With no aim given, the turret's present yaw is taken over, so the stream and the next
        // shot match what is shown.
        turretRotation = static_cast<int16_t>(
            std::trunc(fx::YawOf(turret ? turret->transform().forward() : transform().forward())));
        return;
    }
    // Whole degrees are kept, cut towards zero: 45.7 becomes 45.
    turretRotation = static_cast<int16_t>(std::trunc(fx::YawOf({direction.x, 0, direction.y})));
    if (turretRotation >= 360) turretRotation = 0;
    OnTurretRotation();
}

void Player::OnTurretRotation() {
    // Sets the turret's yaw apart from the hull's, so it has to be applied again after the hull
    // has turned.
    if (turret) turret->transform().SetRotation(fx::Yaw(turretRotation));
}

// Holds the first shot back for a quarter of a second after aiming begins.
void Player::ShootBegin() {
    nextFire = app().time().time + 0.25f;
}

void Player::Shoot(glm::vec2) {
    float now = app().time().time;
    if (!(now > nextFire)) return;
    nextFire = now + fireRate;
    net::NetworkView* view = GetView();
    if (!view) return;
    glm::vec3 p = shotPos ? shotPos->transform().position() : transform().position();
    // Sends positions in tenths to fit 16 bits: 12.37 travels as 123 and arrives as 12.3.
    // Coordinates must stay within about 3276 units of the origin.
    auto tenth = [](float v) { return static_cast<int16_t>(std::trunc(v * 10)); };
    std::vector<int16_t> pos{tenth(p.x), tenth(p.y), tenth(p.z)};
    // No bullet is made here. The call returns to the shooter through the server as well, so all
    // clients create theirs in CmdShoot.
    view->Rpc(rpc::CmdShoot, net::RpcTarget::AllViaServer, {net::Value(pos), net::Value(turretRotation)});
}

void Player::CmdShoot(const net::RpcEvent& e) {
    if (e.args.size() < 2) return;
    const auto* pos = e.args[0].Get<std::vector<int16_t>>();
    auto angleValue = e.args[1].AsInteger();
    if (!pos || pos->size() != 3 || !angleValue) return;  // malformed call: no shot
    net::NetworkView* view = GetView();
    // The ammunition type is read from the owner's properties, not from the call, so the sender
    // cannot choose it there.
    int32_t type = view ? Ext::GetBullet(*view) : 0;
    auto angle = static_cast<int16_t>(*angleValue);
    glm::vec3 own = shotPos ? shotPos->transform().position() : transform().position();
    glm::vec3 received((*pos)[0] / 10.0f, (*pos)[1] / 10.0f, (*pos)[2] / 10.0f);
    // Starts the bullet 60 percent of the way from the muzzle shown here to the one sent: with 10
    // here and 11 received it starts at 10.6. This softens the jump when the copy lags behind.
    glm::vec3 spawn = own + 0.6f * (received - own);
    turretRotation = angle;
    OnTurretRotation();
    if (view)
        app().events().Emit("shot", {{"view", view->viewId},
                                     {"name", Ext::GetName(*view)},
                                     {"bullet", type},
                                     {"from", {received.x, received.y, received.z}}});
    // An unknown type fires the first bullet and, being 0 from here on, uses up no ammo; the log
    // entry above keeps the type as it was read.
    if (type < 0 || type >= static_cast<int>(bullets.size())) type = 0;
    if (!bullets.empty() && bullets[type]) {
        if (engine::GameObject* b = PoolManager::Spawn(bullets[type].get(), spawn, fx::Yaw(angle)))
            if (auto* bullet = b->GetComponent<Bullet>()) {
                // A pooled bullet may have been fired by another tank before, so owner and skin
                // are set for each shot.
                bullet->owner = &gameObject();
                bullet->SetBulletSkin(tankSkinId);
            }
    }
    net::Client* c = CurrentClient();
    // Every client runs this handler, so the master alone takes the round off; otherwise one shot
    // would cost one round per client.
    if (type != static_cast<int32_t>(BulletType::NORMAL) && view && c && c->IsMasterClient())
        Ext::DecreaseAmmo(*view, 1);
    if (shotFX || !shotClip.empty()) RpcOnShot();
}

void Player::RpcOnShot() {
    glm::vec3 muzzle = shotPos ? shotPos->transform().position() : transform().position();
    // The glm constructor takes w first, so this is the rotation that turns nothing.
    if (shotFX) PoolManager::Spawn(shotFX.get(), muzzle, glm::quat(1, 0, 0, 0));
    fx::PlaySound(shotClip, muzzle, 0.1f);
}

// The tank's stream: turret yaw (int16) and position (3 floats), 14 bytes.
net::Bytes Player::Serialize() const {
    glm::vec3 p = transform().position();
    // Deserialize reads the fields in this same order and refuses any other length, so both must
    // change together.
    return net::StateWriter().Put(turretRotation).Put(net::Vec3{p.x, p.y, p.z}).Take();
}

void Player::Deserialize(const net::StateEvent& e) {
    net::StateReader r(e.data);
    int16_t yaw = 0;
    net::Vec3 v;
    // A packet that is too short or too long is dropped before anything has changed.
    if (!r.Get(yaw) || !r.Get(v) || !r.AtEnd()) return;
    turretRotation = yaw;
    OnTurretRotation();
    latestPos = {v.x, v.y, v.z};
    _currentTime = 0;
    // The old stamp moves down before the new one replaces it; the difference of the two is the
    // time the next easing takes.
    _lastPacketTime = _currentPacketTime;
    _currentPacketTime = e.serverTime;
    // Easing starts from where the copy is shown now, not from the previous target, so a packet
    // that comes early causes no jump.
    _positionAtLastPacket = transform().position();
}

void Player::OnUpdateTransform() {
    // Repeated each frame, since the hull's movement would otherwise carry the turret along.
    OnTurretRotation();
    _currentTime += app().time().deltaTime;
    double gap = _currentPacketTime - _lastPacketTime;
    // Two packets stamped alike (or out of order) would divide by zero: the copy goes straight there.
    float t = gap > 0 ? static_cast<float>(_currentTime / gap) : 1.0f;
    // With packets stamped 10.0 and 10.1, a copy is halfway after 0.05 seconds. Past 0.1 it stays
    // at the last received position and does not run ahead.
    t = std::clamp(t, 0.0f, 1.0f);
    if (_currentPacketTime == 0) return;  // nothing received yet
    transform().SetPosition(glm::mix(_positionAtLastPacket, latestPos, t));
}

}  // namespace game
