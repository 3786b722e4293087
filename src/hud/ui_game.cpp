#include "hud/ui_game.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/ui/animator.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_factory.h"
#include "hud/box_bullet_ui.h"
#include "hud/kill_streak_text.h"
#include "hud/skill_button_ui.h"
#include "match/ui_joystick.h"
#include "persistence/game_data.h"
#include "services/tracking_manager.h"
#include "session/matchmaking_state.h"
#include "session/net_access.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

// A short pulse of the label's scale, played when its number changes.
void AddPulse(GameObject& go) {
    auto* anim = go.AddComponent<Animator>();
    AnimatorState idle;
    anim->AddState("Idle", idle);
    AnimatorState pulse;
    pulse.length = 0.35f;
    pulse.next = "Idle";
    pulse.tracks.push_back(
        {AnimatorTrack::Property::Scale, Curve::Smooth({{0, 1}, {0.15f, 1.4f}, {0.35f, 1}})});
    anim->AddState("Animation", pulse);
    anim->defaultState = "Idle";
}

Label* Counter(Transform& parent, const std::string& name, const std::string& sprite, glm::vec2 at) {
    GameObject* row = CreateUiObject(parent, name + "Row", {220, 70});
    RectOf(*row).Place({0, 1}, {220, 70}, at);
    Image* icon = CreateImage(row->transform(), "Icon", sprite, {56, 56});
    RectOf(icon->gameObject()).Place({0, 0.5f}, {56, 56}, {34, 0});
    Label* l = CreateLabel(row->transform(), name, "0", 48, {140, 70}, {1, 1, 1, 1});
    RectOf(l->gameObject()).Place({0, 0.5f}, {120, 70}, {120, 0});
    AddPulse(l->gameObject());
    return l;
}

GameObject* Panel(Transform& parent, const std::string& name, const std::string& title) {
    Image* p = CreatePanel(parent, name, {900, 600}, {0.1f, 0.12f, 0.18f, 0.92f});
    Label* t = CreateLabel(p->transform(), "Title", title, 72, {800, 120}, {1, 1, 1, 1});
    RectOf(t->gameObject()).Place({0.5f, 1}, {800, 120}, {0, -90});
    Label* k = CreateLabel(p->transform(), "Kills", "0", 56, {300, 80}, {1, 1, 1, 1});
    RectOf(k->gameObject()).Place({0.5f, 0.5f}, {300, 80}, {-180, 0});
    Label* d = CreateLabel(p->transform(), "Deaths", "0", 56, {300, 80}, {1, 1, 1, 1});
    RectOf(d->gameObject()).Place({0.5f, 0.5f}, {300, 80}, {180, 0});
    p->gameObject().SetActive(false);
    return &p->gameObject();
}

// Fills a panel's kill and death labels and opens it.
void OpenWithCounters(GameObject* panel, const std::vector<Label*>& counters) {
    if (!panel) return;
    if (counters.size() == 2) {
        if (Transform* k = panel->transform().Find("Kills"))
            if (auto* l = k->gameObject().GetComponent<Label>()) l->SetText(counters[0]->text());
        if (Transform* d = panel->transform().Find("Deaths"))
            if (auto* l = d->gameObject().GetComponent<Label>()) l->SetText(counters[1]->text());
    }
    panel->SetActive(true);
}

std::string Hex6(Color c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return fmt::format("{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

}  // namespace

std::vector<int> SortTeamsByScore(const std::vector<int32_t>& scores) {
    std::vector<int> remaining, order;
    for (int i = 0; i < static_cast<int>(scores.size()); ++i) remaining.push_back(i);
    while (!remaining.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < remaining.size(); ++i)
            if (scores[static_cast<std::size_t>(remaining[i])] >=
                scores[static_cast<std::size_t>(remaining[best])])
                best = i;
        order.push_back(remaining[best]);
        remaining.erase(remaining.begin() + static_cast<long>(best));
    }
    return order;
}

