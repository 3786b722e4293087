/*
 * Builds the whole in-match HUD in code under one canvas and keeps it in step with the room. Awake
 * builds and resets the widgets and registers for network callbacks; Start then draws the room
 * tables that already exist. Later changes arrive through the property callbacks, which reread the
 * tables and pass them to OnTeamSizeChanged and OnTeamScoreChanged, while Update polls the keys,
 * the ping and late names. Kill and death counts live in the text of the two counter labels, and
 * the death and end panels read them from there. Leaving goes through Disconnect, then OnLeftRoom,
 * which closes the connection.
 */
#include "hud/ui_game.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/input/input_system.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_factory.h"
#include "hud/box_bullet_ui.h"
#include "hud/desktop_controls.h"
#include "hud/dev_cheat_panel.h"
#include "hud/full_scoreboard.h"
#include "hud/game_end_panel.h"
#include "hud/game_over_panel.h"
#include "hud/kill_feed.h"
#include "hud/kill_streak_text.h"
#include "hud/leaderboard_ui.h"
#include "hud/pause_panel.h"
#include "hud/ranking_tab.h"
#include "hud/skill_button_ui.h"
#include "hud/stats_ui.h"
#include "hud/ui_restart_button.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "match/ui_joystick.h"
#include "menus/information_panel.h"
#include "menus/item_panel.h"
#include "menus/share_ui_manager.h"
#include "menus/system_message_controller.h"
#include "menus/yes_no_panel.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "services/tracking_manager.h"
#include "session/bot_values.h"
#include "session/matchmaking_state.h"
#include "session/net_access.h"
#include "session/player_extensions.h"
#include "session/room_extensions.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

constexpr int kTeams = 6;  // a room holds six players, one team each in the free-for-all

// A short pulse of the label's scale, played when its number changes.
void AddPulse(GameObject& go) {
    // Callers start the pulse by the state name "Animation", so that name has to match in
    // BumpCounter and OnTeamScoreChanged.
    auto* anim = go.AddComponent<Animator>();
    AnimatorState idle;
    anim->AddState("Idle", idle);
    AnimatorState pulse;
    pulse.length = 0.35f;
    pulse.next = "Idle";
    // Grows to 1.4 times the size at 0.15 s and is back at 1 by 0.35 s. The curve has to end at 1
    // itself, because the Idle state that follows has no tracks to restore the scale.
    pulse.tracks.push_back(
        {AnimatorTrack::Property::Scale, Curve::Smooth({{0, 1}, {0.15f, 1.4f}, {0.35f, 1}})});
    anim->AddState("Animation", pulse);
    anim->defaultState = "Idle";
}

// Makes a rounded row with an icon and a number, and returns only the number's label. That label
// carries the pulse and the element name, and its text is the stored count, so it starts as "0" to
// be parsed later.
Label* Counter(Transform& parent, const std::string& name, const std::string& element,
               const std::string& sprite, glm::vec2 at) {
    Image* row = CreatePanel(parent, name + "Row", {190, 76}, {0.08f, 0.1f, 0.15f, 0.6f}, 38);
    // The row only displays, so it must not catch touches meant for the stick areas, which fill
    // both halves of the screen.
    row->raycastTarget = false;
    RectOf(row->gameObject()).Place({0, 1}, {190, 76}, at);
    Image* icon = CreateImage(row->transform(), "Icon", sprite, {50, 50});
    RectOf(icon->gameObject()).Place({0, 0.5f}, {50, 50}, {44, 0});
    Label* l = CreateLabel(row->transform(), name, "0", 46, {100, 70}, {1, 1, 1, 1});
    RectOf(l->gameObject()).Place({0, 0.5f}, {90, 70}, {96, 0});
    AddPulse(l->gameObject());
    NameElement(l->gameObject(), element);
    return l;
}

Button* IconButton(Transform& parent, const std::string& element, const std::string& icon, glm::vec2 at) {
    Button* b = CreateButton(parent, element, "", {96, 96}, {0.08f, 0.1f, 0.15f, 0.75f});
    RectOf(b->gameObject()).Place({0, 1}, {96, 96}, at);
    Image* i = CreateImage(b->transform(), "Icon", icon, {56, 56});
    // The icon covers the middle of the button; with raycasts off, a tap there lands on the button
    // itself.
    i->raycastTarget = false;
    NameElement(b->gameObject(), element);
    return b;
}

// Formats a colour as six hex digits for a rich-text colour tag, dropping alpha. Channels are
// clamped to 0..1 first, so each gives exactly two digits: {1, 0.5, 0} becomes 255, 128, 0 and
// then "FF8000".
std::string Hex6(Color c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return fmt::format("{:02X}{:02X}{:02X}", byte(c.r), byte(c.g), byte(c.b));
}

