/*
 * Measures the online regions, lets the player choose region and map, and starts a public or
 * private match. Opening or refreshing starts a coroutine that pings one region at a time; the
 * answers come back through MatchmakingState events, which are subscribed only while the panel is
 * enabled. `_isFetchingData` links the two sides: the coroutine raises it and waits, and the
 * answer lowers it. Each start goes through BeginMatch, which ends a running measurement, and then
 * arms a time-out that reports a failed connection unless something stops it.
 */
#include "menus/main_menu/game_modes_panel.h"

#include <ctime>

#include <fmt/format.h>

#include "account/login_service.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_factory.h"
#include "menus/main_menu/game_mode_tab.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/share_ui_manager.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "services/ads_manager.h"
#include "session/matchmaking_state.h"
#include "session/net_access.h"
#include "session/network_manager_custom.h"
#include "session/network_mode.h"
#include "session/private_room_code.h"
#include "session/region_option.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

std::string Upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which a plain char can hold.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Builds only the look of a row; its id, figures and selection come later from RegionOption::Init.
// The element keeps the code as written while the label is upper case, so "us" gives
// "modes.region.us" and "US".
RegionOption* RegionRow(Transform& parent, std::string_view code, glm::vec2 at) {
    Button* b = style::Action(parent, "modes.region." + std::string(code), "", {520, 96}, at,
                              {0.93f, 0.95f, 0.98f, 1});
    auto* row = b->gameObject().AddComponent<RegionOption>();
    row->nameRegion = style::Text(b->transform(), "Name", Upper(code), 36, {300, 60}, {-80, 0});
    row->pingTxt = style::Text(b->transform(), "Ping", "-", 32, {140, 60}, {150, 0});
    row->wifiIcon = CreateImage(b->transform(), "Signal", "", {28, 28});
    RectOf(row->wifiIcon->gameObject()).Place({0.5f, 0.5f}, {28, 28}, {60, 0});
    row->checkMark = CreateImage(b->transform(), "Check", "", {34, 34}, style::kGreen);
    RectOf(row->checkMark->gameObject()).Place({0.5f, 0.5f}, {34, 34}, {-230, 0});
    b->onClick.Add([row] { row->OnClick(); });
    return row;
}

}  // namespace

