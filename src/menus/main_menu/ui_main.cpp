/*
 * Lets the player set up a match and start it, then waits for the connection or gives up. Start
 * fills missing preferences, loads them into the widgets and applies them; the widgets then hold
 * the working values until CloseSettings writes them back, while the mode is stored as soon as it
 * changes. Play saves first, shows the loading window, hands over to NetworkManagerCustom and
 * starts a timer. The timer and the connection-failed event both end in OnConnectionError, where
 * the loading window's visibility decides whether an attempt is still pending.
 */
#include "menus/main_menu/ui_main.h"

#include <fmt/format.h>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_factory.h"
#include "menus/main_menu/game_modes_panel.h"
#include "menus/main_menu/setting_panel.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/ui_style.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "session/matchmaking_state.h"
#include "session/net_access.h"
#include "session/network_manager_custom.h"
#include "session/network_mode.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

// Adds just the label of a line; the caller places the control beside it at the same y.
void Row(Transform& parent, const std::string& title, float y) {
    Label* l = style::Text(parent, title + "Label", title, 34, {260, 60}, {-330, y});
    l->align = TextAlign::MiddleLeft;
}

// Makes a hidden message box and passes its text label out through label. The text area is 60
// narrower and 140 lower than the box and sits 40 above its centre, which leaves space for a
// button: a 760 by 400 box gets a 700 by 260 text area.
GameObject* Window(Transform& parent, const std::string& element, const std::string& text, glm::vec2 size,
                   Label** label) {
    Image* box = style::Frame(parent, element, size);
    NameElement(box->gameObject(), element);
    *label = style::Text(box->transform(), "Text", text, 38, {size.x - 60, size.y - 140}, {0, 40});
    box->gameObject().SetActive(false);
    return &box->gameObject();
}

// The best region of the game modes' last measurement (lowest ping, the earlier on a tie); the
// first region when nothing was measured.
std::string BestMeasuredRegion() {
    std::string best(Constants::REGIONS[0]);
    UIMainMenu* menu = UIMainMenu::Instance();
    // Without a menu or its modes panel there are no measurements, so the first region stands.
    if (!menu || !menu->gameModesPanel) return best;
    // Also an upper limit: a ping of 10000 or more never wins, and the first region is kept if no
    // other qualifies.
    int bestPing = 10000;
    for (auto code : Constants::REGIONS) {
        auto it = menu->gameModesPanel->regions().find(std::string(code));
        // A region that is absent from the map or has a ping of 0 or less counts as not measured;
        // otherwise a 0 would beat every real ping.
        if (it == menu->gameModesPanel->regions().end() || it->second[0] <= 0) continue;
        // Strictly less, so the earlier region keeps a tie. Pings of 80, 0, 45 and 45 in list
        // order choose the third.
        if (it->second[0] < bestPing) {
            bestPing = it->second[0];
            best = code;
        }
    }
    return best;
}

}  // namespace

