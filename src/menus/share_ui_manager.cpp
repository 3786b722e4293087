/*
 * Builds a canvas holding a toast strip and a loading overlay, and drives both on request from
 * other screens. Create makes the component at most once per App, Awake claims the instance slot
 * and builds the widgets, and Start initialises the sign-in pop-up if one has been assigned by
 * then. Toast and loading requests are stored in plain fields before the widgets are touched, so
 * the getters answer from those fields and not from the screen.
 */
#include "menus/share_ui_manager.h"

#include "engine/core/app.h"
#include "engine/tween/tweens.h"
#include "engine/ui/canvas.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite_atlas.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_tweens.h"
#include "menus/base_panel.h"

namespace game {
using namespace engine;

ShareUIManager* ShareUIManager::Instance() {
    App* app = App::Current();
    return app ? app->instances().Get<ShareUIManager>() : nullptr;
}

ShareUIManager* ShareUIManager::Create(App& app) {
    if (ShareUIManager* current = app.instances().Get<ShareUIManager>()) return current;
    return app.CreateObject("ShareUIManager")->AddComponent<ShareUIManager>();
}

void ShareUIManager::Awake() {
    // When the claim is refused, this object stops before Build, so it gets no canvas and its
    // widget pointers stay null. The other methods test those pointers for that reason.
    if (!app().ClaimPersistentInstance(this)) return;
    auto atlas = SpriteAtlas::Default();
    coinSprites[0] = atlas->Find("coin2");
    coinSprites[1] = atlas->Find("guest_coin");
    Build();
}

void ShareUIManager::Start() {
    if (loginPanel) loginPanel->Init();
}

void ShareUIManager::OnDestroy() {
    app().instances().ClearIf(this);
}

void ShareUIManager::Build() {
    GameObject* canvas = CreateCanvas(app(), "Share Canvas");
    canvas->GetComponent<Canvas>()->sortingOrder = kSortingOrder;
    canvas->transform().SetParent(&transform(), false);
    canvas_ = &canvas->transform();

    Image* bar = CreatePanel(canvas->transform(), "Toast", {1000, 80}, {0.1f, 0.12f, 0.18f, 0.94f}, 24);
    bar->shadowSize = 8;  // stays above the screen's top edge while hidden
    bar->raycastTarget = false;
    toast = &RectOf(bar->gameObject());
    // Anchor and pivot both lie on the top edge, so y = 0 puts the strip flush with the top of the
    // screen. At y = 100 the 80-high strip has its lower edge 20 above the screen, which also
    // keeps the 8-wide shadow out of sight.
    toast->Place({0.5f, 1}, {1000, 80}, {0, TOAST_HIDDEN_Y});
    toast->pivot = {0.5f, 1};
    textToast = CreateLabel(bar->transform(), "Text", "", 38, {960, 80}, {1, 1, 1, 1});
    RectOf(textToast->gameObject()).Stretch();
    NameElement(bar->gameObject(), "share.toast");

    Image* dim = CreatePanel(canvas->transform(), "Loading", {0, 0}, {0.02f, 0.03f, 0.06f, 0.75f}, 0);
    RectOf(dim->gameObject()).Stretch();
    Image* spinner = CreateImage(dim->transform(), "Spinner", "icon_spinner", {120, 120});
    RectOf(spinner->gameObject()).Place({0.5f, 0.5f}, {120, 120}, {0, 60});
    // The endless turn is started once here; showing the overlay later only activates the object.
    DoLocalRotateZBy(spinner->transform(), -360, 1.2f).SetLoops(-1).SetUpdate(true);
    loadingLabel = CreateLabel(dim->transform(), "Text", "", 44, {1200, 90}, {1, 1, 1, 1});
    RectOf(loadingLabel->gameObject()).Place({0.5f, 0.5f}, {1200, 90}, {0, -70});
    loadingPanel = &dim->gameObject();
    NameElement(*loadingPanel, "share.loading");
    loadingPanel->SetActive(false);
}

void ShareUIManager::ShowToast(const std::string& info, float time) {
    Tweens& tweens = Tweens::Of(app());
    // A running timer means the previous toast is still due to leave. Its timer must go first, or
    // its callback would slide the new toast out too early; the strip then jumps back to the
    // hidden position so that the new text enters from the top.
    if (toastTimer_.IsActive()) {
        toastTimer_.Kill();
        if (toast) {
            tweens.Kill(toast);
            toast->anchoredPosition.y = TOAST_HIDDEN_Y;
        }
    }
    toastText_ = info;
    if (textToast) textToast->SetText(info);
    if (toast) DoAnchorPosY(*toast, 0, TOAST_IN_SECONDS).SetEase(Ease::OutBack).SetUpdate(true);
    RectTransform* rect = toast;
    // The time counts from this call and includes the slide in. With time = 2 the strip is in
    // place at 0.2 s, starts to leave at 2 s and is gone at 2.25 s; toastVisible() already turns
    // false at 2 s.
    toastTimer_ = tweens
                      .DelayedCall(
                          time,
                          [rect] {
                              if (rect)
                                  DoAnchorPosY(*rect, TOAST_HIDDEN_Y, TOAST_OUT_SECONDS)
                                      .SetEase(Ease::OutCubic)
                                      .SetUpdate(true);
                          },
                          this)
                      .SetUpdate(true);
    app().events().Emit("toast", {{"text", info}, {"seconds", time}});
}

void ShareUIManager::ActiveLoadingPanel(bool isActive, const std::string& msg) {
    loadingActive_ = isActive;
    // The text is set before the overlay appears, so the previous message does not show first. On
    // hiding, msg is ignored and loadingText_ keeps its last value.
    if (isActive) ChangeLoadingText(msg);
    if (loadingPanel) loadingPanel->SetActive(isActive);
}

void ShareUIManager::ChangeLoadingText(const std::string& msg) {
    loadingText_ = msg;
    if (loadingLabel) loadingLabel->SetText(msg);
}

void ShareUIManager::OpenLoginPopup() {
    if (loginPanel)
        loginPanel->Open();
    else
        app().log().Error("There is no sign-in pop-up to open");
}

void ShareUIManager::OpenUpdatePopup() {
    // The request is remembered even with no pop-up assigned; updatePopupOpen() then reports this
    // flag, while an assigned pop-up answers with its own state.
    updatePopupRequested_ = true;
    if (updatePopup) updatePopup->Open();
}

bool ShareUIManager::updatePopupOpen() const {
    return updatePopup ? updatePopup->IsOpen() : updatePopupRequested_;
}

}  // namespace game