GameModesPanel* GameModesPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "GameModesPanel", false);
    auto* panel = root->AddComponent<GameModesPanel>();
    panel->SetPanelName("modes");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {1560, 900});
    Transform& f = frame->transform();
    style::Text(f, "Title", "FIND MATCH", 60, {900, 90}, {0, 380});
    Button* close = style::Action(f, "modes.close", "X", {90, 90}, {720, 380}, style::kRed);
    close->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->Close();
    });

    style::Text(f, "RegionsTitle", "REGION", 36, {520, 60}, {-460, 280});
    const auto& codes = Constants::REGIONS;
    // Rows follow the order of REGIONS, 110 units apart: 190, 80, -30 and so on. Row i must stay
    // region i, because selection, badge and match start all use the index.
    for (std::size_t i = 0; i < codes.size(); ++i)
        panel->regionsOptions.push_back(RegionRow(f, codes[i], {-460, 190 - 110.f * static_cast<float>(i)}));
    panel->playersLiveTxt = style::Text(f, "PlayersLive", "PLAYERS LIVE: -", 34, {520, 60}, {-460, -170});
    NameElement(panel->playersLiveTxt->gameObject(), "modes.players_live");
    Label* best = style::Text(f, "Best", "FASTEST", 26, {150, 40}, {-110, 190}, style::kGreen);
    NameElement(best->gameObject(), "modes.best");
    panel->bestBadge = &best->gameObject();
    panel->bestBadge->SetActive(false);
    Button* refresh = style::Action(f, "modes.refresh", "Refresh", {260, 84}, {-460, -260}, style::kBlue);
    refresh->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->OnRefreshTap();
    });

    // Playing with friends: a private room by code.
    panel->roomCodeField = CreateTextField(f, "modes.room_code", "ROOM CODE", {250, 76});
    RectOf(panel->roomCodeField->gameObject()).Place({0.5f, 0.5f}, {250, 76}, {-630, -370});
    panel->roomCodeField->characterLimit = 8;
    NameElement(panel->roomCodeField->gameObject(), "modes.room_code");
    Button* join = style::Action(f, "modes.join_private", "JOIN", {140, 76}, {-430, -370}, style::kGreen);
    join->onClick.Add([panel] { panel->OnJoinPrivateRoomTap(); });
    Button* create =
        style::Action(f, "modes.create_private", "PRIVATE ROOM", {250, 76}, {-220, -370}, style::kBlue);
    create->onClick.Add([panel] { panel->OnCreatePrivateRoomTap(); });

    GameObject* maps = CreateUiObject(f, "SelectMap", {460, 160});
    RectOf(*maps).Place({0.5f, 0.5f}, {460, 160}, {380, 230});
    panel->selectMapContainer = maps;
    style::Text(maps->transform(), "MapTitle", "MAP", 36, {460, 60}, {0, 50});
    panel->mapDropDown =
        CreateDropdown(maps->transform(), "modes.map", {"Foundry", "Canyon", "Harbor"}, {420, 80});
    RectOf(panel->mapDropDown->gameObject()).Place({0.5f, 0.5f}, {420, 80}, {0, -20});
    NameElement(panel->mapDropDown->gameObject(), "modes.map");
    panel->mapDropDown->onValueChanged.Add([panel](int v) { panel->OnDropdownMapChanged(v); });

    // This tab has to stay first, since Open gives a callback to tabs[0] alone.
    panel->tabs.push_back(
        GameModeTab::Create(f, GameMode::INFINITY_WAR, "FREE FOR ALL", "modes.play", {380, 0}, false));
    panel->tabs.push_back(
        GameModeTab::Create(f, GameMode::TDM, "TEAM DEATHMATCH", "modes.tdm", {150, -290}, true));
    panel->tabs.push_back(
        GameModeTab::Create(f, GameMode::CTF, "CAPTURE THE FLAG", "modes.ctf", {570, -290}, true));
    root->SetActive(false);
    return panel;
}

// Uses the UTC day of the month, so players in different time zones get the same map at the same
// moment. The result runs from 0 to AMOUNT_MAP - 1 and is used as a dropdown index, so the
// dropdown needs at least that many entries.
int GameModesPanel::MapOfTheDay(std::chrono::system_clock::time_point utc) {
    std::time_t t = std::chrono::system_clock::to_time_t(utc);
    std::tm tm{};
    // gmtime_r fills the caller's struct instead of a shared static one.
    gmtime_r(&t, &tm);
    return tm.tm_mday % AMOUNT_MAP;
}

void GameModesPanel::Init() {
    _regions.clear();
    for (auto code : Constants::REGIONS) _regions[std::string(code)] = {0, 0};
    _selectMap = MapOfTheDay(GameData::Of(app()).UTCNow());
    // Set without notifying, as `_selectMap` already holds the value.
    if (mapDropDown) mapDropDown->SetValueWithoutNotify(_selectMap);
}

// Keeps the id of each subscription so that OnDisable can remove it. The callbacks capture `this`,
// so they must not outlast the panel.
void GameModesPanel::OnEnable() {
    MatchmakingState& mm = MatchmakingState::Current();
    pingHandler_ = mm.OnPingRegionCompleted.Add(
        [this](const std::string& name, int ping, int player) { OnPingRegionCompleted(name, ping, player); });
    failedHandler_ = mm.connectionFailedEvent.Add([this] { OnMatchmakingFailed(); });
    privateFailedHandler_ =
        mm.privateRoomFailedEvent.Add([this](const std::string& code) { OnPrivateRoomFailed(code); });
}