// Lays out the form and its two message windows, with callbacks that capture the new component.
// The widgets get no stored values here; Start does that.
UIMain* UIMain::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "UIMain", false);
    auto* panel = root->AddComponent<UIMain>();
    panel->SetPanelName("setup");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {1100, 860});
    Transform& f = frame->transform();
    style::Text(f, "Title", "MATCH SETUP", 60, {800, 90}, {0, 360});
    Button* close = style::Action(f, "setup.close", "X", {90, 90}, {490, 360}, style::kRed);
    close->onClick.Add([panel] {
        AudioManager::PlayClick();
        // Saved before closing, because name, network, server, music and volume are otherwise held
        // just by the widgets.
        panel->CloseSettings();
        panel->Close();
    });

    Row(f, "Name", 250);
    panel->nameField = CreateTextField(f, "setup.name", "NAME", {520, 76});
    RectOf(panel->nameField->gameObject()).Place({0.5f, 0.5f}, {520, 76}, {150, 250});
    panel->nameField->characterLimit = 24;
    NameElement(panel->nameField->gameObject(), "setup.name");
    Row(f, "Network", 160);
    // The option's index is what gets stored and is later cast to NetworkMode, so this order has
    // to match that enum.
    panel->networkDropdown = CreateDropdown(f, "setup.network", {"Online", "LAN", "Offline"}, {520, 76});
    RectOf(panel->networkDropdown->gameObject()).Place({0.5f, 0.5f}, {520, 76}, {150, 160});
    NameElement(panel->networkDropdown->gameObject(), "setup.network");
    panel->networkDropdown->onValueChanged.Add([panel](int v) { panel->OnNetworkChanged(v); });
    // The label and field share one parent so that OnNetworkChanged can hide both with a single
    // call. Their y of 0 is relative to this row, which itself sits at 70.
    GameObject* server = CreateUiObject(f, "ServerRow", {1000, 80});
    RectOf(*server).Place({0.5f, 0.5f}, {1000, 80}, {0, 70});
    Row(server->transform(), "Server", 0);
    panel->serverField = CreateTextField(server->transform(), "setup.server", "HOST:PORT", {520, 76});
    RectOf(panel->serverField->gameObject()).Place({0.5f, 0.5f}, {520, 76}, {150, 0});
    panel->serverField->characterLimit = 64;
    NameElement(panel->serverField->gameObject(), "setup.server");
    panel->serverRow = server;
    Row(f, "Mode", -20);
    // Index 0 has to stay the free-for-all, since Play refuses every other index.
    panel->modeDropdown =
        CreateDropdown(f, "setup.mode", {"Free for all", "Team deathmatch", "Capture the flag"}, {520, 76});
    RectOf(panel->modeDropdown->gameObject()).Place({0.5f, 0.5f}, {520, 76}, {150, -20});
    NameElement(panel->modeDropdown->gameObject(), "setup.mode");
    panel->modeDropdown->onValueChanged.Add([panel](int v) { panel->OnModeChanged(v); });
    Row(f, "Music", -110);
    panel->musicToggle = CreateToggle(f, "setup.music", "", {80, 80});
    RectOf(panel->musicToggle->gameObject()).Place({0.5f, 0.5f}, {80, 80}, {-70, -110});
    NameElement(panel->musicToggle->gameObject(), "setup.music");
    panel->musicToggle->onValueChanged.Add([panel](bool on) { panel->OnMusicChanged(on); });
    Row(f, "Volume", -200);
    panel->volumeSlider = CreateSlider(f, "setup.volume", {520, 36}, style::kBlue);
    RectOf(panel->volumeSlider->gameObject()).Place({0.5f, 0.5f}, {520, 36}, {150, -200});
    NameElement(panel->volumeSlider->gameObject(), "setup.volume");
    panel->volumeSlider->onValueChanged.Add([panel](float v) { panel->OnVolumeChanged(v); });
    Button* play = style::Action(f, "setup.play", "PLAY", {300, 100}, {150, -320}, style::kGreen);
    play->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->Play();
    });
    Button* rate = style::Action(f, "setup.rate", "Rate us", {240, 100}, {-300, -320}, style::kBlue);
    rate->onClick.Add([panel] { panel->RateApp(); });

    // Needed only to satisfy Window; the loading text is not changed afterwards, so the pointer is
    // dropped.
    Label* loadingTxt = nullptr;
    panel->loadingWindow = Window(f, "setup.loading", "Connecting ...", {700, 300}, &loadingTxt);
    panel->errorWindow = Window(f, "setup.error", "", {760, 400}, &panel->errorTxt);
    Button* ok = style::Action(panel->errorWindow->transform(), "setup.error_ok", "OK", {200, 90}, {0, -120},
                               style::kGreen);
    ok->onClick.Add([panel] {
        AudioManager::PlayClick();
        // Only the message goes away. The setup panel stays open with its values, ready for
        // another try.
        panel->errorWindow->SetActive(false);
    });
    root->SetActive(false);
    return panel;
}

// Gives each missing key a first value and leaves existing ones alone, so it can run on every
// Start without losing the player's choices.
void UIMain::WriteDefaults() {
    PreferenceStore& prefs = app().prefs();
    // The number is padded to four digits: 42 becomes "User0042".
    if (!prefs.HasKey(KV_playerName))
        prefs.SetString(KV_playerName, fmt::format("User{:04}", app().random().Range(1, 9999)));
    if (!prefs.HasKey(KV_networkMode)) prefs.SetInt(KV_networkMode, 0);
    if (!prefs.HasKey(KV_gameMode)) prefs.SetInt(KV_gameMode, 0);
    if (!prefs.HasKey(NetworkManagerCustom::KV_serverAddress))
        prefs.SetString(NetworkManagerCustom::KV_serverAddress, "127.0.0.1");
    if (!prefs.HasKey(KV_playMusic)) prefs.SetString(KV_playMusic, "true");
    if (!prefs.HasKey(KV_appVolume)) prefs.SetFloat(KV_appVolume, 1.0f);
    if (!prefs.HasKey(KV_activeTank)) prefs.SetInt(KV_activeTank, 0);
    prefs.Save();
}

// Defaults come first, because the name and server address are read below without a fallback.
// Widgets are then set without notifying, and the network, music and volume handlers are called
// once by hand to apply the loaded state.
void UIMain::Start() {
    WriteDefaults();
    PreferenceStore& prefs = app().prefs();
    nameField->SetText(prefs.GetString(KV_playerName));
    networkDropdown->SetValueWithoutNotify(prefs.GetInt(KV_networkMode, 0));
    modeDropdown->SetValueWithoutNotify(prefs.GetInt(KV_gameMode, 0));
    serverField->SetText(prefs.GetString(NetworkManagerCustom::KV_serverAddress));
    OnNetworkChanged(networkDropdown->value());
    const std::string music = prefs.GetString(KV_playMusic, "true");
    // Both spellings occur: WriteDefaults stores "true" and CloseSettings stores "True".
    musicToggle->SetIsOnWithoutNotify(music == "true" || music == "True");
    volumeSlider->SetValueWithoutNotify(prefs.GetFloat(KV_appVolume, 1.0f));
    OnMusicChanged(musicToggle->isOn());
    OnVolumeChanged(volumeSlider->value());
    connectionFailed_ =
        MatchmakingState::Current().connectionFailedEvent.Add([this] { OnConnectionError(); });
}

