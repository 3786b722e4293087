// The match screen's side of the match events: what a kill, a death, a respawn, a power-up and
// the end of a match show.
#include "engine/core/event.h"
#include "engine/ui/label.h"
#include "hud/score_fx.h"
#include "hud/skill_button_ui.h"
#include "hud/ui_game.h"
#include "hud/ui_joystick.h"
#include "match/game_manager.h"
#include "match/match_events.h"
#include "match/player.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "util/pool_manager.h"

namespace game {

namespace {

// Subscribes `handler` to `event` and keeps the way to unsubscribe it.
template <class... Args, class F>
void Follow(std::vector<std::function<void()>>& unsubscribe, engine::Event<Args...>& event, F handler) {
    // The unsubscriber holds the event by reference and the id by value, so it has to run while
    // the event still exists.
    engine::EventId id = event.Add(std::move(handler));
    unsubscribe.push_back([&event, id] { event.Remove(id); });
}

}  // namespace

// The handlers capture this screen, so UnsubscribeMatchEvents has to run before the screen goes
// away. Subscribing twice without it would add a second set of handlers, and one local kill would
// then count as two.
void UIGame::SubscribeMatchEvents() {
    MatchEvents& e = MatchEvents::Of(app());
    auto& u = matchUnsubscribe_;
    Follow(u, e.matchStarted, [this](GameManager& gm) { OnMatchStarted(gm); });
    Follow(u, e.localPlayerSet, [this](Player&, engine::Transform* shotPoint) { SetAim(shotPoint); });
    Follow(u, e.localTankStarted, [this](Player& tank) { WireJoysticks(tank); });
    // The stick handlers hold a raw pointer to their tank, so they are dropped as soon as that
    // tank is removed. The removal of another tank leaves the wiring alone.
    Follow(u, e.tankRemoved, [this](Player& tank) {
        if (stickTank_.get() == &tank) UnwireJoysticks();
    });
    Follow(u, e.death, [this](Player& victim, Player* killer) { ReportKill(killer, victim); });
    Follow(u, e.kill, [this](Player& killer) { OnLocalKill(killer); });
    Follow(u, e.deathShown, [this](const std::string& name, engine::Color colour, bool byOther) {
        OnDeathShown(name, colour, byOther);
    });
    Follow(u, e.deathPanelRequested, [this] { ShowDeathPanel(); });
    Follow(u, e.outOfTokensRequested, [this] { ShowPopupDontEnoughToken(); });
    Follow(u, e.respawnCountdown, [this](float left) { SetSpawnDelay(left); });
    Follow(u, e.respawnCountdownDone, [this] { DisableDeath(); });
    // Without the check, another tank's respawn would bring up the sticks while the local tank is
    // still dead.
    Follow(u, e.respawn, [this](Player&, bool mine) {
        if (mine) ShowJoystick();
    });
    Follow(u, e.localReset, [this](Player&) { ResetJoysticks(); });
    Follow(u, e.powerupUsed, [this](PowerUpType type, bool used) { OnPowerupUsed(type, used); });
    Follow(u, e.gameOver, [this](const Team& winner, const std::vector<int32_t>& scores, bool won) {
        ShowGameOver(winner, scores, won);
    });
    Follow(u, e.leaveRequested, [this](bool idle) { Disconnect(idle); });
    // A match manager that woke up before this screen.
    if (GameManager* gm = app().instances().Get<GameManager>()) OnMatchStarted(*gm);
}

// A second call does nothing, because the list and the stick handlers are already empty by then.
void UIGame::UnsubscribeMatchEvents() {
    for (auto& unsubscribe : matchUnsubscribe_) unsubscribe();
    matchUnsubscribe_.clear();
    UnwireJoysticks();
}

// Reached through the matchStarted event, or straight from SubscribeMatchEvents when the manager
// already exists. Running it again just replaces the respawn time and the power-up callback.
void UIGame::OnMatchStarted(GameManager& gm) {
    respawnTime = gm.respawnTime;
    // The callback stays on this screen and can outlast the manager, so it holds a Ref and does
    // nothing once the manager is gone.
    engine::Ref<GameManager> manager(&gm);
    onUsePowerup = [manager](PowerUpType t) {
        if (GameManager* m = manager.get()) m->OnUsePowerupTap(t);
    };
    if (gm.gameMode != GameMode::INFINITY_WAR) UpdateTargetText(gm.maxScore);
}

// The move stick drives the tank, the aim stick turns the turret and fires. With either stick
// absent it returns before touching the current wiring.
void UIGame::WireJoysticks(Player& tank) {
    if (controls.size() < 2 || !controls[0] || !controls[1]) return;
    // The former handlers go first: overwriting stickEvents_ would lose their ids, and the sticks
    // would keep driving the old tank too.
    UnwireJoysticks();
    UIJoystick* move = controls[0];
    UIJoystick* aim = controls[1];
    stickTank_ = &tank;
    Player* t = &tank;
    // UnwireJoysticks removes these by index, so the order matters: 0 and 1 belong to the move
    // stick, 2 to 4 to the aim stick. Another handler here needs its own Remove there and a new
    // count in the size check.
    stickEvents_ = {move->onDrag.Add([t](glm::vec2 d) { t->Move(d); }),
                    move->onDragEnd.Add([t](glm::vec2 d) { t->MoveEnd(d); }),
                    aim->onDragBegin.Add([t] { t->ShootBegin(); }),
                    aim->onDrag.Add([t](glm::vec2 d) { t->RotateTurret(d); }),
                    aim->onDragEnd.Add([t](glm::vec2 d) { t->Shoot(d); })};
    ShowJoystick();
}

void UIGame::UnwireJoysticks() {
    if (stickEvents_.size() == 5 && controls.size() >= 2) {
        if (UIJoystick* move = controls[0]) {
            move->onDrag.Remove(stickEvents_[0]);
            move->onDragEnd.Remove(stickEvents_[1]);
        }
        if (UIJoystick* aim = controls[1]) {
            aim->onDragBegin.Remove(stickEvents_[2]);
            aim->onDrag.Remove(stickEvents_[3]);
            aim->onDragEnd.Remove(stickEvents_[4]);
        }
    }
    stickEvents_.clear();
    stickTank_ = nullptr;
}

// The kill is counted before the effect is looked at, so a tank without scoreFx still raises the
// counter.
void UIGame::OnLocalKill(Player& killer) {
    if (!killCounter.empty()) BumpCounter(killCounter[0]);
    if (!killer.scoreFx) return;
    if (engine::GameObject* o =
            PoolManager::Spawn(killer.scoreFx.get(), killer.transform().position() + glm::vec3(0, 2, 0),
                               glm::quat(1, 0, 0, 0))) {
        // A pooled object can still carry the text of an earlier use, so the reward is written on
        // every spawn.
        if (auto* score = o->GetComponent<ScoreFX>()) score->SetText(Constants::KillReward());
        PoolManager::Despawn(o, 2);
    }
}

void UIGame::OnDeathShown(const std::string& killerName, engine::Color teamColor, bool byOther) {
    if (bulletBoxUI) bulletBoxUI->SetActive(false);
    for (SkillButtonUI* b : {shieldButtonUI, bounceBulletButtonUI, powerBulletdButtonUI})
        if (b) b->Disable();
    // When byOther is false the death is shown but not added to the deaths counter.
    if (byOther && killCounter.size() == 2) BumpCounter(killCounter[1]);
    SetDeathText(killerName, teamColor);
}

void UIGame::OnPowerupUsed(PowerUpType type, bool used) {
    // Any type other than SHIELD and BOUNCE_BULLET falls through to the power bullet button, and
    // to its amount below. A new power-up type needs its own case in both places.
    SkillButtonUI* button = type == PowerUpType::SHIELD          ? shieldButtonUI
                            : type == PowerUpType::BOUNCE_BULLET ? bounceBulletButtonUI
                                                                 : powerBulletdButtonUI;
    if (!button) return;
    // A refused use still reaches the button, as false, but the amount is refreshed only after a
    // real use.
    button->PlayButton(used);
    if (!used) return;
    GameData& data = GameData::Of(app());
    button->UpdateAmount(type == PowerUpType::SHIELD          ? data.AmountPowerUpShield()
                         : type == PowerUpType::BOUNCE_BULLET ? data.AmountPowerUpBounceBullet()
                                                              : data.AmountPowerUpPowerBullet());
}

}  // namespace game
