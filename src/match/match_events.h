#pragma once
// What a match tells the rest of the game: the hub of match events the screens, the rewards and
// the services subscribe to (the match itself knows none of them), and the match's entries in
// the App's event log (kills, deaths, spawns and respawns of tanks, each tank named by its view
// id and display name).

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/event.h"
#include "match/match_types.h"

namespace engine {
class App;
class Transform;
}  // namespace engine

namespace game {

class GameManager;
class Player;

// One per App, kept for the whole run: subscribers that live longer than a match (rewards,
// services) subscribe once; a match screen subscribes while it lives. Handlers run in
// subscription order, so what the App wires at start runs before a screen of the scene.
class MatchEvents {
  public:
    // The App's hub (created on first use).
    static MatchEvents& Of(engine::App& app);

    // A match manager woke up in a match scene.
    engine::Event<GameManager&> matchStarted;
    // The match manager is going away (its scene ends).
    engine::Event<GameManager&> matchEnded;
    // This client's own tank took its place; shotPoint carries the aim indicator (may be null).
    engine::Event<Player&, engine::Transform*> localPlayerSet;
    // A tank is going away (its object is destroyed).
    engine::Event<Player&> tankRemoved;
    // A tank died on this client; killer is null for a fall or a shooter no longer in the room.
    engine::Event<Player& /*victim*/, Player* /*killer*/> death;
    // This client's own tank destroyed another one (its kill streak already counts it).
    engine::Event<Player& /*killer*/> kill;
    // This client's own tank started: the sticks drive it from now on.
    engine::Event<Player&> localTankStarted;
    // This client's own tank died (its kill streak already reset).
    engine::Event<Player&> localDeath;
    // The local death display: the killer's name ("YOURSELF") and team colour, and whether
    // another tank made the kill.
    engine::Event<const std::string&, engine::Color, bool /*byOther*/> deathShown;
    // The panel after a local death: the death panel, or the not-enough-token popup.
    engine::Event<> deathPanelRequested;
    engine::Event<> outOfTokensRequested;
    // The death panel's play again: the respawn countdown starts.
    engine::Event<> respawnRequested;
    // Seconds left of the respawn countdown, every frame; then once when it is over.
    engine::Event<float> respawnCountdown;
    engine::Event<> respawnCountdownDone;
    // A tank came back to life on this client; mine is true for this client's own tank.
    engine::Event<Player&, bool /*mine*/> respawn;
    // This client's own tank was put back to its start state (sticks and camera).
    engine::Event<Player&> localReset;
    // The local tank's special ammunition changed (bulletType NORMAL: none left).
    engine::Event<int32_t /*ammo*/, int32_t /*bulletType*/> localAmmoChanged;
    // Master client: a kill or a capture scored for a team.
    engine::Event<ScoreType, int /*team*/> score;
    // A power-up of the saved stock was asked for; used is false when it could not be used.
    engine::Event<PowerUpType, bool /*used*/> powerupUsed;
    // The end of the match: the winning team, the team scores, whether the local player won.
    engine::Event<const Team&, const std::vector<int32_t>&, bool /*won*/> gameOver;
    // The match asks to be left; idle is true when the player was idle too long.
    engine::Event<bool /*idle*/> leaveRequested;
};

// {"view": id, "name": display name} of a tank.
nlohmann::ordered_json TankRef(const Player& tank);
// "death" of `victim`; and "kill" with killer, victim and the killer's reward when a tank of
// the view `killerViewId` destroyed it.
void EmitDeath(const Player& victim, int16_t killerViewId);
void EmitTankSpawned(const Player& tank);
// "respawn" at the tank's position; slot is the spawn slot it came back at (-1 unknown).
void EmitRespawn(const Player& tank, int slot = -1);

}  // namespace game
