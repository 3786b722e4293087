/*
 * Runs the match rules on each client: input, ping and idle time are polled from Update and a
 * one-second routine, and what they decide leaves as events on MatchEvents. Scores and team sizes
 * are read through RoomExtensions, and each player's ping, team and ammo through PlayerExtensions,
 * so little match state is held here. PingCheck feeds the MasterHandover gate every frame in a
 * room and passes its choice to HandOver, while an app pause proposes a new master without that
 * gate. Awake registers the instance that GetInstance looks up, and OnDestroy withdraws it.
 */
#include "match/game_manager.h"

#include <fmt/format.h>

#include "engine/input/input_system.h"
#include "engine/physics/box_collider.h"
#include "match/follow_target.h"
#include "match/idle_check.h"
#include "match/match_events.h"
#include "match/player.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "session/net_access.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "util/audio_manager.h"

namespace game {
using engine::Key;

GameManager* GameManager::GetInstance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<GameManager>() : nullptr;
}

bool GameManager::isMaster() {
    net::Client* c = CurrentClient();
    return c && c->IsMasterClient();
}

MatchEvents& GameManager::events() {
    return MatchEvents::Of(app());
}

// The instance is registered before matchStarted is raised, so a listener can already reach the
// manager through GetInstance. Reporting an action restarts the idle clock, which is kept per App
// and may hold a time from before this match. The negative ping countdown makes a client that is
// not master report its ping as soon as it has a local tank.
void GameManager::Awake() {
    app().instances().Set<GameManager>(this);
    IdleCheck::ReportAction(app());
    _isBadNetwork = false;
    _timeCountUpdatePing = -1;
    CacheHeart = 1;
    pauseEvent_ = app().lifecycle().onPause.Add([this](bool paused) { OnApplicationPause(paused); });
    events().matchStarted.Raise(*this);
}

void GameManager::Start() {
    // The idle check repeats every second, the first time one second after the arena starts.
    idleRoutine_ = StartRoutine(RepeatIdleCheck());
}

void GameManager::OnDestroy() {
    app().log().Info("On Destroy");
    // The pause handler captured this, so it must be removed before the object is gone.
    app().lifecycle().onPause.Remove(pauseEvent_);
    // Raised while the instance is still registered, so listeners can still look the manager up.
    events().matchEnded.Raise(*this);
    app().instances().ClearIf(this);
}

engine::Routine GameManager::RepeatIdleCheck() {
    for (;;) {
        co_await engine::WaitSeconds(1.0f);
        IdleCheckTick();
    }
}

// A held key or pointer counts as an action in every frame, so a long press keeps the player from
// going idle. The power-up keys work only with a living local tank.
void GameManager::Update() {
    auto* inputs = app().GetSystem<engine::InputSystem>();
    const engine::Input* input = inputs ? &inputs->input() : nullptr;
    net::Client* client = CurrentClient();
    if (client && client->InRoom()) {
        bool held = input && input->anyKey();
        if (input)
            for (auto& p : input->pointers()) held = held || p.held;
        if (held) IdleCheck::ReportAction(app());
        PingCheck();
    }
    Player* me = localPlayer.get();
    if (input && me && !me->isDeath) {
        if (input->GetKeyDown(Key::Num1)) OnUsePowerupTap(PowerUpType::SHIELD);
        if (input->GetKeyDown(Key::Num2)) OnUsePowerupTap(PowerUpType::BOUNCE_BULLET);
        if (input->GetKeyDown(Key::Num3)) OnUsePowerupTap(PowerUpType::POWER_BULLET);
    }
}

void GameManager::SetLocalPlayer(Player* player, engine::Transform* shotPoint) {
    localPlayer = player;
    if (player) events().localPlayerSet.Raise(*player, shotPoint);
}

// Counts of 2, 1 and 1 give team 1, since only a strictly smaller count replaces the best so far.
// Without teams the result is 0, so a caller that indexes teams with it has to know that the list
// is not empty.
int GameManager::GetTeamFill() const {
    auto size = RoomExtensions::GetSize();
    int best = 0;
    int32_t bestCount = 0;
    for (int i = 0; i < static_cast<int>(teams.size()); ++i) {
        // A team without an entry in the room's array counts as empty.
        int32_t n = size && i < static_cast<int>(size->size()) ? (*size)[static_cast<std::size_t>(i)] : 0;
        if (i == 0 || n < bestCount) {
            best = i;
            bestCount = n;
        }
    }
    return best;
}

