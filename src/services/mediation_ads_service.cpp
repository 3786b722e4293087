/*
 * Turns ad network events into loaded flags and callbacks for the format modules, and checks those
 * flags before a show. The constructor subscribes before it loads the adapters, so events raised
 * during loading are not missed. Showing a full-screen ad uses up its loaded flag, and the next
 * load event sets it again. Banner requests pass through a time window that Tick reopens.
 */
#include "services/mediation_ads_service.h"

#include "engine/core/app.h"
#include "platform/local_ad_network.h"

namespace game {

MediationAdsService::MediationAdsService(engine::App& app, platform::LocalAdNetwork& network,
                                         std::string bannerID, std::string interstitalID,
                                         std::string rewardID)
    : app_(app),
      network_(network),
      _bannerID(std::move(bannerID)),
      _interstitalID(std::move(interstitalID)),
      _rewardID(std::move(rewardID)) {
    auto& n = network_;
    subscriptions_.Listen(n.onBannerLoaded, [this](const std::string&, float) {
        // Set first, because DestroyBanner below returns early while the flag is false.
        _isBannerLoaded = true;
        // The function may still be empty, as the owner assigns it after construction, and calling
        // an empty std::function throws.
        bool removed = isRemoveAds && isRemoveAds();
        app_.log().Info(std::string("On Banner Loaded: ") + (removed ? "True" : "False"));
        // A banner arrives hidden; a ShowBanner call made once it is loaded brings it up.
        network_.ShowBanner(_bannerID, false);
        if (removed) DestroyBanner(true);
    });
    subscriptions_.Listen(n.onBannerFailed, [this](const std::string&, const std::string& error) {
        app_.log().Info("Banner failed to load with error: " + error);
        _isBannerLoaded = false;
        // This retry obeys the request window: 2 s after a request it sends nothing.
        RequestBanner();
    });
    subscriptions_.Listen(n.onInterstitialLoaded,
                          [this](const std::string&) { _isInterstitalVideoLoaded = true; });
    subscriptions_.Listen(n.onInterstitialFailed, [this](const std::string&, const std::string& error) {
        app_.log().Info("Interstitial ad failed to load with error: " + error);
        OnIntersitialVideoFailedToLoad.Raise();
    });
    subscriptions_.Listen(n.onInterstitialDismissed, [this](const std::string&) {
        _didIntersitialVideoClose = true;
        OnIntersitialVideoClosed.Raise();
    });
    subscriptions_.Listen(n.onRewardedLoaded, [this](const std::string&) { _isRewardVideoLoaded = true; });
    subscriptions_.Listen(n.onRewardedFailedToLoad, [this](const std::string&, const std::string& error) {
        app_.log().Info("RewardedVideo ad failed to load with error: " + error);
        OnRewardVideoFailedToLoad.Raise();
    });
    subscriptions_.Listen(n.onRewardedFailedToPlay,
                          [this](const std::string&, const std::string&) { OnRewardVideoFailed.Raise(); });
    subscriptions_.Listen(n.onRewardReceived, [this](const std::string&, const std::string&, double) {
        OnRewardedVideoAdDidSucceed.Raise();
    });
    subscriptions_.Listen(n.onRewardedClosed, [this](const std::string&) {
        OnRewardVideoClosed.Raise();
        _didRewardVideoClose = true;
        RequestRewardedVideo();
    });
    subscriptions_.Listen(n.onImpression, [this](const std::string& unit, const std::string& data) {
        app_.log().Info("Impression tracked for " + unit + " with impression data: " + data);
    });
    network_.LoadAdapters({_bannerID});
    network_.LoadAdapters({_interstitalID});
    network_.LoadAdapters({_rewardID});
}

void MediationAdsService::Tick() {
    // -1 means no window is running. A request at 40 s sets 50, and the first Tick at or after 50
    // allows requests again; it sends none itself.
    if (bannerRequestAgainAt_ >= 0 && app_.time().realtimeSinceStartup >= bannerRequestAgainAt_) {
        bannerRequestAgainAt_ = -1;
        _canRequestBanner = true;
        app_.log().Info("Active Request Banner");
    }
}

void MediationAdsService::RequestBanner() {
    if (!_canRequestBanner || _bannerID.empty()) return;
    // Closed before the network call, so a failure raised during that call cannot request again in
    // a loop.
    _canRequestBanner = false;
    bannerRequestAgainAt_ = app_.time().realtimeSinceStartup + kBannerRequestWindow;
    network_.RequestBanner(_bannerID, kBannerWidth, kBannerHeight);
}

void MediationAdsService::ShowBanner(bool isRemoveAdsNow) {
    if (isRemoveAdsNow) {
        app_.log().Info("Show Banner When Remove Ads");
        return;
    }
    // Without a loaded banner this call just requests one, within the window.
    if (_isBannerLoaded)
        network_.ShowBanner(_bannerID, true);
    else
        RequestBanner();
}

void MediationAdsService::HideBanner() {
    if (_isBannerLoaded) network_.ShowBanner(_bannerID, false);
}

void MediationAdsService::DestroyBanner(bool isRemoveAdsNow) {
    // With nothing loaded there is nothing to replace either, so no request follows.
    if (!_isBannerLoaded) return;
    app_.log().Info("Destroy Banner");
    network_.DestroyBanner(_bannerID);
    _isBannerLoaded = false;
    // True ends here without a replacement; false asks for a new banner, which the window may
    // still hold back.
    if (isRemoveAdsNow) {
        app_.log().Info("Error Remove Ads");
        return;
    }
    RequestBanner();
}

void MediationAdsService::RequestInterstitial() {
    // An empty id switches the format off, so the request is dropped silently.
    if (!_interstitalID.empty()) network_.RequestInterstitial(_interstitalID);
}

bool MediationAdsService::ShowInterstitial() {
    if (!_isInterstitalVideoLoaded) {
        app_.log().Info("Ad not loaded. Click load to request an ad.");
        return false;
    }
    // Cleared before the network call, so that a load event raised during it is not overwritten.
    _isInterstitalVideoLoaded = false;
    network_.ShowInterstitial(_interstitalID);
    return true;
}

// Called after a video closes and by the rewarded module's retry timer.
void MediationAdsService::RequestRewardedVideo() {
    if (!_rewardID.empty()) network_.RequestRewardedVideo(_rewardID);
}

bool MediationAdsService::ShowRewardedVideo() {
    if (!_isRewardVideoLoaded) {
        app_.log().Info("Ad not loaded. Click load to request an ad.");
        return false;
    }
    // Cleared first for the same reason as with interstitials; a second show has to wait for
    // another load event.
    _isRewardVideoLoaded = false;
    network_.ShowRewardedVideo(_rewardID);
    return true;
}

}  // namespace game
