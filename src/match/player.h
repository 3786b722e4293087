#pragma once
// One tank of a match: the local player's own tank, the copy of another player's tank, or a bot.
// Its replicated state lives in the owning network player's property table; the tank keeps
// display copies and the effects that follow their changes.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/event.h"
#include "net/client.h"
#include "net/engine/network_view.h"
#include "net/room_callbacks.h"

namespace engine {
class Rigidbody;
class BoxCollider;
}  // namespace engine

namespace game {

class Bullet;
class FollowTarget;

class Player : public engine::Behaviour<Player>, public net::RoomCallbacks {
  public:
    Player() = default;
    Player(const Player& o);
    ~Player() override;

    // Template settings.
    int32_t tankSkinId = 0;
    engine::Ref<engine::GameObject> mainObj, label;
    int16_t turretRotation = 0;
    glm::vec3 latestPos{0.0f};
    float fireRate = 0.75f;
    float moveSpeed = 8;
    float shieldDecreaseSpeed = 0.5f;
    engine::Ref<engine::GameObject> healthSlider, shieldSlider;
    std::string shotClip, explosionClip;
    engine::Ref<engine::GameObject> shotFX, explosionFX, scoreFx;  // templates
    engine::Ref<engine::GameObject> getHeartFX, getGreenBulletFX, getRedBulletFX, auraGreenFX, auraRedFX;
    engine::Ref<engine::GameObject> smokeFX;  // template
    engine::Ref<engine::GameObject> turret, camTarget, shotPos;
    std::vector<engine::Ref<engine::GameObject>> bullets;  // templates by bullet type
    std::vector<engine::Ref<engine::GameObject>> renderers;
    engine::Ref<engine::GameObject> shieldFX;

    // State.
    engine::Ref<engine::GameObject> killedBy;  // the tank that destroyed this one
    FollowTarget* camFollow = nullptr;
    float nextFire = 0;
    engine::Rigidbody* rb = nullptr;
    engine::BoxCollider* collider = nullptr;
    bool isDeath = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void RemapReferences(const engine::CloneMap& map) override;
    void OnPlayerPropertiesUpdate(const net::NetPlayer& player, const net::Table& changed) override;

    net::NetworkView* GetView() const { return gameObject().GetComponent<net::NetworkView>(); }
    void SetActive(bool isActive) { gameObject().SetActive(isActive); }
    // This client's copy of its own tank (a bot is never the local player).
    bool IsLocalPlayer() const;

    // Owner's copy, from the sticks (bots call Shoot directly).
    void Move(glm::vec2 direction);
    void MoveEnd(glm::vec2 endDirection);
    void ShootBegin();
    void RotateTurret(glm::vec2 direction);
    void Shoot(glm::vec2 direction);

    void OnTurretRotation();
    void OnHealthChange(int32_t value, int32_t healType);
    void OnShieldChange(int32_t value);
    void OnBulletChange(int32_t ammo, int32_t bulletType);
    void SetCameraHeight(float value);
    void SetCameraDistance(float value);
    // Places a remote copy between the last two stream packets.
    void OnUpdateTransform();

    // Damage, death and respawn.
    void TakeDamage(const Bullet& bullet);
    void FallToLava();
    // Master client: announces this tank's death by `killerViewId` (0 nobody, -1 lava). The call
    // goes through the relay to every client, the sender too, so all apply the calls of a
    // hand-over in one order and keep the same first death from the master of that moment.
    void SendDeath(int16_t killerViewId);
    void KillerHandle();
    void CmdRespawn();
    void ResetPosition();
    virtual void RpcRespawn(int16_t spawnId);
    virtual void RpcDeath(int16_t senderId);
    void RpcGameOver(uint8_t teamIndex);

    // Display copies (read by the HUD and tests).
    int32_t curHeart() const { return _curHeart; }
    int32_t curShield() const { return _curShield; }
    float curShieldDecrease() const { return _curShieldDecrease; }
    int32_t curBulletType() const { return _curBulletType; }
    int32_t curBulletAmount() const { return _curBulletAmount; }
    int32_t killStreak() const { return _killStreak; }
    glm::vec3 spawnPos() const { return _spawnPos; }

  protected:
    void CmdShoot(const net::RpcEvent& e);
    void RpcOnShot();
    void ShieldDecay();
    void PlayDeathEffects();
    int32_t spawnedView_ = 0;  // the view id and name the event log knew the tank by
    std::string spawnedName_;
    void OnLocalDeath();
    net::Bytes Serialize() const;
    void Deserialize(const net::StateEvent& e);
    engine::Routine ShowBodyLater();

    int32_t _killStreak = 0;
    int32_t _curHeart = 0;
    int32_t _curShield = 0;
    float _curShieldDecrease = 0;
    int32_t _curBulletType = 0;
    int32_t _curBulletAmount = 0;
    glm::vec3 _spawnPos{0.0f};
    float _currentTime = 0;
    double _currentPacketTime = 0, _lastPacketTime = 0;
    glm::vec3 _positionAtLastPacket{0.0f};

  private:
    void BindView();
    bool FromOwner(const net::RpcEvent& e) const;
    net::Client* callbacksOn_ = nullptr;
};

}  // namespace game
