/*
 * Shows the state of the ad network on a canvas of its own and passes the player's close press
 * back to it. Awake builds the full-screen overlay and the bottom banner strip once, both hidden.
 * LateUpdate then polls the network each frame, switches the two on or off and refreshes the
 * texts, so no network events are subscribed to here. It also writes the height taken by the
 * banner into the UI system's shared reservedBottom, which OnDestroy sets back to zero.
 */
#include "platform/ad_placeholder.h"

#include <cmath>

#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"
#include "engine/ui/ui_factory.h"
#include "engine/ui/ui_system.h"
#include "platform/local_ad_network.h"

namespace platform {
namespace {

// LateUpdate multiplies this by the canvas scale before reserving space: at a scale of 0.5 the
// strip reserves 75.
constexpr float kBannerHeight = 150;  // in the placeholder canvas's reference units

}  // namespace

void AdPlaceholder::Awake() {
    engine::App& app = this->app();
    // Its own canvas, drawn above every screen of the game; the banner's strip is kept for it.
    if (auto* canvas = gameObject().GetComponent<engine::Canvas>()) {
        canvas->sortingOrder = 1000;
        canvas->coversReservedStrip = true;
    }
    auto& root = transform();
    engine::Image* shade =
        engine::CreatePanel(root, "AdOverlay", {1920, 1080}, {0.05f, 0.06f, 0.09f, 0.97f}, 0);
    overlay_ = &shade->gameObject();
    engine::RectOf(*overlay_).Stretch();
    engine::NameElement(*overlay_, "ad.overlay");
    title_ =
        engine::CreateLabel(overlay_->transform(), "AdTitle", "Advertisement", 64, {1400, 120}, {1, 1, 1, 1});
    engine::RectOf(title_->gameObject()).Place({0.5f, 0.6f}, {1400, 120});
    countdown_ = engine::CreateLabel(overlay_->transform(), "AdCountdown", "", 44, {1000, 80},
                                     {0.8f, 0.85f, 0.95f, 1});
    engine::RectOf(countdown_->gameObject()).Place({0.5f, 0.45f}, {1000, 80});
    engine::Button* close = engine::CreateButton(overlay_->transform(), "AdClose", "Close", {260, 110});
    engine::RectOf(close->gameObject()).Place({0.92f, 0.9f}, {260, 110});
    engine::NameElement(close->gameObject(), "ad.close");
    // The pointer is tested at press time because it can be cleared while this component lives.
    // The overlay is not hidden here: the next LateUpdate does that once the network stops
    // showing.
    close->onClick.Add([this] {
        if (network) network->CloseShown();
    });
    overlay_->SetActive(false);

    // The strip runs the whole width of the screen's bottom edge, the banner in its middle.
    engine::Image* strip =
        engine::CreatePanel(root, "AdStrip", {1920, kBannerHeight}, {0.04f, 0.05f, 0.08f, 1}, 0);
    banner_ = &strip->gameObject();
    engine::RectTransform& stripRect = engine::RectOf(*banner_);
    // Anchors on both bottom corners tie the width to the parent, so a sizeDelta width of 0 means
    // exactly as wide as the parent. The pivot on the bottom edge makes the height grow upwards
    // from there.
    stripRect.anchorMin = {0, 0};
    stripRect.anchorMax = {1, 0};
    stripRect.pivot = {0.5f, 0};
    stripRect.sizeDelta = {0, kBannerHeight};
    stripRect.anchoredPosition = {0, 0};
    engine::NameElement(*banner_, "ad.banner");
    // Sixteen units less than the strip, 134 of 150, leaves a margin of 8 above and below the
    // centred banner.
    engine::Image* ad = engine::CreatePanel(banner_->transform(), "AdBanner", {960, kBannerHeight - 16},
                                            {0.95f, 0.95f, 0.97f, 1}, 8);
    engine::RectOf(ad->gameObject()).Place({0.5f, 0.5f}, {960, kBannerHeight - 16}, {0, 0});
    engine::CreateLabel(ad->transform(), "AdBannerText", "Advertisement (banner)", 36, {900, 120});
    banner_->SetActive(false);
    (void)app;
}

void AdPlaceholder::LateUpdate() {
    bool showing = network && network->showing();
    if (overlay_->activeSelf() != showing) overlay_->SetActive(showing);
    // A full-screen ad takes precedence: the banner hides under it, and its reserved height is
    // given up until the ad ends.
    bool banner = network && network->bannerVisible() && !showing;
    if (banner_->activeSelf() != banner) banner_->SetActive(banner);
    // While the banner shows, the game's screens are laid out above it and never under it.
    auto* canvas = gameObject().GetComponent<engine::Canvas>();
    // Worked out every frame, so a change of screen size is followed while the banner stays up.
    const float scale = canvas ? canvas->ScaleFactorFor(engine::Screen::Size(app())) : 1;
    engine::UiSystem::Of(app()).reservedBottom = banner ? kBannerHeight * scale : 0;
    if (!showing) return;
    bool video = network->shownFormat() == AdFormat::Rewarded;
    title_->SetText(video ? "Rewarded video (placeholder)" : "Advertisement (placeholder)");
    // Rounding up keeps the count at 1 until the time is really over: 4.2 seconds left reads as 5,
    // and 0.1 as 1.
    int left = static_cast<int>(std::ceil(network->shownRemaining()));
    countdown_->SetText(left > 0 ? (video ? "Reward in " : "Closes in ") + std::to_string(left) + " s"
                                 : std::string(video ? "Reward granted" : ""));
}

void AdPlaceholder::OnDestroy() {
    if (auto* ui = app().GetSystem<engine::UiSystem>()) ui->reservedBottom = 0;
}

}  // namespace platform
