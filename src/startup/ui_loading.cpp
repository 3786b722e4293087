/*
 * Builds the start-up screen in code and switches its parts for the sequence that drives it. Build
 * creates the elements under one canvas and leaves only the title and version showing. The other
 * methods fill or toggle those elements through the stored pointers, so Build has to run first.
 * Spinner, progress bar and tap-to-start button sit at the same spot and take turns there.
 */
#include "startup/ui_loading.h"

#include <cmath>

#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_factory.h"
#include "menus/share_ui_manager.h"
#include "startup/loading_panel.h"

namespace game {
using namespace engine;

namespace {

const Color kWhite{1, 1, 1, 1};

// The offset is taken from the screen's centre. Guest at -40 and sign-in at -180 are 140 apart,
// which leaves a gap of 30 between buttons 110 high.
Button* ScreenButton(Transform& parent, const char* name, const char* element, const char* text,
                     glm::vec2 at) {
    Button* b = CreateButton(parent, name, text, {560, 110});
    RectOf(b->gameObject()).Place({0.5f, 0.5f}, {560, 110}, at);
    NameElement(b->gameObject(), element);
    return b;
}

}  // namespace

void UILoading::Build() {
    // Both Awake and LoadingManager::Awake call this. A second pass would add another canvas and
    // point the members at new buttons that lack the handlers attached in between.
    if (built_) return;
    built_ = true;
    GameObject* canvas = CreateCanvas(app(), "Loading Canvas");
    canvas->transform().SetParent(&transform(), false);
    Transform& root = canvas->transform();
    Label* title = CreateLabel(root, "Title", "RIVETFALL", 120, {1400, 180}, kWhite);
    RectOf(title->gameObject()).Place({0.5f, 0.5f}, {1400, 180}, {0, 300});
    versionTxt = CreateLabel(root, "Version", "", 36, {400, 60}, kWhite);
    RectOf(versionTxt->gameObject()).Place({1, 0}, {400, 60}, {-220, 50});
    NameElement(versionTxt->gameObject(), "loading.version");

    guestBtn = ScreenButton(root, "GuestButton", "loading.guest", "Play as guest", {0, -40});
    loginBtn = ScreenButton(root, "LoginButton", "loading.login", "Sign in", {0, -180});
    // This button is handled here; the handlers of the guest, tap-to-start and play-offline
    // buttons are attached by LoadingManager.
    loginBtn->onClick.Add([this] { OnSignInTap(); });
    touchToStartBtn = ScreenButton(root, "TapToStart", "loading.tap_to_start", "Tap to start", {0, -120});
    playOfflineBtn =
        ScreenButton(root, "PlayOffline", "loading.play_offline", "Play as guest meanwhile", {0, -320});

    Image* spinner = CreateImage(root, "Spinner", "", {96, 96}, kWhite);
    RectOf(spinner->gameObject()).Place({0.5f, 0.5f}, {96, 96}, {0, -120});
    loadingRotate = &spinner->gameObject();
    NameElement(*loadingRotate, "loading.spinner");

    loadingSlider = CreateSlider(root, "Progress", {1000, 40}, {0.2f, 0.7f, 1, 1}, false);
    RectOf(loadingSlider->gameObject()).Place({0.5f, 0.5f}, {1000, 40}, {0, -120});
    NameElement(loadingSlider->gameObject(), "loading.progress");
    // As a child of the slider, the label appears and disappears together with the bar.
    loadingPercentTxt = CreateLabel(loadingSlider->transform(), "Percent", "0%", 36, {200, 60}, kWhite);
    RectOf(loadingPercentTxt->gameObject()).Place({0.5f, 0.5f}, {200, 60}, {0, -60});
    NameElement(loadingPercentTxt->gameObject(), "loading.percent");

    Image* info = CreatePanel(root, "InformationPanel", {900, 520}, {0.1f, 0.12f, 0.18f, 0.95f});
    RectOf(info->gameObject()).Place({0.5f, 0.5f}, {900, 520});
    _informationPanel = &info->gameObject();
    NameElement(*_informationPanel, "loading.info");
    informationTitle = CreateLabel(info->transform(), "Title", "", 64, {800, 100}, kWhite);
    RectOf(informationTitle->gameObject()).Place({0.5f, 1}, {800, 100}, {0, -70});
    NameElement(informationTitle->gameObject(), "loading.info_title");
    informationMessage = CreateLabel(info->transform(), "Message", "", 44, {800, 200}, kWhite);
    NameElement(informationMessage->gameObject(), "loading.info_message");
    informationOk = CreateButton(info->transform(), "Ok", "OK", {300, 100});
    RectOf(informationOk->gameObject()).Place({0.5f, 0}, {300, 100}, {0, 80});
    NameElement(informationOk->gameObject(), "loading.info_ok");
    // The panel closes before the action runs, so a panel that the action opens stays visible. The
    // action is called through a copy because it may lead back to ShowInformationPanel, which
    // replaces okAction_ during the call.
    informationOk->onClick.Add([this] {
        _informationPanel->SetActive(false);
        if (auto action = okAction_) action();
    });

    loadingPanel = LoadingPanel::Create(root);

    touchToStartBtn->gameObject().SetActive(false);
    loadingSlider->gameObject().SetActive(false);
    loadingRotate->SetActive(false);
    guestBtn->gameObject().SetActive(false);
    loginBtn->gameObject().SetActive(false);
    playOfflineBtn->gameObject().SetActive(false);
    _informationPanel->SetActive(false);
}

// The spinner is the reverse of the buttons: while the player has a choice to make, nothing is
// loading.
void UILoading::ActiveLoginBtn(bool isActive) {
    guestBtn->gameObject().SetActive(isActive);
    loginBtn->gameObject().SetActive(isActive);
    loadingRotate->SetActive(!isActive);
}

void UILoading::SetVersion(const std::string& version) {
    versionTxt->SetText(version);
}

void UILoading::OnLoadingDataComplete(bool isComplete) {
    loadingSlider->gameObject().SetActive(false);
    touchToStartBtn->gameObject().SetActive(isComplete);
    loadingRotate->SetActive(!isComplete);
    // Only completion touches the offer. A call with false leaves it as it was, so
    // OnPlayOfflineTap hides it separately.
    if (isComplete) playOfflineBtn->gameObject().SetActive(false);
}

void UILoading::OnStartLoading() {
    touchToStartBtn->gameObject().SetActive(false);
    loadingRotate->SetActive(false);
    loadingSlider->gameObject().SetActive(true);
}

// Takes a fraction from 0 to 1 and rounds the label to whole percent: 0.456 shows as 46%. The
// slider is set without raising its change event.
void UILoading::OnUpdateLoadingProgress(float value) {
    loadingSlider->SetValueWithoutNotify(value);
    loadingPercentTxt->SetText(std::to_string(static_cast<int>(std::lround(value * 100))) + "%");
}

// There is one panel and no queue: a second call replaces the text and the action of the first.
// With an empty action, OK just closes the panel.
void UILoading::ShowInformationPanel(const std::string& title, const std::string& msg,
                                     std::function<void()> okAction) {
    informationTitle->SetText(title);
    informationMessage->SetText(msg);
    okAction_ = std::move(okAction);
    _informationPanel->SetActive(true);
}

void UILoading::OnSignInTap() {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->OpenLoginPopup();
}

void UILoading::ShowPlayOfflineOffer(bool show) {
    playOfflineBtn->gameObject().SetActive(show);
}

}  // namespace game
