/*
 * Builds the settings window and keeps three things in step: the stored value, the control that
 * shows it and whatever is running now. Create lays out the controls and wires them, but their
 * real state arrives in Open, which reads GameData and sends the four slider values through the
 * same handlers a drag uses. Each of those handlers moves its slider silently, stores the value,
 * emits a setting_changed event and updates what depends on it. Effects on a match go through
 * GameManager and are skipped when there is no local player, camera or HUD, so one panel serves
 * both the menu and a match.
 */
#include "menus/main_menu/setting_panel.h"

#include <functional>

#include "account/login_service.h"
#include "backend/api_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_factory.h"
#include "hud/ui_game.h"
#include "match/follow_target.h"
#include "match/game_manager.h"
#include "match/player.h"
#include "menus/dialog_popup.h"
#include "menus/review_controller.h"
#include "menus/share_ui_manager.h"
#include "menus/ui_style.h"
#include "persistence/game_data.h"
#include "services/notification_manager.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

namespace {

// Shared by the switches and the two volume icons, so on and off look the same across the panel.
const Color kOn{0.18f, 0.72f, 0.4f, 1}, kOff{0.55f, 0.6f, 0.68f, 1};

// Label and slider share the row's y, and the title also names the label's object. Create calls
// this with y 240, 150, 60 and -30, which puts the rows 90 apart.
Slider* SettingSlider(Transform& parent, const std::string& title, const std::string& element, float y) {
    style::Text(parent, title + "Label", title, 34, {300, 60}, {-330, y});
    Slider* s = CreateSlider(parent, element, {520, 36}, style::kBlue);
    RectOf(s->gameObject()).Place({0.5f, 0.5f}, {520, 36}, {110, y});
    NameElement(s->gameObject(), element);
    return s;
}

// An on/off switch: a rounded background with a knob at +-KNOB_X; a tap anywhere on it flips it.
Image* Switch(Transform& parent, const std::string& element, glm::vec2 at, std::function<void()> onTap) {
    Image* bg = CreatePanel(parent, "Switch", {180, 80}, kOn, 40);
    RectOf(bg->gameObject()).Place({0.5f, 0.5f}, {180, 80}, at);
    NameElement(bg->gameObject(), element);
    bg->gameObject().AddComponent<Button>()->onClick.Add(std::move(onTap));
    // The knob has to be the first child of the background, because KnobOf fetches it by index 0.
    Image* knob = CreatePanel(bg->transform(), "Knob", {66, 66}, {1, 1, 1, 1}, 33);
    // Starts in the on position to match the kOn background; ShowSwitch moves it once the real
    // state is known. At 43.1 from the centre, a knob 66 wide reaches 43.1 + 33 = 76.1, inside the
    // half width of 90.
    RectOf(knob->gameObject()).Place({0.5f, 0.5f}, {66, 66}, {SettingPanel::KNOB_X, 0});
    knob->raycastTarget = false;  // taps on the knob reach the switch
    return bg;
}

// Works only on a background made by Switch: child 0 must exist and carry an Image, as neither is
// checked here.
Image* KnobOf(Image& bg) {
    return bg.gameObject().transform().GetChild(0)->gameObject().GetComponent<Image>();
}

// Shows a switch's state: colour and the knob at +KNOB_X for on, -KNOB_X for off.
void ShowSwitch(Image* bg, Image* knob, bool on) {
    if (bg) bg->color = on ? kOn : kOff;
    if (knob)
        RectOf(knob->gameObject()).anchoredPosition.x = on ? SettingPanel::KNOB_X : -SettingPanel::KNOB_X;
}

// Gives nullptr at whichever link is absent: no GameManager, no local player or no camera on that
// player. Callers take this to mean there is nothing to adjust.
FollowTarget* MatchCamera() {
    GameManager* gm = GameManager::GetInstance();
    Player* tank = gm ? gm->localPlayer.get() : nullptr;
    return tank ? tank->camFollow : nullptr;
}

// Every stored setting is reported where it is stored, so a run's events show what it used.
void ReportSetting(App& app, const char* key, double value) {
    app.events().Emit("setting_changed", {{"key", key}, {"value", value}});
}

// Height and distance go to the camera as a pair, so a handler that changes one must supply the
// other from storage. The event is sent after ApplySettings and reads the camera's own fields, so
// it reports what the camera holds rather than what was asked for.
void ApplyCamera(App& app, float height, float distance) {
    FollowTarget* cam = MatchCamera();
    if (!cam) return;
    cam->ApplySettings(height, distance);
    app.events().Emit("camera_applied", {{"height", cam->height}, {"distance", cam->distance}});
}

}  // namespace