// An unknown team or one without a spawn object logs an error and yields the world origin. With a
// box collider, x and z are drawn at random between its bounds and the height is the spawn
// object's own.
glm::vec3 GameManager::GetSpawnPosition(int teamIndex) {
    if (teamIndex < 0 || teamIndex >= static_cast<int>(teams.size()) ||
        !teams[static_cast<std::size_t>(teamIndex)].spawn) {
        app().log().Error(fmt::format("No spawn point for team {}", teamIndex));
        return glm::vec3(0);
    }
    engine::GameObject& spawn = *teams[static_cast<std::size_t>(teamIndex)].spawn;
    glm::vec3 pos = spawn.transform().position();
    auto* box = spawn.GetComponent<engine::BoxCollider>();
    if (!box) return pos;
    engine::Bounds b = box->bounds();
    app().log().Info(fmt::format("{} -{}-{}-{}", b.min.x, b.max.x, b.min.z, b.max.z));
    auto& rnd = app().random();
    // At most ten draws, so the loop ends even if no point passes the test; the last draw is then
    // returned as it is.
    for (int draw = 0; draw < 10; ++draw) {
        pos = {rnd.Range(b.min.x, b.max.x), spawn.transform().position().y, rnd.Range(b.min.z, b.max.z)};
        if (b.Contains(pos)) break;
    }
    return pos;
}

void GameManager::AddScore(ScoreType scoreType, int teamIndex) {
    // A kill is worth 1 in every mode; any other score type is worth 10 in CTF and 0 elsewhere,
    // and a 0 leaves before the room or the listeners hear of it.
    int32_t add = scoreType == ScoreType::Kill ? 1 : (gameMode == GameMode::CTF ? 10 : 0);
    if (add == 0) return;
    RoomExtensions::AddScore(teamIndex, add);
    events().score.Raise(scoreType, teamIndex);
}

// Reaching the limit is enough: with maxScore 30, a team at 30 ends the match and one at 29 does
// not. A room without a score array is not over.
bool GameManager::IsGameOver() const {
    if (gameMode == GameMode::INFINITY_WAR) return false;
    auto score = RoomExtensions::GetScore();
    if (!score) return false;
    for (std::size_t i = 0; i < teams.size() && i < score->size(); ++i)
        if ((*score)[i] >= maxScore) return true;
    return false;
}

void GameManager::DisplayDeath(bool) {
    Player* me = localPlayer.get();
    if (!me) return;
    // A missing killer, or one without a Player component, is treated as the tank's own doing: the
    // name stays YOURSELF and the event's last argument is false.
    Player* killer = me->killedBy ? me->killedBy->GetComponent<Player>() : nullptr;
    if (!killer) killer = me;
    std::string name = "YOURSELF";
    if (killer != me) {
        if (auto* view = killer->GetView()) name = PlayerExtensions::GetName(*view);
    }
    engine::Color colour{1, 1, 1, 1};
    if (auto* view = killer->GetView()) {
        int team = PlayerExtensions::GetTeam(*view);
        if (team >= 0 && team < static_cast<int>(teams.size()))
            colour = teams[static_cast<std::size_t>(team)].teamColor;
    }
    events().deathShown.Raise(name, colour, killer != me);
}

void GameManager::Respawn() {
    events().respawnRequested.Raise();
    // A countdown still running is stopped first, or both would end in CmdRespawn.
    StopRoutine(respawnRoutine_);
    respawnRoutine_ = StartRoutine(RespawnCountdown());
}

engine::Routine GameManager::RespawnCountdown() {
    // The end is fixed once and the rest is measured against it, so frame times do not add up to
    // an error. Starting at 100 with respawnTime 5 the target is 105, and a frame at 102.5 raises
    // 2.5.
    const double target = app().time().timeAsDouble + respawnTime;
    for (;;) {
        double remaining = target - app().time().timeAsDouble;
        if (remaining <= 0) break;
        events().respawnCountdown.Raise(static_cast<float>(remaining));
        co_await engine::NextFrame();
    }
    events().respawnCountdownDone.Raise();
    // The tank is looked up again here because it may have gone during the wait.
    if (Player* me = localPlayer.get()) me->CmdRespawn();
}

// The tank, the camera and the countdown are dealt with before the index is checked, so an invalid
// winner still freezes the local match and only the gameOver event is left out. Stopping the
// countdown keeps a dead tank from respawning after the end.
void GameManager::DisplayGameOver(int teamIndex) {
    Player* me = localPlayer.get();
    if (me) me->SetEnabled(false);
    if (auto* cam = app().FindObjectOfType<FollowTarget>()) cam->HideMask(true);
    StopRoutine(respawnRoutine_);
    respawnRoutine_ = {};
    if (teamIndex < 0 || teamIndex >= static_cast<int>(teams.size())) return;
    bool won = false;
    if (me)
        if (auto* view = me->GetView()) won = PlayerExtensions::GetTeam(*view) == teamIndex;
    events().gameOver.Raise(teams[static_cast<std::size_t>(teamIndex)],
                            RoomExtensions::GetScore().value_or(std::vector<int32_t>{}), won);
}

