#pragma once
// The single entry point for advertising. Formats run through modules that exist only once
// the ad service is ready and the format has a unit id; without a module a call does what the
// game expects of a missing format (no banner, no interstitial, a failed rewarded video).
// Players whose supporter level removes ads keep rewarded videos only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/ref.h"

namespace engine {
class GameObject;
}
namespace platform {
class LocalAdNetwork;
}

namespace game {

class BannerAdModule;
class InterstitialAdModule;
class MediationAdsService;
class RewardedAdModule;

class AdsManager : public engine::Behaviour<AdsManager> {
  public:
    // Unit ids and the app id; read from the settings "ads.*" when the object is created. An
    // empty unit id switches its format off.
    std::string AppID, BannerID, InterstitialID, RewardID;

    AdsManager();
    AdsManager(const AdsManager& o);
    ~AdsManager() override;

    // The instance of the App running now, or nullptr.
    static AdsManager* Instance();
    // Creates the App's persistent ads manager (with its local ad network) unless one exists.
    static AdsManager& Create(engine::App& app);

    void ShowBanner();
    void HideBanner();
    // True when an interstitial was shown; placement names the break it was asked for.
    bool OnRequestShowInterstitial(std::string_view placement = "break");
    void RequestShowRewardedAds(std::function<void()> onComplete, std::function<void()> onFailed,
                                std::string_view placement = "fortune_wheel");
    void ActiveAds(bool isActive);
    bool IsRemoveAds() const { return _isRemoveAds; }
    void SetIsRemoveAds(bool value);

    // The ad network reports that it has started.
    void SdkInitialized();
    void ConsentStatusChanged(const std::string& oldStatus, const std::string& newStatus,
                              bool canCollectPersonalInfo);
    bool ConsentDialogLoaded() const { return _consentDialogLoaded; }
    void SetConsentDialogLoaded(bool loaded);
    void UpdateStatusLabel(const std::string& message);
    void UpdateConsentValues();

    bool isInit() const { return _isInit; }
    const std::string& status() const { return _status; }
    MediationAdsService* AdsService() const { return AdsService_.get(); }
    platform::LocalAdNetwork* network() const { return network_.get(); }
    InterstitialAdModule* interstitialAdMod() const { return interstitialAdMod_.get(); }
    RewardedAdModule* rewardedAdMod() const { return rewardedAdMod_.get(); }
    BannerAdModule* bannerAdMod() const { return bannerAdMod_.get(); }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void CreateMissingModules(bool withBannerAndInterstitial);

    std::unique_ptr<platform::LocalAdNetwork> network_;
    std::unique_ptr<MediationAdsService> AdsService_;
    std::unique_ptr<BannerAdModule> bannerAdMod_;
    std::unique_ptr<InterstitialAdModule> interstitialAdMod_;
    std::unique_ptr<RewardedAdModule> rewardedAdMod_;
    bool _isRemoveAds = false;
    bool _isInit = false;
    std::string _status;
    bool _consentDialogLoaded = false;
    bool _canCollectPersonalInfo = false, _shouldShowConsentDialog = false;
    std::optional<bool> _isGdprApplicable;
    std::string _currentConsentStatus;
    std::string placement_;  // the break the shown ad was asked for
    engine::EventId pauseHandler_ = 0;
    engine::Ref<engine::GameObject> canvas_;  // the placeholder's own canvas
};

}  // namespace game
