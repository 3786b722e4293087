/*
 * Plays the local player's own tank without a hand on the controls. Every second a routine
 * refreshes the list of nearby enemies, and every frame Update steers towards a destination and
 * fires at a target from that list. Moves and shots go through the same Player calls a person's
 * input uses. While the tank is dead it restarts the respawn instead.
 */
#include "match/autopilot.h"

#include <cmath>

#include "engine/core/layers.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "hud/game_over_panel.h"
#include "hud/idle_check.h"
#include "hud/ui_game.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/lava_controller.h"
#include "match/match_layers.h"
#include "match/player.h"
#include "match/tank_fx.h"
#include "session/player_extensions.h"

namespace game {

// The object survives scene loads, so the tank and the match manager are looked up afresh on each
// use and never kept.
Autopilot* Autopilot::Create(engine::App& app) {
    engine::GameObject* go = app.CreateObject("Autopilot");
    app.DontDestroyOnLoad(go);
    return go->AddComponent<Autopilot>();
}

void Autopilot::Start() {
    driver_.range = range;
    StartRoutine(Sensing());
}

namespace {

// This client's own living tank, or nullptr.
Player* OwnTank() {
    GameManager* gm = GameManager::GetInstance();
    Player* me = gm ? gm->localPlayer.get() : nullptr;
    net::NetworkView* view = me ? me->GetView() : nullptr;
    return view && view->IsMine() ? me : nullptr;
}

// What the death panel's "play again" does: the panel closes and the respawn countdown runs.
void PressPlayAgain(GameManager& gm) {
    if (UIGame* ui = gm.ui.get())
        for (GameOverPanel* panel : {ui->deathPanel, ui->dontHaveEnoughTokenPanel})
            if (panel) panel->Close();
    gm.Respawn();
}

// Lava within a tank's length ahead.
bool LavaAhead(glm::vec3 at, glm::vec3 direction) {
    // The sphere sits 1.6 units ahead with radius 1.1, so it covers about 0.5 to 2.7 units in
    // front. That holds only for a direction of unit length. Triggers are included in the query.
    for (engine::Collider* c :
         engine::Physics::OverlapSphere(at + direction * 1.6f, 1.1f, 1u << engine::Layers::IgnoreRaycast,
                                        engine::QueryTriggers::Collide))
        if (c->gameObject().GetComponent<LavaController>()) return true;
    return false;
}

}  // namespace

engine::Routine Autopilot::Sensing() {
    co_await engine::EndOfFrame();
    for (;;) {
        Player* me = OwnTank();
        if (me && !me->isDeath)
            if (net::NetworkView* view = me->GetView())
                driver_.Sense(*me, PlayerExtensions::GetTeam(*view), MatchLayers::Player, driver_.range);
        co_await engine::WaitSeconds(1.0f);
    }
}

// Clearing nextPath_ makes the next path check plan at once, and restarting the stuck timer gives
// the new destination its full two seconds.
void Autopilot::NewDestination(glm::vec3 center, float radius) {
    driver_.targetPoint = BotDriver::RandomPoint(app(), center, radius);
    hasTarget_ = true;
    nextPath_ = 0;
    stuckSince_ = app().time().time;
}

void Autopilot::Update() {
    Player* me = OwnTank();
    GameManager* gm = GameManager::GetInstance();
    if (!me || !gm || gm->IsGameOver()) return;
    if (me->isDeath) {
        // The death panel's "play again", as a player would press it.
        driver_.inRange.clear();
        hasTarget_ = false;
        // Update comes here every frame of the death, so the countdown check keeps the respawn
        // from being requested again while it runs.
        if (!gm->respawnCountdownRunning()) {
            IdleCheck::ReportAction(app());
            PressPlayAgain(*gm);
        }
        return;
    }
    IdleCheck::ReportAction(app());
    Steer(*me);
    if (Player* target = driver_.PickTarget(me->transform().position())) BotDriver::AimAndFire(*me, *target);
}

void Autopilot::Steer(Player& me) {
    glm::vec3 at = me.transform().position();
    float now = app().time().time;
    glm::vec2 off(at.x - driver_.targetPoint.x, at.z - driver_.targetPoint.z);
    bool reached = !hasTarget_ || glm::length(off) < 1.5f;
    // lastPos_ moves on only after more than half a unit of travel. A tank pushing against a wall
    // never gets that far, so after two seconds it counts as stuck.
    if (glm::distance(at, lastPos_) > 0.5f) {
        lastPos_ = at;
        stuckSince_ = now;
    }
    bool stuck = now - stuckSince_ > 2.0f;
    if (reached || stuck) {
        Player* first = driver_.FirstEnemy();
        // A stuck tank heads for a spawn point even with an enemy sensed, as the chase may be what
        // holds it.
        if (first && !stuck)
            NewDestination(first->transform().position(), driver_.range);
        else
            NewDestination(BotDriver::RandomSpawnPoint(app()), wanderRadius);
    }
    engine::NavSystem* nav = engine::NavSystem::Of(app());
    if (nav && now >= nextPath_) {
        // Paths are planned at most twice a second unless the destination changes. If none is
        // found, the tank heads straight for the destination.
        nextPath_ = now + 0.5f;
        path_.clear();
        if (auto p = nav->CalculatePath(at, driver_.targetPoint)) path_ = p->corners;
    }
    glm::vec3 next = driver_.targetPoint;
    // The first corner is where the path was asked from: head for the next one not yet reached.
    for (std::size_t i = 1; i < path_.size(); ++i)
        if (glm::length(glm::vec2(path_[i].x - at.x, path_[i].z - at.z)) > 0.6f) {
            next = path_[i];
            break;
        }
    glm::vec3 to = next - at;
    // Too short to give a direction; normalizing a zero vector below would yield invalid numbers.
    if (glm::length(glm::vec2(to.x, to.z)) < 0.05f) return;
    if (LavaAhead(at, glm::normalize(glm::vec3(to.x, 0, to.z)))) {
        // A player steers clear of the lava it sees: another way.
        NewDestination(BotDriver::RandomSpawnPoint(app()), wanderRadius);
        // Stops the tank for this frame; the next Update plans the way to the new destination.
        me.MoveEnd({0, 0});
        return;
    }
    // The stick is read relative to the follow camera, as a player's thumb is.
    float camYaw = me.camFollow ? me.camFollow->transform().eulerAngles().y : 0.0f;
    float yaw = glm::radians(fx::YawOf({to.x, 0, to.z}) - camYaw);
    // If the way ahead has the camera's own yaw, the difference is 0 and the stick is (0, 1),
    // straight up. The stick is always at full deflection.
    me.Move({std::sin(yaw), std::cos(yaw)});
}

}  // namespace game