void GameModesPanel::OnDisable() {
    MatchmakingState& mm = MatchmakingState::Current();
    if (pingHandler_) mm.OnPingRegionCompleted.Remove(pingHandler_);
    if (failedHandler_) mm.connectionFailedEvent.Remove(failedHandler_);
    if (privateFailedHandler_) mm.privateRoomFailedEvent.Remove(privateFailedHandler_);
    // Zero stands for "not subscribed", which makes a second OnDisable harmless.
    pingHandler_ = failedHandler_ = privateFailedHandler_ = 0;
}

void GameModesPanel::OnMatchmakingFailed() {
    // The menu has told the player. A refused region ends the measurement as its time-out
    // would, and a failed match attempt needs no second report when its time-out runs out.
    StopRoutine(matchTimeout_);
    // Without a measurement under way it was a match attempt that failed, and the chosen region is
    // kept.
    if (!_isFetchingData) return;
    StopMeasurement();
    OnSelectRegion(0);
}

void GameModesPanel::Open() {
    if (_isOpen) return;
    // Comes first because it activates the object, and ping answers arrive only through the
    // handlers added in OnEnable.
    BasePanel::Open();
    if (!tabs.empty()) tabs[0]->Init([this](GameMode m) { OnSelectGameMode(m); });
    const auto& codes = Constants::REGIONS;
    // Puts the rows back to their unmeasured state with row 0 selected, so there is a region to
    // play before any answer arrives.
    for (std::size_t i = 0; i < regionsOptions.size() && i < codes.size(); ++i)
        regionsOptions[i]->Init(static_cast<int>(i), Upper(codes[i]), 0, -1, i == 0, [this](int id) {
            AudioManager::PlayClick();
            OnSelectRegion(id);
        });
    // Clears the figures of the last opening but keeps the keys that Init created.
    for (auto& [code, pair] : _regions) pair = {0, 0};
    if (playersLiveTxt) playersLiveTxt->SetText("PLAYERS LIVE: -");
    StartMeasurement();
}

void GameModesPanel::OnRefreshTap() {
    StartMeasurement();
}

void GameModesPanel::StartMeasurement() {
    UseOnlineRegions();
    measure_ = StartRoutine(Measure());
}

void GameModesPanel::UseOnlineRegions() {
    // This panel measures and plays the online regions, whatever the match setup chose last.
    app().prefs().SetInt(KV_networkMode, static_cast<int>(NetworkMode::Online));
}

// Lowering the flag also tells OnMatchmakingFailed that no measurement is left to end. The loading
// panel is not touched here.
void GameModesPanel::StopMeasurement() {
    StopRoutine(measure_);
    StopRoutine(measureTimeout_);
    _isFetchingData = false;
}

// A negative index hides the badge. Otherwise only its height is matched to the row, so it stays
// in its own column beside the list.
void GameModesPanel::ShowBest(int index) {
    if (!bestBadge) return;
    bestBadge->SetActive(index >= 0);
    if (index < 0 || index >= static_cast<int>(regionsOptions.size())) return;
    const float y = RectOf(regionsOptions[static_cast<std::size_t>(index)]->gameObject()).anchoredPosition.y;
    RectOf(*bestBadge).anchoredPosition.y = y;
}

