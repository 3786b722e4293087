#pragma once
// The game's wrapper of the ad network: holds the three unit ids, keeps each format's loaded
// and closed flags, and turns the network's events into the callbacks the format modules use.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/event.h"
#include "services/subscriptions.h"

namespace engine {
class App;
}
namespace platform {
class LocalAdNetwork;
}

namespace game {

class MediationAdsService {
  public:
    MediationAdsService(engine::App& app, platform::LocalAdNetwork& network, std::string bannerID,
                        std::string interstitalID, std::string rewardID);
    MediationAdsService(const MediationAdsService&) = delete;

    // Rewarded-video events for the modules.
    engine::Event<> OnRewardedVideoAdDidSucceed, OnRewardVideoFailedToLoad, OnRewardVideoClosed,
        OnRewardVideoFailed;
    // Interstitial events (the first is never raised).
    engine::Event<> OnIntersitialVideoAdDidSucceed, OnIntersitialVideoFailedToLoad, OnIntersitialVideoClosed;

    void RequestBanner();
    void ShowBanner(bool isRemoveAds);
    void HideBanner();
    void DestroyBanner(bool isRemoveAds);
    void RequestInterstitial();
    // True when an interstitial was loaded and is shown now.
    bool ShowInterstitial();
    void RequestRewardedVideo();
    // True when a video was loaded and is shown now.
    bool ShowRewardedVideo();

    bool isInterstitalVideoLoaded() const { return _isInterstitalVideoLoaded; }
    bool isRewardVideoLoaded() const { return _isRewardVideoLoaded; }
    bool isBannerLoaded() const { return _isBannerLoaded; }
    bool canRequestBanner() const { return _canRequestBanner; }
    // Re-enables banner requests once the 10 s window has passed (called every frame).
    void Tick();
    // Set by the ads manager when banners are switched off while one loads.
    std::function<bool()> isRemoveAds;

    static constexpr int kBannerWidth = 320, kBannerHeight = 50;
    static constexpr double kBannerRequestWindow = 10.0;

  private:
    engine::App& app_;
    platform::LocalAdNetwork& network_;
    std::string _bannerID, _interstitalID, _rewardID;
    bool _isRewardVideoLoaded = false, _didRewardVideoClose = false;
    bool _isInterstitalVideoLoaded = false, _didIntersitialVideoClose = false;
    bool _isBannerLoaded = false;
    bool _canRequestBanner = true;
    double bannerRequestAgainAt_ = -1;
    Subscriptions subscriptions_;
};

}  // namespace game