// The callbacks capture the raw panel pointer and read its members when they fire, so they can be
// attached before the remaining fields are filled. The root is deactivated last, and the version
// text and switch states stay provisional until Open.
SettingPanel* SettingPanel::Create(Transform& parent, bool overlay) {
    GameObject* root = style::PanelRoot(parent, "SettingPanel", overlay);
    auto* panel = root->AddComponent<SettingPanel>();
    panel->SetPanelName("settings");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {1100, 860});
    panel->popup = &frame->gameObject();
    Transform& f = frame->transform();
    style::Text(f, "Title", "SETTINGS", 60, {800, 90}, {0, 360});
    Button* close = style::Action(f, "settings.close", "X", {90, 90}, {490, 360}, style::kRed);
    close->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->Close();
    });

    panel->musicSlider = SettingSlider(f, "Music", "settings.music", 240);
    panel->musicIcon = CreateImage(f, "MusicIcon", "", {44, 44}, kOn);
    RectOf(panel->musicIcon->gameObject()).Place({0.5f, 0.5f}, {44, 44}, {420, 240});
    panel->soundSlider = SettingSlider(f, "Sound", "settings.sound", 150);
    panel->soundIcon = CreateImage(f, "SoundIcon", "", {44, 44}, kOn);
    RectOf(panel->soundIcon->gameObject()).Place({0.5f, 0.5f}, {44, 44}, {420, 150});
    panel->cameraHeight = SettingSlider(f, "Camera height", "settings.camera_height", 60);
    panel->cameraDistance = SettingSlider(f, "Camera distance", "settings.camera_distance", -30);
    panel->musicSlider->onValueChanged.Add([panel](float v) { panel->OnMusicChanged(v); });
    panel->soundSlider->onValueChanged.Add([panel](float v) { panel->OnSoundChanged(v); });
    panel->cameraHeight->onValueChanged.Add([panel](float v) { panel->OnCameraHeightChanged(v); });
    panel->cameraDistance->onValueChanged.Add([panel](float v) { panel->OnCameraDistanceChanged(v); });

    style::Text(f, "NetworkLabel", "Network information", 34, {360, 60}, {-340, -120});
    panel->networkDisplayToggleBG =
        Switch(f, "settings.network", {-70, -120}, [panel] { panel->OnNextWorkDisplayToggle(); });
    // Both switch images are kept because ShowSwitch recolours the background and moves the knob
    // separately.
    panel->networkDisplayToggleCircle = KnobOf(*panel->networkDisplayToggleBG);
    style::Text(f, "RemindersLabel", "Reminders", 34, {220, 60}, {190, -120});
    panel->remindersToggleBG =
        Switch(f, "settings.reminders", {400, -120}, [panel] { panel->OnRemindersToggle(); });
    panel->remindersToggleCircle = KnobOf(*panel->remindersToggleBG);

    panel->versionTxt = style::Text(f, "Version", "", 30, {400, 50}, {-330, -340}, style::kGrey);
    NameElement(panel->versionTxt->gameObject(), "settings.version");
    Button* signIn = style::Action(f, "settings.sign_in", "Sign In", {300, 96}, {-100, -240}, style::kBlue);
    signIn->onClick.Add([panel] { panel->OnSignInTap(); });
    panel->signInBtnImage = signIn->gameObject().GetComponent<Image>();
    panel->signInTxt = signIn->gameObject().GetComponentInChildren<Label>();
    Button* rate = style::Action(f, "settings.rate", "Rate us", {300, 96}, {260, -240}, style::kGreen);
    rate->onClick.Add([panel] { panel->OnRateTap(); });
    panel->reviewBtn = &rate->gameObject();
    root->SetActive(false);
    return panel;
}

// Returns early when already open, so the pop-in and the reported events don't repeat. Calling the
// handlers with the stored values sets sliders and icons, but also stores and reports those values
// again, so each opening emits setting_changed for all four.
void SettingPanel::Open() {
    if (_isOpen) return;
    BasePanel::Open();
    if (GameObject* p = popup.get()) PopIn(p->transform(), restScale_);
    GameData& data = GameData::Of(app());
    OnMusicChanged(data.MusicVolume());
    OnSoundChanged(data.SoundVolume());
    OnCameraHeightChanged(data.CameraHeight());
    OnCameraDistanceChanged(data.CameraDistance());
    // Only a stored 1 counts as on. During a match this call also shows or hides the HUD's
    // overlay, so opening the panel brings the two into line.
    SetNetworkToggleState(data.DisplayNetworkInformation() == 1);
    ShowSwitch(remindersToggleBG, remindersToggleCircle, RemindersOn());
    if (reviewBtn) reviewBtn->SetActive(!ReviewController::Instance().IsReviewed());
    if (versionTxt) versionTxt->SetText(APIManager::GetGameVersion());
    SetSignInBtn(LoginService::IsGuestUser());
}

void SettingPanel::OnMusicChanged(float value) {
    // Set without notifying, because onValueChanged leads back into this handler and would run it
    // again for the same change.
    if (musicSlider) musicSlider->SetValueWithoutNotify(value);
    GameData::Of(app()).SetMusicVolume(value);
    ReportSetting(app(), "Music_volume", value);
    // Only a volume above zero counts as on: 0.01 keeps the icon green, 0 turns it grey.
    if (musicIcon) musicIcon->color = value > 0 ? kOn : kOff;
    // The music source may already be playing, so its volume is changed directly and the slider is
    // heard while it is dragged.
    if (AudioManager* a = AudioManager::GetInstance(); a && a->musicSource) a->musicSource->volume = value;
}