// Walks the regions in order, suspending after each ping until its answer is stored. They cannot
// be pinged side by side, because a single flag marks the outstanding request.
Routine GameModesPanel::Measure() {
    // A timer left from an earlier run would otherwise fire in the middle of this one. The new
    // timer covers the whole round, not each region.
    StopRoutine(measureTimeout_);
    measureTimeout_ = StartRoutine(MeasureTimeout());
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(true, "");
    ShowBest(-1);
    // A region wins only with a ping under 10000, and a tie keeps the earlier one: 80, 45, 45
    // selects index 1. If none qualifies, index 0 remains.
    int total = 0, bestPing = 10000, bestIndex = 0;
    const auto& codes = Constants::REGIONS;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::string code(codes[i]);
        // Raised before the request, so that an answer arriving during the call is not overwritten
        // and then waited for forever.
        _isFetchingData = true;
        NetworkManagerCustom::PingRegion(code);
        co_await WaitUntil([this] { return !_isFetchingData; });
        // Copies the pair that OnPingRegionCompleted stored under this code before it lowered the
        // flag.
        auto [ping, players] = _regions[code];
        if (ping < bestPing) {
            bestPing = ping;
            bestIndex = static_cast<int>(i);
        }
        // Shows each result as it comes in, with the row unselected; the selection is made once
        // all are known.
        if (i < regionsOptions.size())
            regionsOptions[i]->Init(static_cast<int>(i), Upper(code), players, ping, false, [this](int id) {
                AudioManager::PlayClick();
                OnSelectRegion(id);
            });
        app().events().Emit("region_measured", {{"region", code}, {"ping", ping}, {"players", players}});
        total += players;
    }
    UpdatePlayersLive(total);
    // Overrides any row tapped during the measurement, as each measured row has been set up again
    // as unselected.
    OnSelectRegion(bestIndex);
    ShowBest(bestIndex);
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    _isFetchingData = false;
}

// Guards the whole measurement. If an answer is still awaited when the time is up, it stops the
// coroutine, falls back to row 0 and reports a connection failure.
Routine GameModesPanel::MeasureTimeout() {
    co_await WaitSeconds(MEASURE_TIMEOUT);
    // A finished measurement leaves this timer running, and the lowered flag tells it there is
    // nothing to stop.
    if (!_isFetchingData) co_return;
    StopRoutine(measure_);
    _isFetchingData = false;
    OnSelectRegion(0);
    app().events().Emit("region_timed_out", {});
    ConnectionFailed();
}

// Drops the current client, if there is one, before the menu is told. Both time-outs end here.
void GameModesPanel::ConnectionFailed() {
    if (net::Client* c = CurrentClient()) c->Disconnect();
    if (UIMainMenu* menu = UIMainMenu::Instance()) menu->OnConnectionError();
}

void GameModesPanel::OnPingRegionCompleted(const std::string& name, int ping, int player) {
    // Stored before the flag is lowered, because the lowered flag is what lets Measure go on and
    // read it.
    _regions[name] = {ping, player};
    _isFetchingData = false;
}

void GameModesPanel::OnSelectRegion(int id) {
    // Visits each row, so choosing one also clears the rest. An id that no row has would leave
    // none selected.
    for (RegionOption* r : regionsOptions) r->OnSelected(r->RegionID() == id);
}

// Turns the selected row's id back into a region code through REGIONS, with "us" as the answer
// when no row is selected.
std::string GameModesPanel::GetCurrentRegion() const {
    for (RegionOption* r : regionsOptions)
        if (r->IsSelected()) return std::string(Constants::REGIONS[static_cast<std::size_t>(r->RegionID())]);
    return "us";
}

void GameModesPanel::UpdatePlayersLive(int players) {
    if (playersLiveTxt) playersLiveTxt->SetText("PLAYERS LIVE: " + std::to_string(players));
    _timeCount = TIME_UPDATE_PLAYER_LIVE_INTERVAL;
}

// Guests play without hearts; others need at least one. This only tests the count and takes no
// heart, and a refusal shows the message itself, so callers just return.
bool GameModesPanel::CanPlay() const {
    if (LoginService::IsGuestUser()) return true;
    if (GameData::Of(app()).Heart() > 0) return true;
    if (UIMainMenu* menu = UIMainMenu::Instance())
        menu->ShowInformationPanel(Constants::ERROR_TITTLE, OUT_OF_HEARTS_MESSAGE, {});
    return false;
}

// The common start of public and private matches. The hearts test comes before everything else, so
// a refused start leaves a running measurement and the stored settings as they were. On false the
// caller must not go on.
bool GameModesPanel::BeginMatch() {
    if (!CanPlay()) return false;
    // The player has chosen: a measurement still running must not cut the match's connection.
    StopMeasurement();
    UseOnlineRegions();
    app().prefs().SetInt("KV_gameMode", 0);
    if (ShareUIManager* ui = ShareUIManager::Instance())
        ui->ActiveLoadingPanel(true, Constants::FIND_MATCH_TEXT);
    return true;
}