void UIGame::Build() {
    if (built_) return;
    built_ = true;
    GameObject* canvas = CreateCanvas(app(), "HUD Canvas");
    canvas->transform().SetParent(&transform(), false);
    Transform& root = canvas->transform();

    UIJoystick* move = UIJoystick::Create(root, "MoveStick", {960, 1080}, 260, 110);
    RectOf(move->gameObject()).anchorMin = {0, 0};
    RectOf(move->gameObject()).anchorMax = {0.5f, 1};
    RectOf(move->gameObject()).sizeDelta = {0, 0};
    UIJoystick* aim = UIJoystick::Create(root, "AimStick", {960, 1080}, 260, 110);
    RectOf(aim->gameObject()).anchorMin = {0.5f, 0};
    RectOf(aim->gameObject()).anchorMax = {1, 1};
    RectOf(aim->gameObject()).sizeDelta = {0, 0};
    // The bases rest low in each half of the screen, under the thumbs.
    for (auto [stick, x] : {std::pair{move, -180.f}, std::pair{aim, 180.f}}) {
        stick->joystickUI->anchoredPosition = {x, -250};
        stick->Awake();
        stick->Reset();
    }
    controls = {move, aim};

    killCounter = {Counter(root, "KillCount", "icon_star", {140, -60}),
                   Counter(root, "DeathCount", "icon_tank", {380, -60})};

    targetTxt = CreateLabel(root, "Target", "", 44, {400, 70}, {1, 1, 1, 1});
    RectOf(targetTxt->gameObject()).Place({0.5f, 1}, {400, 70}, {0, -50});

    deathText = CreateLabel(root, "DeathText", "", 64, {1000, 200}, {1, 1, 1, 1});
    RectOf(deathText->gameObject()).Place({0.5f, 0.5f}, {1000, 200}, {0, 160});
    spawnDelaySlider = CreateSlider(root, "SpawnDelay", {700, 28}, {0.95f, 0.75f, 0.2f, 1}, false);
    spawnDelaySlider->interactable = false;
    RectOf(spawnDelaySlider->gameObject()).Place({0.5f, 0.5f}, {700, 28}, {0, 30});

    GameObject* skills = CreateUiObject(root, "PowerUps", {520, 170});
    RectOf(*skills).Place({1, 1}, {520, 170}, {-290, -110});
    shieldButtonUI = SkillButtonUI::Create(skills->transform(), "Shield", PowerUpType::SHIELD, "shield");
    bounceBulletButtonUI =
        SkillButtonUI::Create(skills->transform(), "BounceBullet", PowerUpType::BOUNCE_BULLET, "ammo_green");
    powerBulletdButtonUI =
        SkillButtonUI::Create(skills->transform(), "PowerBullet", PowerUpType::POWER_BULLET, "ammo_red");
    RectOf(shieldButtonUI->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {-175, 0});
    RectOf(bounceBulletButtonUI->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {0, 0});
    RectOf(powerBulletdButtonUI->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {175, 0});

    Image* box = CreatePanel(root, "BulletBox", {200, 80}, {0.1f, 0.12f, 0.18f, 0.8f});
    RectOf(box->gameObject()).Place({1, 1}, {200, 80}, {-290, -240});
    bulletBoxUI = &box->gameObject();
    auto* boxUi = bulletBoxUI->AddComponent<BoxBulletUI>();
    Label* amount = CreateLabel(box->transform(), "Amount", "", 40, {200, 80}, {1, 1, 1, 1});
    RectOf(amount->gameObject()).Stretch();
    boxUi->amountTxt = &amount->gameObject();

    GameObject* streak = CreateUiObject(root, "KillStreak", {700, 120});
    RectOf(*streak).Place({0.5f, 1}, {700, 120}, {0, -200});
    auto* streakText = streak->AddComponent<KillStreakText>();
    Label* streakLabel = CreateLabel(streak->transform(), "Text", "", 64, {700, 120}, {1, 0.85f, 0.2f, 1});
    RectOf(streakLabel->gameObject()).Stretch();
    streakText->text = &streakLabel->gameObject();
    streakLabel->gameObject().SetActive(false);

    gameWinPanel = Panel(root, "GameWinPanel", "VICTORY");
    gameLosePanel = Panel(root, "GameLosePanel", "DEFEAT");
    deathPanel = Panel(root, "DeathPanel", "You Died!");
    dontHaveEnoughTokenPanel = Panel(root, "DontHaveEnoughTokenPanel", "You Died!");
}

void UIGame::Awake() {
    Build();
    HideJoysticks();
    if (auto* audio = AudioManager::GetInstance()) audio->PlayMusic(1);
    if (debugUI) debugUI->SetActive(GameData::Of(app()).DisplayNetworkInformation() == 1);
    ResetUI();
}