void GameManager::DisplayDontHaveEnoughToken() {
    events().outOfTokensRequested.Raise();
}

void GameManager::DisplayGameOverPanel() {
    events().deathPanelRequested.Raise();
}

void GameManager::LeaveMatch(bool idle) {
    events().leaveRequested.Raise(idle);
}

void GameManager::OnUsePowerupTap(PowerUpType powerUpId) {
    if (auto* audio = AudioManager::GetInstance()) audio->Play2D(audio->playButtonSFX);
    app().log().Info(std::string("Touch: ") + PowerUpTypeName(powerUpId));
    bool ok = UsePowerUp(powerUpId);
    // Raised for a refused use too, with ok false, so listeners can tell the two apart.
    events().powerupUsed.Raise(powerUpId, ok);
}

// All refusals come before the stock is touched, so a failed use costs nothing. A bullet power-up
// is refused only when the same type is already fully loaded or the stock is empty; a partly used
// load, or another type, is set to the full count. A stock of 2 becomes 1.
bool GameManager::UsePowerUp(PowerUpType type) {
    Player* me = localPlayer.get();
    net::NetworkView* view = me ? me->GetView() : nullptr;
    if (!view) return false;
    GameData& data = GameData::Of(app());
    const int32_t bullet = PlayerExtensions::GetBullet(*view);
    const int32_t ammo = PlayerExtensions::GetAmmo(*view);
    switch (type) {
        case PowerUpType::POWER_BULLET:
            if ((bullet == static_cast<int32_t>(BulletType::RED_POWER) &&
                 ammo == Constants::MAX_POWERUP_BULLET) ||
                data.AmountPowerUpPowerBullet() <= 0)
                return false;
            data.SetAmountPowerUpPowerBullet(data.AmountPowerUpPowerBullet() - 1);
            PlayerExtensions::SetAmmo(*view, Constants::MAX_POWERUP_BULLET,
                                      static_cast<int32_t>(BulletType::RED_POWER));
            return true;
        case PowerUpType::BOUNCE_BULLET:
            if ((bullet == static_cast<int32_t>(BulletType::GREEN_BOUNCE) &&
                 ammo == Constants::MAX_POWERUP_BULLET) ||
                data.AmountPowerUpBounceBullet() <= 0)
                return false;
            data.SetAmountPowerUpBounceBullet(data.AmountPowerUpBounceBullet() - 1);
            PlayerExtensions::SetAmmo(*view, Constants::MAX_POWERUP_BULLET,
                                      static_cast<int32_t>(BulletType::GREEN_BOUNCE));
            return true;
        case PowerUpType::SHIELD:
            if (PlayerExtensions::GetShield(*view) == Constants::MAX_POWERUP_SHIELD ||
                data.AmountPowerUpShield() <= 0)
                return false;
            data.SetAmountPowerUpShield(data.AmountPowerUpShield() - 1);
            PlayerExtensions::SetShield(*view, Constants::MAX_POWERUP_SHIELD);
            return true;
    }
    return false;
}

// Leaving does not reset the idle clock, so the request is repeated every second for as long as
// the player stays idle here.
void GameManager::IdleCheckTick() {
    if (!IdleCheck::IsIdle(app())) return;
    LeaveMatch(true);
}

