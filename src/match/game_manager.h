#pragma once
// The rules object of a match: the scene's match settings, scores and game over, team fill and
// spawn positions, the local player's respawn countdown, death and game-over displays, and the
// power-ups spent from the saved stock. One per match scene, reached through GetInstance(). It
// knows no screen: what it decides is raised on the App's MatchEvents.

#include <cstdint>
#include <vector>

#include "engine/core/app.h"
#include "match/master_handover.h"
#include "match/match_types.h"

namespace net {
struct NetPlayer;
}

namespace game {

class MatchEvents;
class Player;

class GameManager : public engine::Behaviour<GameManager> {
  public:
    engine::Ref<Player> localPlayer;
    GameMode gameMode = GameMode::TDM;
    DeathModeType deathModeType = DeathModeType::COUNT_KILL;  // carried; no rule reads it
    std::vector<Team> teams;
    int32_t maxScore = 30;    // team score that ends a TDM or CTF match
    int32_t respawnTime = 5;  // seconds of the respawn countdown
    int32_t CacheHeart = 1;   // the heart held for the local player's current life
    bool friendlyFire = false;
    float _timeCountUpdatePing = -1;
    bool _isBadNetwork = false;

    // The match manager of the App running now (nullptr outside a match scene).
    static GameManager* GetInstance();
    static bool isMaster();

    // Called by the local tank when it starts: stores it and puts the aim indicator on its shot point.
    void SetLocalPlayer(Player* player, engine::Transform* shotPoint = nullptr);
    // The least-filled team by the room's "size" array; the lowest index on a tie.
    int GetTeamFill() const;
    // A point of the team's spawn area (its box collider's bounds), or the spawn object's position.
    glm::vec3 GetSpawnPosition(int teamIndex);
    // Master client: adds the score of a kill or a capture to the room's "score" array.
    void AddScore(ScoreType scoreType, int teamIndex);
    // A team has reached maxScore (never in INFINITY_WAR).
    bool IsGameOver() const;
    // The App's match events this manager raises.
    MatchEvents& events();

    // Local death display; skipAd has no effect.
    void DisplayDeath(bool skipAd = false);
    // Death panel's play again: asks for an interstitial, then runs the respawn countdown.
    void Respawn();
    // End-of-match display on every client; teamIndex is the winning team.
    void DisplayGameOver(int teamIndex);
    void DisplayDontHaveEnoughToken();
    void DisplayGameOverPanel();
    // Asks the screen to leave the match (idle: the menu explains an idle kick).
    void LeaveMatch(bool idle);
    // Uses one power-up of the saved stock on the local tank (the HUD's buttons and keys 1, 2, 3).
    void OnUsePowerupTap(PowerUpType powerUpId);

    bool respawnCountdownRunning() const { return !respawnRoutine_.done(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Connection quality, idling and app pause (the held heart is the rewards' part).
    // Every second: an idle player is sent back to the menu with the idle notice.
    void IdleCheckTick();
    // Every frame in a room: ping reports, or on the master client the slow-master hand-over.
    void PingCheck();
    // Hands the master role to the player with the lowest reported ping below the own one.
    void FindBestMasterClient();
    // Master hand-overs this client asked for in this match.
    int handoversRequested() const { return handoversRequested_; }
    void OnApplicationPause(bool paused);

  private:
    // The other player with the lowest reported ping below the own round trip (nullptr: none).
    const net::NetPlayer* BestMasterCandidate(int& ping);
    void HandOver(const net::NetPlayer& to, int ping);
    engine::Routine RespawnCountdown();
    engine::Routine RepeatIdleCheck();
    bool UsePowerUp(PowerUpType type);

    MasterHandover handover_;
    bool wasMaster_ = false;
    int32_t handedTo_ = 0;  // the last actor asked to take the role (logged once)
    int handoversRequested_ = 0;
    engine::RoutineHandle respawnRoutine_;
    engine::RoutineHandle idleRoutine_;
    engine::EventId pauseEvent_ = 0;
};

}  // namespace game
