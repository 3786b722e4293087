/*
 * Forwards banner calls to the mediation service and adds timing rules to interstitials and
 * rewarded videos. A failed load arms a retry timer, Tick runs it down and asks the service again,
 * and a closed ad clears the timer and requests the next one at once. The modules hold a plain
 * reference to the service and listen to its events, so the service must outlive them.
 */
#include "services/ad_modules.h"

#include "engine/core/app.h"
#include "services/mediation_ads_service.h"

namespace game {
namespace {

// Counts a retry timer down; true when it ran out this frame.
bool CountDown(float& timer, float dt) {
    // Zero means idle, so an expiry is reported once: 0.01 left with a dt of 0.016 returns true
    // and stores exactly 0, and the next frame returns false.
    if (timer <= 0) return false;
    timer -= dt;
    if (timer > 0) return false;
    timer = 0;
    return true;
}

struct AdSpacing {
    float delay = 150;
};

}  // namespace

void BannerAdModule::ShowBanner(bool isRemoveAds) {
    _adsService.ShowBanner(isRemoveAds);
}
void BannerAdModule::HideBanner() {
    _adsService.HideBanner();
}
void BannerAdModule::DestroyBanner(bool isRemoveAds) {
    _adsService.DestroyBanner(isRemoveAds);
}

float& InterstitialAdModule::DelayShowInterstitial(engine::App& app) {
    // The value is made on first use and handed out by reference, so a write through it changes
    // the spacing for the whole App.
    auto* s = app.Service<AdSpacing>();
    if (!s) s = app.SetService(std::make_unique<AdSpacing>());
    return s->delay;
}

InterstitialAdModule::InterstitialAdModule(engine::App& app, MediationAdsService& service, TickClock now)
    : app_(app), _adsService(service), now_(std::move(now)) {
    subscriptions_.Listen(_adsService.OnIntersitialVideoClosed, [this] {
        interstitialRequestFailedCounter = 0;
        loadInterstitialTimer = 0;
        _adsService.RequestInterstitial();
    });
    subscriptions_.Listen(_adsService.OnIntersitialVideoFailedToLoad, [this] {
        bool online = app_.device().internetReachability() != engine::NetworkReachability::NotReachable;
        // Failures while online wait 15, 30, 45 s and so on; being offline is not counted and
        // retries after a flat 5 s.
        if (online) {
            ++interstitialRequestFailedCounter;
            loadInterstitialTimer = 15.f * interstitialRequestFailedCounter;
        } else {
            loadInterstitialTimer = 5.f;
        }
    });
    // Spacing starts at construction, so the first interstitial has to wait too.
    lastShowAdTicks = now_();
    if (!_adsService.isInterstitalVideoLoaded()) _adsService.RequestInterstitial();
}

bool InterstitialAdModule::ShowInterstitial() {
    // Whole seconds count: 149.9 s gives 149 and is refused at a spacing of 150.
    std::int64_t seconds = (now_() - lastShowAdTicks) / 10'000'000;
    if (static_cast<float>(seconds) < DelayShowInterstitial(app_)) return false;
    if (!_adsService.ShowInterstitial()) {
        _adsService.RequestInterstitial();
        return false;
    }
    lastShowAdTicks = now_();
    return true;
}

void InterstitialAdModule::Tick(float dt) {
    if (CountDown(loadInterstitialTimer, dt)) _adsService.RequestInterstitial();
}

RewardedAdModule::RewardedAdModule(MediationAdsService& service) : _adsService(service) {
    subscriptions_.Listen(_adsService.OnRewardedVideoAdDidSucceed, [this] {
        // Called through a copy, because the callback may ask for another video and so replace the
        // member while it runs.
        if (auto done = OnRewardedAdsCompleted) done();
    });
    subscriptions_.Listen(_adsService.OnRewardVideoFailed, [this] {
        if (auto failed = OnRewardAdsFailed) failed();
    });
    subscriptions_.Listen(_adsService.OnRewardVideoFailedToLoad, [this] {
        ++rewardedVideoRequestFailedCounter;
        float n = static_cast<float>(rewardedVideoRequestFailedCounter);
        // The wait grows with the square of the failures: 12, 48, 108 s.
        loadRewardedVideoTimer = 12.f * n * n;
    });
    subscriptions_.Listen(_adsService.OnRewardVideoClosed, [this] {
        rewardedVideoRequestFailedCounter = 0;
        loadRewardedVideoTimer = 0;
        _adsService.RequestRewardedVideo();
    });
    _adsService.RequestRewardedVideo();
}

void RewardedAdModule::RequestShowRewardedAds(std::function<void()> onComplete,
                                              std::function<void()> onFailed) {
    // On a refusal onFailed runs directly and the stored pair stays as it was.
    if (!_adsService.ShowRewardedVideo()) {
        if (onFailed) onFailed();
        return;
    }
    OnRewardedAdsCompleted = std::move(onComplete);
    OnRewardAdsFailed = std::move(onFailed);
}

void RewardedAdModule::Tick(float dt) {
    if (CountDown(loadRewardedVideoTimer, dt)) _adsService.RequestRewardedVideo();
}

}  // namespace game
