#pragma once
// The reward rules of a match, apart from the match itself: what a kill earns (tokens and
// counters), what a death costs (progress, hearts, tracking, the panel that follows), the heart
// held for the local player's current life, and the heart settled when the web tab closes. It
// follows the App's match events; one per App, created by the App's wiring. The progress,
// hearts, tracking and saves it writes are the App's own services, reached through the App
// when a rule runs (they are made on first use, later than the rewards).

#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace engine {
class App;
}

namespace game {

class GameData;
class GameManager;
class LivesSystem;
class MatchEvents;
class Player;

class MatchRewards {
  public:
    MatchRewards(engine::App& app, MatchEvents& events);
    ~MatchRewards();
    MatchRewards(const MatchRewards&) = delete;
    MatchRewards& operator=(const MatchRewards&) = delete;

    // The local tank destroyed another: the kill's tokens and counters.
    void OnKill(Player& killer);
    // The local tank died: the death counters, and in INFINITY_WAR the heart and the panel.
    void OnLocalDeath(Player& victim);
    // The local tank came back: a heart owed for the new life is charged.
    void OnLocalRespawn();
    // The App went to the background (true) or came back: nothing is charged for a life spent
    // in the background alone.
    void OnApplicationPause(bool paused);
    // The web tab closed during a match: the heart of the current life is settled.
    void OnCloseWebTab();

  private:
    engine::App& app_;
    MatchEvents& events_;
    GameData& data() const;
    LivesSystem& lives() const;
    engine::Ref<GameManager> match_;  // the match running now
    engine::EventId started_ = 0, ended_ = 0, kill_ = 0, death_ = 0, respawn_ = 0, pause_ = 0;
};

}  // namespace game