void UIGame::ResetUI() {
    for (Label* l : killCounter) l->SetText("0");
    if (spawnDelaySlider) spawnDelaySlider->gameObject().SetActive(false);
    if (deathText) deathText->SetText("");
    InitSkillButtons();
    if (bulletBoxUI) bulletBoxUI->SetActive(false);
}

void UIGame::InitSkillButtons() {
    GameData& data = GameData::Of(app());
    // The click reaches whatever use handler the match manager has set by then.
    auto use = [this](PowerUpType t) {
        if (onUsePowerup) onUsePowerup(t);
    };
    auto init = [&use](SkillButtonUI* b, const char* key, int amount) {
        if (b) b->InitData(key, amount, amount > 0, use);
    };
    init(shieldButtonUI, "1", data.AmountPowerUpShield());
    init(powerBulletdButtonUI, "3", data.AmountPowerUpPowerBullet());
    init(bounceBulletButtonUI, "2", data.AmountPowerUpBounceBullet());
}

void UIGame::UpdateTargetText(int target) {
    if (targetTxt) targetTxt->SetText(std::to_string(target));
}

void UIGame::SetAim(Transform* shotTransform) {
    if (!aimIndicator || !shotTransform) return;
    GameObject* aim = app().Instantiate(*aimIndicator.get(), shotTransform);
    aim->transform().localPosition = {0, 0, 3};
}

void UIGame::SetDeathText(const std::string& playerName, Color teamColor) {
    HideJoysticks();
    if (deathText)
        deathText->SetText("KILLED BY\n<color=#" + Hex6(teamColor) + ">" + playerName + "</color>");
}

void UIGame::SetSpawnDelay(float time) {
    if (!spawnDelaySlider) return;
    if (time > 0 && !spawnDelaySlider->gameObject().activeSelf())
        spawnDelaySlider->gameObject().SetActive(true);
    spawnDelaySlider->SetValue(respawnTime > 0 ? time / static_cast<float>(respawnTime) : 0.f);
}

void UIGame::DisableDeath() {
    if (deathText) deathText->SetText("");
    if (spawnDelaySlider) spawnDelaySlider->gameObject().SetActive(false);
    InitSkillButtons();
}

void UIGame::ShowGameOver(const Team&, const std::vector<int32_t>& scores, bool isLocalPlayerWin) {
    HideJoysticks();
    GameObject* panel = isLocalPlayerWin ? gameWinPanel : gameLosePanel;
    lastGameOver.shown = true;
    lastGameOver.isLocalPlayerWin = isLocalPlayerWin;
    lastGameOver.scores = scores;
    lastGameOver.order = SortTeamsByScore(scores);
    lastGameOver.kill = killCounter.size() == 2 ? killCounter[0]->text() : "0";
    lastGameOver.death = killCounter.size() == 2 ? killCounter[1]->text() : "0";
    OpenWithCounters(panel, killCounter);
}

void UIGame::ShowPopupDontEnoughToken() {
    OpenWithCounters(dontHaveEnoughTokenPanel, killCounter);
}
void UIGame::ShowDeathPanel() {
    OpenWithCounters(deathPanel, killCounter);
}

void UIGame::Disconnect(bool showInformationPanel) {
    MatchmakingState::Current().IsKickFromRoom = showInformationPanel;
    net::Client* c = CurrentClient();
    if (!c || !c->IsConnected()) return;
    c->LeaveRoom(true);
    GameData& data = GameData::Instance();
    TrackingManager::Instance().TrackEvent(TrackingEventID::END_ROUND, {data.DeathInGame, data.TokenInGame});
}

bool UIGame::IsGameEndPanelOpen() const {
    return (gameWinPanel && gameWinPanel->activeSelf()) || (gameLosePanel && gameLosePanel->activeSelf());
}

void UIGame::ShowJoystick() {
    for (UIJoystick* j : controls)
        if (j) j->Show();
}

void UIGame::HideJoysticks() {
    for (UIJoystick* j : controls)
        if (j) j->Hide();
}

void UIGame::ResetJoysticks() {
    for (UIJoystick* j : controls)
        if (j) j->OnEndDrag({});
}

void UIGame::BumpCounter(Label* counter) {
    if (!counter) return;
    int n = 0;
    try {
        n = std::stoi(counter->text());
    } catch (const std::exception&) {
        n = 0;
    }
    counter->SetText(std::to_string(n + 1));
    if (auto* anim = counter->gameObject().GetComponent<Animator>()) anim->Play("Animation");
}

}  // namespace game