// Follows OnMusicChanged except that no audio source is touched here; the new volume goes to
// GameData and the icon only.
void SettingPanel::OnSoundChanged(float value) {
    if (soundSlider) soundSlider->SetValueWithoutNotify(value);
    GameData::Of(app()).SetSoundVolume(value);
    ReportSetting(app(), "Sound_volume", value);
    if (soundIcon) soundIcon->color = value > 0 ? kOn : kOff;
}

void SettingPanel::OnCameraHeightChanged(float value) {
    if (cameraHeight) cameraHeight->SetValueWithoutNotify(value);
    GameData& data = GameData::Of(app());
    data.SetCameraHeight(value);
    ReportSetting(app(), "camera_height", value);
    // The distance comes from storage, not from the other slider, so this also works while Open
    // has yet to set that slider.
    ApplyCamera(app(), value, data.CameraDistance());
}

void SettingPanel::OnCameraDistanceChanged(float value) {
    if (cameraDistance) cameraDistance->SetValueWithoutNotify(value);
    GameData& data = GameData::Of(app());
    data.SetCameraDistance(value);
    ReportSetting(app(), "camera_distance", value);
    ApplyCamera(app(), data.CameraHeight(), value);
}

void SettingPanel::OnNextWorkDisplayToggle() {
    GameData& data = GameData::Of(app());
    // Flips between 0 and 1 by subtraction (1 - 0 = 1, 1 - 1 = 0), which relies on the stored
    // value being one of those two.
    const int next = 1 - data.DisplayNetworkInformation();
    data.SetDisplayNetworkInformation(next);
    ReportSetting(app(), "display_network_information", next);
    app().log().Info("DisplayNetworkInformation: " + std::to_string(next));
    SetNetworkToggleState(next == 1);
}

// Changes the display only and stores nothing, which lets Open call it with the saved state.
// Without a match or its overlay, just the switch changes.
void SettingPanel::SetNetworkToggleState(bool isActive) {
    ShowSwitch(networkDisplayToggleBG, networkDisplayToggleCircle, isActive);
    GameManager* gm = GameManager::GetInstance();
    if (UIGame* hud = gm ? gm->ui.get() : nullptr)
        if (GameObject* overlay = hud->debugUI.get()) overlay->SetActive(isActive);
}

// A live NotificationManager has the say; otherwise the saved preference is read. Its default of 1
// means reminders count as on until a choice has been stored.
bool SettingPanel::RemindersOn() const {
    if (NotificationManager* n = NotificationManager::Instance(app())) return n->IsActive();
    return app().prefs().GetInt(NotificationManager::KEY_NOTIFICATION_SETTING, 1) == 1;
}

void SettingPanel::OnRemindersToggle() {
    AudioManager::PlayClick();
    // Worked out before anything is written, since RemindersOn reads the very state changed below.
    // The same value is then stored, reported and shown.
    const bool next = !RemindersOn();
    // Switched off, what is scheduled is cancelled; switched on, the reminders are placed again.
    if (NotificationManager* n = NotificationManager::Instance(app()))
        n->SetIsActive(next);
    else
        app().prefs().SetInt(NotificationManager::KEY_NOTIFICATION_SETTING, next ? 1 : 0);
    ReportSetting(app(), NotificationManager::KEY_NOTIFICATION_SETTING, next ? 1 : 0);
    ShowSwitch(remindersToggleBG, remindersToggleCircle, next);
}

void SettingPanel::SetSignInBtn(bool isGuest) {
    if (signInBtnImage) signInBtnImage->color = isGuest ? style::kBlue : style::kRed;
    if (signInTxt) signInTxt->SetText(isGuest ? "Sign In" : "Sign Out");
}

// One button with two jobs, chosen by the login state at the moment of the tap and not by the
// label last shown.
void SettingPanel::OnSignInTap() {
    AudioManager::PlayClick();
    if (LoginService::IsGuestUser()) {
        // The sign-in pop-up takes the settings' place (in a match the settings lie above it).
        Close();
        if (ShareUIManager* ui = ShareUIManager::Instance()) ui->OpenLoginPopup();
        return;
    }
    if (LoginService* login = LoginService::Instance()) login->Logout();
}

// Link and id are joined with nothing between them, so a configured store.app_link must bring its
// own separator, as the default does with its final slash.
void OpenStorePage(App& app) {
    app.device().OpenURL(app.settings().GetString("store.app_link", "https://store.rivetfall.example/app/") +
                         app.settings().GetString("store.app_id", "rivetfall"));
}

void SettingPanel::OnRateTap() {
    OpenStorePage(app());
}

}  // namespace game