// The subscribed callback captures this panel, so it has to be removed before the panel is gone.
void UIMain::OnDestroy() {
    MatchmakingState::Current().connectionFailedEvent.Remove(connectionFailed_);
}

// Changes visibility only. The selected mode is stored by CloseSettings, and a hidden server
// address keeps its text.
void UIMain::OnNetworkChanged(int value) {
    if (serverRow) serverRow->SetActive(value == static_cast<int>(NetworkMode::LAN));
}

// The mode is stored here and nowhere else in this panel; CloseSettings leaves it out but its Save
// call follows on close or Play.
void UIMain::OnModeChanged(int value) {
    app().prefs().SetInt(KV_gameMode, value);
}

// Applies the switch to the music source, and on switching on also starts track 0. With no manager
// or source it does nothing, and the choice is still saved later from the toggle.
void UIMain::OnMusicChanged(bool on) {
    AudioManager* a = AudioManager::GetInstance();
    if (!a || !a->musicSource) return;
    a->musicSource->SetEnabled(on);
    if (on) a->PlayMusic(0);
}

// Sets the master volume of the whole audio system, unlike the settings panel's music slider,
// which sets the music source's own volume.
void UIMain::OnVolumeChanged(float value) {
    AudioSystem::Of(app()).SetMasterVolume(value);
}

// Despite its name it closes nothing: it copies the widgets into the preferences and saves. The
// close button and Play both call it.
void UIMain::CloseSettings() {
    PreferenceStore& prefs = app().prefs();
    prefs.SetString(KV_playerName, nameField->text());
    prefs.SetInt(KV_networkMode, networkDropdown->value());
    prefs.SetString(NetworkManagerCustom::KV_serverAddress, serverField->text());
    prefs.SetString(KV_playMusic, musicToggle->isOn() ? "True" : "False");
    prefs.SetFloat(KV_appVolume, volumeSlider->value());
    prefs.Save();
}

void UIMain::Play() {
    // Has to come before StartMatch, which is given neither the network mode nor the server
    // address as arguments.
    CloseSettings();
    // Refused before the loading window or timer starts, though the settings have already been
    // saved.
    if (modeDropdown->value() != 0) return ShowError(ONLY_FREE_FOR_ALL);
    // Clears a message left from an earlier attempt, so the two windows are not shown together.
    errorWindow->SetActive(false);
    loadingWindow->SetActive(true);
    const auto mode = static_cast<NetworkMode>(networkDropdown->value());
    // LAN goes to the stored server address and Offline plays locally, both through matchmaking.
    const std::string region =
        mode == NetworkMode::Online ? BestMeasuredRegion() : std::string(Constants::REGIONS[0]);
    const int map = GameModesPanel::MapOfTheDay(GameData::Of(app()).UTCNow());
    app().events().Emit(
        "match_requested",
        {{"region", region}, {"map", map}, {"mode", 0}, {"network", networkDropdown->value()}});
    NetworkManagerCustom::StartMatch(region, GameMode::INFINITY_WAR, map);
    // A timer from an earlier attempt would otherwise run out early and end this one. If it had 3
    // seconds left, the new attempt would get 3 instead of 10.
    StopRoutine(timeout_);
    timeout_ = StartRoutine(PlayTimeout());
}

// Drops a client that is still connecting before showing the error, so a late connection cannot
// start a match behind the message.
Routine UIMain::PlayTimeout() {
    co_await WaitSeconds(PLAY_TIMEOUT);
    if (net::Client* c = CurrentClient()) c->Disconnect();
    OnConnectionError();
}

void UIMain::OnConnectionError() {
    // The event is shared with the main menu's own matchmaking, so it is ignored unless this panel
    // is waiting. The check also makes a second report of the same failure harmless, as ShowError
    // hides the loading window.
    if (!loadingWindow || !loadingWindow->activeSelf()) return;
    StopRoutine(timeout_);
    ShowError(Constants::CONNECTION_FAILED_MESSAGE);
}

// Swaps the loading window for the error window. Play also uses it for an unsupported mode, when
// the loading window is already hidden.
void UIMain::ShowError(const std::string& text) {
    loadingWindow->SetActive(false);
    errorTxt->SetText(text);
    errorWindow->SetActive(true);
}

void UIMain::RateApp() {
    AudioManager::PlayClick();
    OpenStorePage(app());
}

}  // namespace game
