#include "services/ads_manager.h"

namespace game {

AdsManager* AdsManager::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<AdsManager>() : nullptr;
}

void AdsManager::Awake() {
    app().ClaimPersistentInstance(this);
}

// No ad service has reported readiness in this build, so no format module exists: the banner
// stays away, no interstitial is shown and a rewarded video fails at once.
void AdsManager::ShowBanner() {
    app().log().Info("removed ads");
}

void AdsManager::HideBanner() {}

bool AdsManager::OnRequestShowInterstitial() {
    return false;
}

void AdsManager::RequestShowRewardedAds(std::function<void()>, std::function<void()> onFailed) {
    if (onFailed) onFailed();
}

void AdsManager::ActiveAds(bool isActive) {
    app().log().Info(std::string("Remove Ads: ") + (!isActive ? "True" : "False"));
    _isRemoveAds = !isActive;
}

}  // namespace game
