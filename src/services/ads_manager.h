#pragma once
// The single entry point for advertising. Formats run through modules that exist only once
// the ad service is ready and the format has a unit id; without a module a call does what the
// game expects of a missing format (no banner, no interstitial, a failed rewarded video).

#include <functional>
#include <string>

#include "engine/core/app.h"

namespace game {

class AdsManager : public engine::Behaviour<AdsManager> {
  public:
    std::string AppID, BannerID, InterstitialID, RewardID;

    // The instance of the App running now, or nullptr.
    static AdsManager* Instance();

    void ShowBanner();
    void HideBanner();
    // True when an interstitial was shown.
    bool OnRequestShowInterstitial();
    void RequestShowRewardedAds(std::function<void()> onComplete, std::function<void()> onFailed);
    void ActiveAds(bool isActive);
    bool IsRemoveAds() const { return _isRemoveAds; }

    void Awake() override;

  private:
    bool _isRemoveAds = false;
};

}  // namespace game