void GameManager::PingCheck() {
    net::Client* c = CurrentClient();
    if (!c || !c->InRoom()) return;
    const float dt = app().time().deltaTime;
    if (c->IsMasterClient()) {
        // The first frame as master starts a new tenure in the gate and forgets the last actor
        // asked, so a later request to the same player is logged again.
        if (!wasMaster_) {
            wasMaster_ = true;
            handedTo_ = 0;
            handover_.BecameMaster();
        }
        const int own = c->Ping();
        if (own <= Constants::MAX_HIGH_PING_FOR_MASTER_CLIENT) {
            _isBadNetwork = false;
            // Candidate 0 breaks any streak in the gate but still lets the tenure grow.
            handover_.Step(dt, own, 0, 0);
            return;
        }
        // Only the change from good to bad starts the countdown; restarting it every frame would
        // keep it from running out.
        if (!_isBadNetwork) {
            _isBadNetwork = true;
            _timeCountUpdatePing = Constants::INTERVAL_UPDATE_PING;
        }
        // Jitter must not move the role: the best candidate has to stay clearly better for the
        // whole grace, and a new master keeps the role for a while.
        int ping = 0;
        const net::NetPlayer* candidate =
            c->CurrentRoom()->players.size() > 1 ? BestMasterCandidate(ping) : nullptr;
        // The gate is fed before the countdown is looked at, so tenure and the candidate's streak
        // keep building meanwhile.
        const auto chosen = handover_.Step(dt, own, candidate ? candidate->actor : 0, ping);
        if (_timeCountUpdatePing > 0) {
            _timeCountUpdatePing -= dt;
            return;
        }
        if (chosen && candidate) HandOver(*candidate, ping);
        return;
    }
    wasMaster_ = false;
    // Other clients use the same countdown to space their ping reports, which are what the master
    // picks its candidate from.
    if (_timeCountUpdatePing <= 0 && localPlayer) {
        _timeCountUpdatePing = Constants::INTERVAL_UPDATE_PING;
        if (const net::NetPlayer* me = c->LocalPlayer()) PlayerExtensions::SetPing(*me, c->Ping());
        return;
    }
    _timeCountUpdatePing -= dt;
}

// The search starts from the own ping, so a candidate must be strictly lower: with own 200 and
// reports of 0, 120, 90 and 90, the first 90 is chosen. bestPing is written only when a player is
// returned.
const net::NetPlayer* GameManager::BestMasterCandidate(int& bestPing) {
    net::Client* c = CurrentClient();
    if (!c || !c->InRoom() || c->CurrentRoom()->players.size() <= 1) return nullptr;
    int best = c->Ping();
    const net::NetPlayer* candidate = nullptr;
    for (const net::NetPlayer* p : c->PlayerList()) {
        if (p->actor == c->LocalActor()) continue;
        const int ping = PlayerExtensions::GetPing(*p);
        // Players that have not reported (0) are never chosen; the earlier of equal pings wins.
        if (ping > 0 && ping < best) {
            best = ping;
            candidate = p;
        }
    }
    if (!candidate) return nullptr;
    if (best >= Constants::MAX_HIGH_PING_FOR_MASTER_CLIENT && c->Ping() < best) return nullptr;
    bestPing = best;
    return candidate;
}

// Goes straight to HandOver, without the tenure, margin or streak that PingCheck asks for.
void GameManager::FindBestMasterClient() {
    int ping = 0;
    if (const net::NetPlayer* candidate = BestMasterCandidate(ping)) HandOver(*candidate, ping);
}

void GameManager::HandOver(const net::NetPlayer& to, int ping) {
    net::Client* c = CurrentClient();
    if (!c) return;
    // This guards only the log line and the counter; the request itself goes out on every call.
    if (handedTo_ != to.actor) {
        // Asked again every frame until the relay moves the role: logged once.
        handedTo_ = to.actor;
        ++handoversRequested_;
        app().log().Info("Master hand-over to " + to.nickname + " (ping " + std::to_string(ping) +
                         " ms, own " + std::to_string(c->Ping()) + " ms)");
    }
    c->SetMasterClient(to.actor);
    c->SendOutgoingCommands();
}

void GameManager::OnApplicationPause(bool paused) {
    app().log().Info(paused ? "True" : "False");
    net::Client* c = CurrentClient();
    if (c && c->InRoom()) {
        const net::NetPlayer* me = c->LocalPlayer();
        if (!c->IsMasterClient()) {
            // Out of any hand-over search until the next regular report.
            if (me) PlayerExtensions::SetPing(*me, 1000);
        } else if (!paused) {
            // Undoes the closing and hiding that a pause as master may have done.
            c->SetRoomOpen(true);
            c->SetRoomVisible(true);
        } else if (c->CurrentRoom()->players.size() > 1) {
            bool proposed = false;
            for (const net::NetPlayer* p : c->PlayerList()) {
                if (p->actor == c->LocalActor() || PlayerExtensions::GetPing(*p) >= 500) continue;
                c->SetMasterClient(p->actor);  // the last qualifying player ends up master
                proposed = true;
            }
            // With nobody fit to take over, the room is closed to newcomers while its master is
            // paused.
            if (!proposed) c->SetRoomOpen(false);
            if (me) PlayerExtensions::SetPing(*me, 1000);
        } else {
            // A master alone in the room has nobody to hand over to, so the room is closed and
            // also hidden until the app resumes.
            c->SetRoomOpen(false);
            c->SetRoomVisible(false);
        }
        // Sent at once, because a paused app may not run another frame to do it.
        c->SendOutgoingCommands();
    }
}

}  // namespace game
