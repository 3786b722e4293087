#pragma once
// The game's rules on top of the ad service, one module per format: the banner, interstitials
// (minimum spacing, retries after failures) and rewarded videos (retries, routing of the reward).

#include <cstdint>
#include <functional>
#include <vector>

#include "services/subscriptions.h"

namespace engine {
class App;
}

namespace game {

class MediationAdsService;

class BannerAdModule {
  public:
    explicit BannerAdModule(MediationAdsService& service) : _adsService(service) {}
    void ShowBanner(bool isRemoveAds);
    void HideBanner();
    void DestroyBanner(bool isRemoveAds);

  private:
    MediationAdsService& _adsService;
};

class InterstitialAdModule {
  public:
    // Ticks of 100 ns; the clock the spacing is measured on.
    using TickClock = std::function<std::int64_t()>;

    InterstitialAdModule(engine::App& app, MediationAdsService& service, TickClock now);
    InterstitialAdModule(const InterstitialAdModule&) = delete;

    // Seconds at least between two interstitials: 150 until the signed-in player's profile
    // brings its own spacing. One value per App.
    static float& DelayShowInterstitial(engine::App& app);

    // True when an interstitial was shown now.
    bool ShowInterstitial();
    // Counts the retry timer down by unscaled frame time.
    void Tick(float unscaledDeltaTime);

    int interstitialRequestFailedCounter = 0;
    float loadInterstitialTimer = 0;
    std::int64_t lastShowAdTicks = 0;

  private:
    engine::App& app_;
    MediationAdsService& _adsService;
    TickClock now_;
    Subscriptions subscriptions_;
};

class RewardedAdModule {
  public:
    RewardedAdModule(MediationAdsService& service);
    RewardedAdModule(const RewardedAdModule&) = delete;

    void RequestShowRewardedAds(std::function<void()> onComplete, std::function<void()> onFailed);
    void Tick(float unscaledDeltaTime);

    std::function<void()> OnRewardedAdsCompleted, OnRewardAdsFailed;
    int rewardedVideoRequestFailedCounter = 0;
    float loadRewardedVideoTimer = 0;

  private:
    MediationAdsService& _adsService;
    Subscriptions subscriptions_;
};

}  // namespace game