// Reads a count back out of a label. Empty or non-numeric text and numbers too large for an int
// make stoi throw, and all of these count as 0.
int ParseCount(const std::string& text) {
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

// Returns team indices from the highest score to the lowest, by repeatedly taking the best of
// those left. The >= lets a later index win a tie: scores {3, 5, 5} give {2, 1, 0}. An empty list
// gives an empty order.
std::vector<int> SortTeamsByScore(const std::vector<int32_t>& scores) {
    std::vector<int> remaining, order;
    for (int i = 0; i < static_cast<int>(scores.size()); ++i) remaining.push_back(i);
    while (!remaining.empty()) {
        std::size_t best = 0;
        for (std::size_t i = 1; i < remaining.size(); ++i)
            if (scores[static_cast<std::size_t>(remaining[i])] >=
                scores[static_cast<std::size_t>(remaining[best])])
                best = i;
        // The value stored is the team index, not the position in the shrinking list; scores is
        // indexed by it on every pass.
        order.push_back(remaining[best]);
        remaining.erase(remaining.begin() + static_cast<long>(best));
    }
    return order;
}

// Creates every widget once; a second call returns at the guard, so the lists filled with
// push_back never get double entries. Creation order matters as well, since later children of the
// canvas lie above earlier ones.
void UIGame::Build() {
    if (built_) return;
    built_ = true;
    GameObject* canvas = CreateCanvas(app(), "HUD Canvas");
    canvas->transform().SetParent(&transform(), false);
    Transform& root = canvas->transform();

    // The sticks come first so that the buttons and panels made after them lie above their touch
    // areas. Anchors at 0..0.5 and 0.5..1 with a zero sizeDelta make each area exactly half the
    // canvas, whatever its size.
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
    NameElement(move->gameObject(), "hud.move_stick");
    NameElement(aim->gameObject(), "hud.aim_stick");
    controls = {move, aim};

    Button* home = IconButton(root, "hud.home", "icon_home", {28, -24});
    home->onClick.Add([this] { OnHomeButtonTap(); });
    Button* pause = IconButton(root, "hud.pause", "icon_pause", {138, -24});
    pause->onClick.Add([this] { OnPauseGameTap(); });
    // The order is fixed: index 0 is kills and index 1 is deaths. The panels and lastGameOver read
    // the counters by these indices, after checking that there are two.
    killCounter = {Counter(root, "KillCount", "hud.kills", "icon_star", {260, -34}),
                   Counter(root, "DeathCount", "hud.deaths", "icon_tank", {464, -34})};

    // Each possible team gets 60 units of height, so six rows make the board 360 tall.
    leaderboardUI = LeaderboardUI::Create(root, kTeams);
    RectOf(leaderboardUI->gameObject()).Place({0, 1}, {400, 60.f * kTeams}, {28, -140});
    NameElement(leaderboardUI->gameObject(), "hud.leaderboard");

    systemMessages = SystemMessageController::Create(root, 4);
    // Low in the middle, between the two sticks, where a full scoreboard never reaches.
    RectOf(systemMessages->gameObject()).Place({0.5f, 0}, {900, 240}, {0, 170});
    NameElement(systemMessages->gameObject(), "hud.system_messages");

    statsUI = StatsUI::Create(root);
    RectOf(statsUI->gameObject()).Place({0.5f, 1}, {560, 80}, {0, -24});
    statsUI->openHeartShop = [this] { OpenHeartMinishop(); };

    targetTxt = CreateLabel(root, "Target", "", 40, {400, 60}, {1, 1, 1, 1});
    RectOf(targetTxt->gameObject()).Place({0.5f, 1}, {400, 60}, {0, -112});
    NameElement(targetTxt->gameObject(), "hud.target");
    GameObject* teams = CreateUiObject(root, "TeamBars", {1200, 60});
    RectOf(*teams).Place({0.5f, 1}, {1200, 60}, {0, -170});
    // Bar i and score i belong to team i, and both lists are indexed by team later. Offsets step
    // by 200, from 0 to 1000 for the sixth team, inside the 1200-wide container. A bar is full
    // when one team holds all six players.
    for (int i = 0; i < kTeams; ++i) {
        Slider* bar =
            CreateSlider(teams->transform(), "Size" + std::to_string(i), {150, 18}, {1, 1, 1, 1}, false);
        bar->minValue = 0;
        bar->maxValue = kTeams;
        RectOf(bar->gameObject()).Place({0, 0.5f}, {150, 18}, {200.f * i, -14});
        Label* score =
            CreateLabel(teams->transform(), "Score" + std::to_string(i), "0", 34, {150, 40}, {1, 1, 1, 1});
        RectOf(score->gameObject()).Place({0, 0.5f}, {150, 40}, {200.f * i, 14});
        AddPulse(score->gameObject());
        teamSize.push_back(bar);
        teamScore.push_back(score);
    }
    // Start finds this container as the parent of the first bar and switches it by game mode, so
    // the bars must stay its direct children.
    teams->SetActive(false);  // shown by the team modes

    Image* debug = CreatePanel(root, "NetworkInfo", {220, 44}, {0, 0, 0, 0.45f}, 12);
    debug->raycastTarget = false;
    RectOf(debug->gameObject()).Place({1, 0}, {220, 44}, {-20, 20});
    pingTxt = CreateLabel(debug->transform(), "Ping", "", 28, {220, 44}, {0.7f, 1, 0.7f, 1});
    RectOf(pingTxt->gameObject()).Stretch();
    NameElement(debug->gameObject(), "hud.network_info");
    debugUI = &debug->gameObject();

    GameObject* skills = CreateUiObject(root, "PowerUps", {520, 170});
    RectOf(*skills).Place({1, 1}, {520, 170}, {-28, -24});
    // The buttons sit from left to right as shield, bounce and power, matching the keys "1", "2"
    // and "3" given in InitSkillButtons.
    shieldButtonUI = SkillButtonUI::Create(skills->transform(), "Shield", PowerUpType::SHIELD, "shield");
    bounceBulletButtonUI =
        SkillButtonUI::Create(skills->transform(), "BounceBullet", PowerUpType::BOUNCE_BULLET, "ammo_green");
    powerBulletdButtonUI =
        SkillButtonUI::Create(skills->transform(), "PowerBullet", PowerUpType::POWER_BULLET, "ammo_red");
    RectOf(shieldButtonUI->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {-175, 0});
    RectOf(bounceBulletButtonUI->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {0, 0});
    RectOf(powerBulletdButtonUI->gameObject()).Place({0.5f, 0.5f}, {150, 150}, {175, 0});
    NameElement(shieldButtonUI->gameObject(), "hud.shield");
    NameElement(bounceBulletButtonUI->gameObject(), "hud.bounce_bullet");
    NameElement(powerBulletdButtonUI->gameObject(), "hud.power_bullet");

    Image* box = CreatePanel(root, "BulletBox", {200, 80}, {0.1f, 0.12f, 0.18f, 0.8f});
    RectOf(box->gameObject()).Place({1, 1}, {200, 80}, {-188, -206});
    bulletBoxUI = &box->gameObject();
    auto* boxUi = bulletBoxUI->AddComponent<BoxBulletUI>();
    Label* amount = CreateLabel(box->transform(), "Amount", "", 40, {200, 80}, {1, 1, 1, 1});
    RectOf(amount->gameObject()).Stretch();
    boxUi->amountTxt = &amount->gameObject();
    NameElement(*bulletBoxUI, "hud.ammo");

    killFeed = KillFeed::Create(root);
    RectOf(killFeed->gameObject()).Place({1, 1}, {560, 4 * 52.f}, {-28, -310});
    NameElement(killFeed->gameObject(), "hud.kill_feed");

    GameObject* streak = CreateUiObject(root, "KillStreak", {700, 120});
    RectOf(*streak).Place({0.5f, 1}, {700, 120}, {0, -230});
    killStreakText = streak->AddComponent<KillStreakText>();
    Image* streakBack = CreatePanel(streak->transform(), "Background", {700, 120}, {1, 1, 1, 1}, 0);
    streakBack->raycastTarget = false;
    RectOf(streakBack->gameObject()).Stretch();
    killStreakText->background = streakBack;
    auto atlas = SpriteAtlas::Default();
    // All four background slots hold the same sprite, so the look comes from the tint set on the
    // image just below.
    for (int i = 0; i < 4; ++i) killStreakText->backgroundSprites[i] = atlas->Find("glow");
    streakBack->color = {1, 0.45f, 0.1f, 0.55f};
    Label* streakLabel = CreateLabel(streak->transform(), "Text", "", 64, {700, 120}, {1, 0.85f, 0.2f, 1});
    RectOf(streakLabel->gameObject()).Stretch();
    killStreakText->text = &streakLabel->gameObject();
    // Only the two children are hidden. The parent object with the KillStreakText component stays
    // active, so SetKillStreak can still reach a live component.
    streakBack->gameObject().SetActive(false);
    streakLabel->gameObject().SetActive(false);
    NameElement(*streak, "hud.kill_streak");

    deathText = CreateLabel(root, "DeathText", "", 64, {1000, 200}, {1, 1, 1, 1});
    RectOf(deathText->gameObject()).Place({0.5f, 0.5f}, {1000, 200}, {0, 160});
    NameElement(deathText->gameObject(), "hud.death_text");
    spawnDelaySlider = CreateSlider(root, "SpawnDelay", {700, 28}, {0.95f, 0.75f, 0.2f, 1}, false);
    spawnDelaySlider->interactable = false;
    RectOf(spawnDelaySlider->gameObject()).Place({0.5f, 0.5f}, {700, 28}, {0, 30});
    NameElement(spawnDelaySlider->gameObject(), "hud.respawn_bar");

    // The order is a contract with ShowItemPanel, which picks an icon by item type minus one: 1
    // heart, 2 green ammo, 3 red ammo, 4 shield.
    for (const char* icon : {"heart", "ammo_green", "ammo_red", "shield"})
        itemIcons.push_back(atlas->Find(icon));

    DevCheatPanel::Create(root, this);

    gameWinPanel = GameEndPanel::Create(root, "end_win", "VICTORY", kTeams, this);
    gameLosePanel = GameEndPanel::Create(root, "end_lose", "DEFEAT", kTeams, this);
    deathPanel = GameOverPanel::Create(root, "death", this);
    dontHaveEnoughTokenPanel = GameOverPanel::Create(root, "death_no_heart", this);
    // Held up with Tab over the death and end panels; the dialogs stay above it.
    fullScoreboard = FullScoreboard::Create(root);
    pausePanel = PausePanel::Create(root, this);
    yesNoPanel = YesNoPanel::Create(root);
    informationPanel = InformationPanel::Create(root);
    itemPanel = ItemPanel::Create(root);

    // Added last, when the sticks, buttons and panels it may reach through ui already exist.
    canvas->AddComponent<DesktopControls>()->ui = this;
}

// Build has to run first, because hiding the sticks and resetting the texts work on the widgets it
// makes. Callbacks are registered last, so no room update can reach a half-built HUD.
void UIGame::Awake() {
    Build();
    HideJoysticks();
    if (auto* audio = AudioManager::GetInstance()) audio->PlayMusic(1);
    if (debugUI) debugUI->SetActive(GameData::Of(app()).DisplayNetworkInformation() == 1);
    ResetUI();
    if (net::Client* c = CurrentClient()) {
        c->AddCallbacks(this);
        // Remembers the client that was registered with, so removal goes to that same object even
        // if CurrentClient returns another one, or none, by then.
        callbacksOn_ = c;
    }
}

void UIGame::Start() {
    // The room's tables were set before the arena loaded: show them as they are.
    RefreshRoom();
    // The team bars show in every mode but INFINITY_WAR, where the leaderboard rows stand for the
    // players instead. Without a game manager the container stays hidden, as Build left it.
    if (GameManager* gm = GameManager::GetInstance())
        if (teamSize.front()->transform().parent())
            teamSize.front()->transform().parent()->gameObject().SetActive(gm->gameMode !=
                                                                           GameMode::INFINITY_WAR);
}

void UIGame::OnDestroy() {
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
    // Cleared so that the destructor, which also unregisters, does not remove the callbacks a
    // second time.
    callbacksOn_ = nullptr;
}

// Covers an object destroyed without OnDestroy having run; the client would otherwise keep a
// pointer to a dead HUD.
UIGame::~UIGame() {
    if (callbacksOn_) callbacksOn_->RemoveCallbacks(this);
}

void UIGame::Update() {
    // The ping text is rebuilt only while its panel is shown. Offline mode reads "Offline" even if
    // the client reports a connection.
    if (pingTxt && debugUI && debugUI->activeSelf()) {
        net::Client* c = CurrentClient();
        bool online = c && c->IsConnected() && !c->OfflineMode();
        pingTxt->SetText(online ? "Ping: " + std::to_string(c->Ping()) + " ms" : "Offline");
    }
    // Offline, a bot names itself a frame after its row appears.
    if (net::Client* c = CurrentClient(); c && c->OfflineMode()) NameUnknownRows();
    auto* inputs = app().GetSystem<InputSystem>();
    // Everything below, including the refresh of the open death panels, is skipped when there is
    // no input system.
    if (!inputs) return;
    const Input& input = inputs->input();
    // Escape toggles the pause panel. Opening goes through OnPauseGameTap and so plays the click
    // sound; closing calls the panel directly and is silent.
    if (input.GetKeyDown(Key::Escape)) {
        if (pausePanel && pausePanel->IsOpen())
            pausePanel->Close();
        else
            OnPauseGameTap();
    }
    // A death counted after the panel opened reaches the panel too.
    if (killCounter.size() == 2)
        for (GameOverPanel* panel : {deathPanel, dontHaveEnoughTokenPanel})
            if (panel && panel->IsOpen()) panel->ShowCounts(killCounter[0]->text(), killCounter[1]->text());
    // The scoreboard follows the key's held state, so Show or Hide is called on every frame, not
    // just when Tab changes.
    if (fullScoreboard) {
        if (input.GetKey(Key::Tab))
            fullScoreboard->Show();
        else
            fullScoreboard->Hide();
    }
}

// Puts the match widgets back to their starting state without creating anything. The texts must
// become "0" and not empty, since the death and end panels show the counter texts as they are. The
// ammo box stays hidden until something else activates it.
void UIGame::ResetUI() {
    for (Slider* s : teamSize) s->SetValue(0);
    for (Label* l : teamScore) l->SetText("0");
    for (Label* l : killCounter) l->SetText("0");
    if (spawnDelaySlider) spawnDelaySlider->gameObject().SetActive(false);
    if (deathText) deathText->SetText("");
    InitSkillButtons();
    if (bulletBoxUI) bulletBoxUI->SetActive(false);
}

// Rereads the owned amounts from GameData and hands them to the buttons. It runs on every reset
// and again in DisableDeath, so the amounts are brought up to date after each death.
void UIGame::InitSkillButtons() {
    GameData& data = GameData::Of(app());
    // The click reaches whatever use handler the match manager has set by then.
    auto use = [this](PowerUpType t) {
        if (onUsePowerup) onUsePowerup(t);
    };
    // An amount of 0 passes false as the enabling flag, and a button that was not built is
    // skipped.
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

// Puts a copy of the indicator under the shot transform, so it moves and turns with it, 3 units
// along its local z axis. Does nothing if either the prefab or the transform is missing.
void UIGame::SetAim(Transform* shotTransform) {
    if (!aimIndicator || !shotTransform) return;
    GameObject* aim = app().Instantiate(*aimIndicator.get(), shotTransform);
    aim->transform().localPosition = {0, 0, 3};
}

// Hides the sticks and names the killer in the team's colour. DisableDeath clears the text but
// does not bring the sticks back; that takes a separate call to ShowJoystick.
void UIGame::SetDeathText(const std::string& playerName, Color teamColor) {
    HideJoysticks();
    if (deathText)
        deathText->SetText("KILLED BY\n<color=#" + Hex6(teamColor) + ">" + playerName + "</color>");
    app().events().Emit("killed_by", {{"name", playerName}});
}

// Fills the bar with time as a share of respawnTime: 2 out of 5 gives 0.4. A respawnTime of 0
// gives 0 instead of a division by zero. Reaching time 0 empties the bar but leaves it visible;
// DisableDeath hides it.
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

// Stores the result in lastGameOver before looking at the panel, so the outcome is kept even if no
// panel can be opened. Scores stay indexed by team, while order lists the team indices from best
// to worst.
void UIGame::ShowGameOver(const Team&, const std::vector<int32_t>& scores, bool isLocalPlayerWin) {
    HideJoysticks();
    GameEndPanel* panel = isLocalPlayerWin ? gameWinPanel : gameLosePanel;
    lastGameOver.shown = true;
    lastGameOver.isLocalPlayerWin = isLocalPlayerWin;
    lastGameOver.scores = scores;
    lastGameOver.order = SortTeamsByScore(scores);
    lastGameOver.kill = killCounter.size() == 2 ? killCounter[0]->text() : "0";
    lastGameOver.death = killCounter.size() == 2 ? killCounter[1]->text() : "0";
    if (!panel) return;
    panel->SetData(lastGameOver.kill, lastGameOver.death, scores, lastGameOver.order);
    panel->Open();
}

// Like ShowDeathPanel, this copies the counter texts into the panel before opening it; Update then
// keeps them current while the panel is open.
void UIGame::ShowPopupDontEnoughToken() {
    if (!dontHaveEnoughTokenPanel || killCounter.size() != 2) return;
    dontHaveEnoughTokenPanel->SetData(killCounter[0]->text(), killCounter[1]->text());
    dontHaveEnoughTokenPanel->Open();
}

void UIGame::ShowDeathPanel() {
    if (!deathPanel || killCounter.size() != 2) return;
    deathPanel->SetData(killCounter[0]->text(), killCounter[1]->text());
    deathPanel->Open();
}

bool UIGame::IsGameEndPanelOpen() const {
    return (gameWinPanel && gameWinPanel->IsOpen()) || (gameLosePanel && gameLosePanel->IsOpen());
}

void UIGame::ShowJoystick() {
    for (UIJoystick* j : controls)
        if (j) j->Show();
}

void UIGame::HideJoysticks() {
    for (UIJoystick* j : controls)
        if (j) j->Hide();
}

// Ends any drag with an empty event, as if the finger had been lifted, so a stick does not stay
// deflected.
void UIGame::ResetJoysticks() {
    for (UIJoystick* j : controls)
        if (j) j->OnEndDrag({});
}

// Adds one line to the kill feed. A victim without a network view gets an empty name and, through
// team -1, the white fallback of TeamColor.
void UIGame::ReportKill(Player* killer, Player& victim) {
    if (!killFeed) return;
    net::NetworkView* victimView = victim.GetView();
    const std::string victimName = victimView ? PlayerExtensions::GetName(*victimView) : "";
    const Color victimColor = TeamColor(victimView ? PlayerExtensions::GetTeam(*victimView) : -1);
    net::NetworkView* killerView = killer ? killer->GetView() : nullptr;
    // With no killer, or a killer without a view, the line has an empty killer name and the flame
    // icon.
    if (!killerView) {
        killFeed->Add("", {1, 1, 1, 1}, "icon_flame", victimName, victimColor);
        return;
    }
    // The icon comes from the bullet type that the killer's view holds when the kill is reported;
    // any type other than red or green shows the plain bullet.
    const int32_t bullet = PlayerExtensions::GetBullet(*killerView);
    const char* icon = bullet == static_cast<int32_t>(BulletType::RED_POWER)      ? "ammo_red"
                       : bullet == static_cast<int32_t>(BulletType::GREEN_BOUNCE) ? "ammo_green"
                                                                                  : "icon_bullet";
    killFeed->Add(PlayerExtensions::GetName(*killerView), TeamColor(PlayerExtensions::GetTeam(*killerView)),
                  icon, victimName, victimColor);
}

// Starts leaving the room; OnLeftRoom then drops the connection. The kick flag is written before
// the connection check, so it is up to date even when there is nothing to leave. The tracking
// event and "match_left" are sent only if the client was connected.
void UIGame::Disconnect(bool showInformationPanel) {
    MatchmakingState::Current().IsKickFromRoom = showInformationPanel;
    net::Client* c = CurrentClient();
    if (!c || !c->IsConnected()) return;
    c->LeaveRoom(true);
    GameData& data = GameData::Of(app());
    TrackingManager::Instance().TrackEvent(TrackingEventID::END_ROUND, {data.DeathInGame, data.TokenInGame});
    app().events().Emit("match_left", {{"kicked", showInformationPanel}});
}

void UIGame::OnLeftRoom() {
    if (net::Client* c = CurrentClient()) c->Disconnect();
}

// Asks before leaving. The message about losing a heart appears only for a signed-in player with
// at least one death this match and two or more players in the room.
void UIGame::OnHomeButtonTap() {
    AudioManager::PlayClick();
    net::Client* c = CurrentClient();
    const int players = c && c->InRoom() ? static_cast<int>(c->PlayerList().size()) : 0;
    GameData& data = GameData::Of(app());
    const bool signedIn = !LoginService::IsGuestUser();
    const std::string message = signedIn && data.DeathInGame > 0 && players >= 2
                                    ? Constants::RETURN_TO_MAIN_MENU_SCREEN_REMOVE_HEART
                                    : Constants::RETURN_TO_MAIN_MENU_SCREEN;
    if (!yesNoPanel) return;
    // The client and the player count are read again on confirmation, since people may have joined
    // or left while the dialog was open. Only signedIn is kept from the moment of the tap.
    yesNoPanel->SetData(message, [this, signedIn] {
        net::Client* client = CurrentClient();
        const int inRoom = client && client->InRoom() ? static_cast<int>(client->PlayerList().size()) : 0;
        // A leaving master with others in the room hands the role over first. This has to come
        // before Disconnect, which leaves the room.
        if (client && client->IsMasterClient() && inRoom > 1) {
            const net::NetPlayer* next = nullptr;
            for (const net::NetPlayer* p : client->PlayerList())
                if (!p->isLocal && !p->inactive && PlayerExtensions::GetPing(*p) < MASTER_HANDOVER_MAX_PING) {
                    // Takes the first active remote player whose ping is under the limit, in list
                    // order, not the one with the lowest ping. If nobody qualifies, the room is
                    // closed to new players instead.
                    next = p;
                    break;
                }
            if (next)
                client->SetMasterClient(next->actor);
            else
                client->SetRoomOpen(false);
            // Sends the queued handover or closing right away, before the leave request made by
            // Disconnect.
            client->SendOutgoingCommands();
        }
        // With others still in the room, the heart is reported as used. A signed-in player who is
        // alone gets one life added, but only if CacheHeart is 1.
        if (signedIn) {
            GameData& d = GameData::Of(app());
            GameManager* gm = GameManager::GetInstance();
            if (inRoom > 1)
                TrackingManager::Instance().TrackEvent(TrackingEventID::USE_HEART, {d.DeathInGame, 1});
            else if (gm && gm->CacheHeart == 1)
                LivesSystem::Instance().AddLife(1);
        }
        Disconnect(false);
    });
    yesNoPanel->SetNames("home", "home.confirm", "home.cancel");
    yesNoPanel->Open();
}

void UIGame::OnPauseGameTap() {
    AudioManager::PlayClick();
    if (pausePanel) pausePanel->Open();
}

void UIGame::OnSettingButtonTap() {
    AudioManager::PlayClick();
    if (settingPanel) settingPanel->Open();
}

// The page is selected before the popup opens, here 1 for hearts and 2 in OpenPowerupMinishop. The
// setter and the popup are checked separately, as either may be unset.
void UIGame::OpenHeartMinishop() {
    AudioManager::PlayClick();
    if (miniShopSetPopup) miniShopSetPopup(1, false);
    if (miniShopPopup) miniShopPopup->Open();
}

void UIGame::OpenPowerupMinishop() {
    AudioManager::PlayClick();
    if (miniShopSetPopup) miniShopSetPopup(2, false);
    if (miniShopPopup) miniShopPopup->Open();
}

// Continues the waiting restart only if the out-of-hearts panel is open; a purchase made at any
// other time changes nothing here.
void UIGame::OnCheckBuyHeartSuccessfull() {
    if (dontHaveEnoughTokenPanel && dontHaveEnoughTokenPanel->IsOpen())
        dontHaveEnoughTokenPanel->OnCheckPlayAgain();
}

void UIGame::ShowInformationPanel(const std::string& tittle, const std::string& message,
                                  std::function<void()> okAction) {
    if (!informationPanel) return;
    informationPanel->SetMessage(tittle, message, std::move(okAction));
    informationPanel->Open();
}

// Types count from 1, so type 3 takes itemIcons[2], the red ammo. Types outside 1 to 4 show the
// panel with a null icon.
void UIGame::ShowItemPanel(const std::string& title, const std::string& message, int amount, int type,
                           std::function<void()> okAction) {
    if (!itemPanel) return;
    const Sprite* icon = type >= 1 && type <= static_cast<int>(itemIcons.size())
                             ? itemIcons[static_cast<std::size_t>(type - 1)]
                             : nullptr;
    constexpr int kHeartReward = 1;
    // Guests have no hearts, so a heart reward shows the coin sprite for them. If there is no
    // ShareUIManager, the heart icon stays.
    if (type == kHeartReward && LoginService::IsGuestUser())
        if (ShareUIManager* share = ShareUIManager::Instance()) icon = share->GetCointSprite(true);
    itemPanel->SetMessage(title, message, amount, icon, std::move(okAction));
    itemPanel->Open();
}

void UIGame::ShowMessage(const std::string& message) {
    if (systemMessages) systemMessages->ShowMessage(message);
}

void UIGame::ActiveDebugUI(bool isActive) {
    if (debugUI) debugUI->SetActive(isActive);
}

void UIGame::SetKillStreak(int streak) {
    if (killStreakText) killStreakText->Active(streak);
}

// The keeper object survives the scene change, so its UIRestartButton is still there after the
// main menu has loaded. The waiting itself runs as a routine on this HUD.
void UIGame::Restart() {
    GameObject* keeper = app().CreateObject("RestartNow");
    app().DontDestroyOnLoad(keeper);
    keeper->AddComponent<UIRestartButton>();
    StartRoutine(RestartWhenDisconnected());
}

// Loads the main menu only once the connection is gone; a missing client counts as disconnected.
// The routine just waits and does not close the connection itself.
Routine UIGame::RestartWhenDisconnected() {
    app().log().Info("Offline Scene: " + std::to_string(kMainMenuScene));
    auto disconnected = [] {
        net::Client* c = CurrentClient();
        return !c || !c->IsConnected();
    };
    co_await WaitUntil(disconnected);
    app().scenes().LoadScene(kMainMenuScene);
}

// The changed entries are ignored and the whole state is reread from the room, which gives the
// same result however the changes were grouped.
void UIGame::OnRoomPropertiesUpdate(const net::Table&) {
    RefreshRoom();
}

void UIGame::OnPlayerPropertiesUpdate(const net::NetPlayer&, const net::Table& changed) {
    // A row shown before its player's team arrived gets its name now.
    if (changed.count(PlayerExtensions::team) == 0) return;
    NameUnknownRows();
}

// Applies the sizes again first, because a row held back for lack of a name can be shown once the
// name is known. Then it renames the visible rows that still read "unknown". Offline, Update calls
// this every frame, so it must stay harmless when repeated.
void UIGame::NameUnknownRows() {
    if (!leaderboardUI) return;
    if (auto size = RoomExtensions::GetSize()) OnTeamSizeChanged(*size);
    for (RankingTab* tab : leaderboardUI->shown())
        if (tab->userNameTxt && tab->userNameTxt->text() == "unknown") {
            std::string name = FirstNicknameOfTeam(tab->PlayerID);
            if (name != "unknown") tab->userNameTxt->SetText(name);
        }
}

// Copies the room's current tables into the HUD. Sizes go before scores, so that the rows are
// shown by the time their scores are written. A table that is not set yet is skipped and its
// widgets keep their values.
void UIGame::RefreshRoom() {
    net::Client* c = CurrentClient();
    if (!c || !c->InRoom()) return;
    if (auto size = RoomExtensions::GetSize()) OnTeamSizeChanged(*size);
    if (auto score = RoomExtensions::GetScore()) OnTeamScoreChanged(*score);
    NameUnknownRows();
}

// Network players are searched first, counting only those whose team property is set, so a player
// not yet assigned is never matched through a default value. Offline, the bots in the scene are
// searched next, passing over prefabs and bots that have no name yet.
std::string UIGame::FirstNicknameOfTeam(int team) const {
    if (net::Client* c = CurrentClient())
        for (const net::NetPlayer* p : c->PlayerList())
            if (p->properties.count(PlayerExtensions::team) && PlayerExtensions::GetTeam(*p) == team)
                return p->nickname;
    // Offline, a team of its own is a bot's: it has no network player, only its tank.
    if (net::Client* c = CurrentClient(); c && c->OfflineMode())
        for (engine::GameObject* g : app().AllObjects())
            if (auto* bot = g->GetComponent<BotValues>();
                bot && !g->isPrefab() && bot->teamIndex == team && !bot->myName.empty())
                return bot->myName;
    // This exact text is the marker for "no name yet" that OnTeamSizeChanged and NameUnknownRows
    // compare against; change it in all three places together.
    return "unknown";
}

// White stands in when there is no game manager or the index is out of range, including the -1
// that ReportKill passes.
Color UIGame::TeamColor(int team) const {
    GameManager* gm = GameManager::GetInstance();
    if (gm && team >= 0 && team < static_cast<int>(gm->teams.size()))
        return gm->teams[static_cast<std::size_t>(team)].teamColor;
    return {1, 1, 1, 1};
}

// In team modes the sizes drive the bars. In the free-for-all, a size of exactly 1 means that the
// team's player is present: {1, 0, 1} shows rows 0 and 2 and removes row 1 if it was up. Rows
// already in the right state are left alone, so repeated calls are fine. A missing game manager is
// treated as free-for-all.
void UIGame::OnTeamSizeChanged(const std::vector<int32_t>& size) {
    GameManager* gm = GameManager::GetInstance();
    const bool teamMode = gm && gm->gameMode != GameMode::INFINITY_WAR;
    if (teamMode) {
        for (std::size_t i = 0; i < size.size() && i < teamSize.size(); ++i)
            teamSize[i]->SetValue(static_cast<float>(size[i]));
        return;
    }
    if (!leaderboardUI) return;
    for (int id = 0; id < static_cast<int>(size.size()); ++id) {
        const bool one = size[static_cast<std::size_t>(id)] == 1;
        if (one && !leaderboardUI->IsUserActived(id)) {
            // A row waits for its player's name (a team property or a bot's own, a frame later).
            const std::string name = FirstNicknameOfTeam(id);
            if (name != "unknown") leaderboardUI->ActiveUser(id, name, TeamColor(id));
        } else if (!one && leaderboardUI->IsUserActived(id))
            leaderboardUI->DeactiveUser(id);
    }
}

// The leaderboard gets the scores in every mode, the team labels only in team modes.
void UIGame::OnTeamScoreChanged(const std::vector<int32_t>& score) {
    if (leaderboardUI)
        for (int i = 0; i < static_cast<int>(score.size()); ++i)
            leaderboardUI->UpdateScore(i, score[static_cast<std::size_t>(i)]);
    GameManager* gm = GameManager::GetInstance();
    if (!gm || gm->gameMode == GameMode::INFINITY_WAR) return;
    for (std::size_t i = 0; i < score.size() && i < teamScore.size(); ++i) {
        // The label's own text serves as the previous score, so the comparison must come before
        // SetText. Going from 3 to 5 pulses; going from 3 to 2 changes the number without a pulse.
        if (ParseCount(teamScore[i]->text()) < score[i])
            if (auto* anim = teamScore[i]->gameObject().GetComponent<Animator>()) anim->Play("Animation");
        teamScore[i]->SetText(std::to_string(score[i]));
    }
}

// Adds one to the number shown and plays the pulse, so "4" becomes "5". Text that cannot be read
// as a number counts as 0 and becomes "1".
void UIGame::BumpCounter(Label* counter) {
    if (!counter) return;
    counter->SetText(std::to_string(ParseCount(counter->text()) + 1));
    if (auto* anim = counter->gameObject().GetComponent<Animator>()) anim->Play("Animation");
}

}  // namespace game