void GameModesPanel::OnSelectGameMode(GameMode mode) {
    AudioManager::PlayClick();
    if (AdsManager* ads = AdsManager::Instance()) ads->OnRequestShowInterstitial("before_play");
    // Other modes end here, after the click sound and the ad request but before any match state
    // changes.
    if (mode != GameMode::INFINITY_WAR) return;
    if (!BeginMatch()) return;
    const std::string region = GetCurrentRegion();
    app().events().Emit("match_requested", {{"region", region}, {"map", _selectMap}, {"mode", 0}});
    NetworkManagerCustom::StartMatch(region, GameMode::INFINITY_WAR, _selectMap);
    if (AudioManager* a = AudioManager::GetInstance()) a->Play2D(a->startGameSFX);
    // The timer of an earlier attempt would otherwise run out during this one and cut its
    // connection.
    StopRoutine(matchTimeout_);
    matchTimeout_ = StartRoutine(MatchTimeout());
}

void GameModesPanel::OnCreatePrivateRoomTap() {
    AudioManager::PlayClick();
    if (AdsManager* ads = AdsManager::Instance()) ads->OnRequestShowInterstitial("before_play");
    if (!BeginMatch()) return;
    const std::string region = GetCurrentRegion();
    // The code is made for the selected region, and a joining player gets that region back from
    // the code.
    StartPrivate(region, NewPrivateRoomCode(region, app().random()), true);
}

void GameModesPanel::OnJoinPrivateRoomTap() {
    AudioManager::PlayClick();
    // Parsed before the ad request and BeginMatch, so a mistyped code costs no ad and leaves a
    // measurement running. A missing field counts as empty text.
    std::optional<std::string> code = ParsePrivateRoomCode(roomCodeField ? roomCodeField->text() : "");
    if (!code) {
        if (UIMainMenu* menu = UIMainMenu::Instance())
            menu->ShowInformationPanel(Constants::ERROR_TITTLE, BAD_CODE_MESSAGE, {});
        return;
    }
    if (AdsManager* ads = AdsManager::Instance()) ads->OnRequestShowInterstitial("before_play");
    if (!BeginMatch()) return;
    // The region comes from the code and not from the selected row, so a friend can join whatever
    // region is selected here.
    StartPrivate(RegionOfPrivateRoomCode(*code), *code, false);
}

// Shared by creating and joining, which differ only in `create`. BeginMatch must have succeeded
// before this is called.
void GameModesPanel::StartPrivate(const std::string& region, const std::string& code, bool create) {
    app().events().Emit(
        "match_requested",
        {{"region", region}, {"map", _selectMap}, {"mode", 0}, {"private", code}, {"create", create}});
    NetworkManagerCustom::StartPrivateMatch(region, code, create, _selectMap);
    if (AudioManager* a = AudioManager::GetInstance()) a->Play2D(a->startGameSFX);
    StopRoutine(matchTimeout_);
    matchTimeout_ = StartRoutine(MatchTimeout());
}

void GameModesPanel::OnPrivateRoomFailed(const std::string& code) {
    // Left running, the timer would later disconnect the client and report a second failure for
    // the same attempt.
    StopRoutine(matchTimeout_);
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    if (UIMainMenu* menu = UIMainMenu::Instance())
        menu->ShowInformationPanel(Constants::ERROR_TITTLE, fmt::format(fmt::runtime(NO_ROOM_MESSAGE), code),
                                   {});
}

// Does not check how the attempt went, so it has to be stopped once the outcome is known. A failed
// attempt stops it, and a new one replaces it.
Routine GameModesPanel::MatchTimeout() {
    co_await WaitSeconds(MATCH_TIMEOUT);
    ConnectionFailed();
}

}  // namespace game
