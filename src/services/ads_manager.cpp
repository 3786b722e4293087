/*
 * Owns the ad network, the service built on it and one module per ad format, and routes the game's
 * ad requests to them. Awake creates the network and starts it; its start callback builds the
 * service and then the modules, and Update drives them each frame. Until that callback has run,
 * requests find no module and take their fallback path. The remove-ads flag decides whether the
 * banner and interstitial modules exist, while the rewarded module stays. Since modules refer to
 * the service and the service to the network, they are torn down in that order.
 */
#include "services/ads_manager.h"

#include <cmath>

#include "engine/core/app.h"
#include "engine/ui/ui_factory.h"
#include "platform/ad_placeholder.h"
#include "platform/local_ad_network.h"
#include "services/ad_modules.h"
#include "services/mediation_ads_service.h"

namespace game {

// The constructors and destructor are defined here because the header only forward-declares the
// types held by unique_ptr, and destroying those needs the complete types.
AdsManager::AdsManager() = default;
// A copy (a cloned object) starts without a service; it destroys itself as a newcomer.
AdsManager::AdsManager(const AdsManager& o)
    : Behaviour(o),
      AppID(o.AppID),
      BannerID(o.BannerID),
      InterstitialID(o.InterstitialID),
      RewardID(o.RewardID) {}
AdsManager::~AdsManager() = default;

AdsManager* AdsManager::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<AdsManager>() : nullptr;
}

// Calling this again is harmless: the registered instance is returned and no second object is
// made.
AdsManager& AdsManager::Create(engine::App& app) {
    if (auto* existing = app.instances().Get<AdsManager>()) return *existing;
    engine::AppScope scope(app);
    return *app.CreateObject("AdsManager")->AddComponent<AdsManager>();
}

void AdsManager::Awake() {
    // An object that fails the claim stops here with network_ null, which also makes its Update
    // return at once.
    if (!app().ClaimPersistentInstance(this)) return;
    auto& s = app().settings();
    AppID = s.GetString("ads.app_id", "local-app");
    BannerID = s.GetString("ads.banner_id", "local-banner");
    InterstitialID = s.GetString("ads.interstitial_id", "local-interstitial");
    RewardID = s.GetString("ads.reward_id", "local-rewarded");
    platform::AdNetworkSettings ns;
    ns.fillRate = s.GetDouble("ads.fill_rate", 1.0);
    ns.loadLatency = s.GetDouble("ads.load_latency", 0.5);
    ns.failure = s.GetString("ads.failure", "");
    ns.showSeconds = s.GetDouble("ads.show_seconds", 5.0);
    engine::App* a = &app();
    network_ = std::make_unique<platform::LocalAdNetwork>(
        ns, [a] { return a->time().realtimeSinceStartup; },
        [a] { return a->device().internetReachability() != engine::NetworkReachability::NotReachable; },
        app().random().NextU32());
    // The event takes placement_ at the moment the ad is shown, so a request must store its
    // placement before asking a module to show.
    network_->onShown.Add([this](platform::AdFormat f, const std::string&) {
        app().events().Emit("ad_shown", {{"format", platform::AdFormatName(f)}, {"placement", placement_}});
    });
    // The placeholder's canvas lives as long as this manager.
    engine::GameObject* canvas = engine::CreateCanvas(app(), "AdCanvas");
    canvas_ = canvas;
    app().DontDestroyOnLoad(canvas);
    canvas->AddComponent<platform::AdPlaceholder>()->network = network_.get();
    // Coming back to the foreground counts as a break of its own, with the placement "resume".
    pauseHandler_ = app().lifecycle().onPause.Add([this](bool paused) {
        if (!paused && interstitialAdMod_) OnRequestShowInterstitial("resume");
    });
    // Started last, because the callback uses network_ and the listeners above should be in place
    // by then.
    network_->Start([this] { SdkInitialized(); });
}

void AdsManager::OnDestroy() {
    if (pauseHandler_) app().lifecycle().onPause.Remove(pauseHandler_);
    if (engine::GameObject* canvas = canvas_.get(); canvas && !canvas->IsDestroyed()) {
        // The placeholder holds a raw pointer to the network, so it is cleared before the network
        // is destroyed below.
        canvas->GetComponent<platform::AdPlaceholder>()->network = nullptr;
        app().Destroy(canvas);
    }
    bannerAdMod_.reset();
    interstitialAdMod_.reset();
    rewardedAdMod_.reset();
    AdsService_.reset();
    network_.reset();
    app().instances().ClearIf(this);
}

void AdsManager::Update() {
    if (!network_) return;
    network_->Pump();
    // Unscaled time keeps the retry timers independent of the game's time scale.
    float dt = app().time().unscaledDeltaTime;
    if (AdsService_) AdsService_->Tick();
    if (rewardedAdMod_) rewardedAdMod_->Tick(dt);
    if (interstitialAdMod_) interstitialAdMod_->Tick(dt);
}

void AdsManager::SdkInitialized() {
    UpdateConsentValues();
    AdsService_ = std::make_unique<MediationAdsService>(app(), *network_, BannerID, InterstitialID, RewardID);
    // The service asks for the flag through this function, so later changes to it are seen without
    // rebuilding the service.
    AdsService_->isRemoveAds = [this] { return _isRemoveAds; };
    _isInit = true;
    // The flag may have been set before the network started; then only the rewarded module is made
    // here.
    CreateMissingModules(!_isRemoveAds);
}

// Needs AdsService_ to exist, since each module takes a reference to it. Modules already present
// are kept with their counters and timers, so repeated calls are fine.
void AdsManager::CreateMissingModules(bool withBannerAndInterstitial) {
    if (!rewardedAdMod_ && !RewardID.empty())
        rewardedAdMod_ = std::make_unique<RewardedAdModule>(*AdsService_);
    if (!withBannerAndInterstitial) return;
    if (!bannerAdMod_ && !BannerID.empty()) bannerAdMod_ = std::make_unique<BannerAdModule>(*AdsService_);
    if (!interstitialAdMod_ && !InterstitialID.empty()) {
        engine::App* a = &app();
        interstitialAdMod_ = std::make_unique<InterstitialAdModule>(*a, *AdsService_, [a] {
            // Seconds to ticks of 100 ns: 2.5 s becomes 25,000,000.
            return static_cast<std::int64_t>(std::llround(a->time().realtimeSinceStartup * 1e7));
        });
    }
}

void AdsManager::ShowBanner() {
    if (!bannerAdMod_) {
        app().log().Info("removed ads");
        return;
    }
    bannerAdMod_->ShowBanner(_isRemoveAds);
}

void AdsManager::HideBanner() {
    if (bannerAdMod_) bannerAdMod_->HideBanner();
}

bool AdsManager::OnRequestShowInterstitial(std::string_view placement) {
    if (!interstitialAdMod_) return false;
    // Stored even when the module then declines to show, so it names the latest request.
    placement_ = std::string(placement);
    return interstitialAdMod_->ShowInterstitial();
}

void AdsManager::RequestShowRewardedAds(std::function<void()> onComplete, std::function<void()> onFailed,
                                        std::string_view placement) {
    if (!rewardedAdMod_) {
        // The caller gets its failure answer before this method returns, not on a later frame.
        if (onFailed) onFailed();
        return;
    }
    placement_ = std::string(placement);
    rewardedAdMod_->RequestShowRewardedAds(std::move(onComplete), std::move(onFailed));
}

void AdsManager::ActiveAds(bool isActive) {
    app().log().Info(std::string("Remove Ads: ") + (!isActive ? "True" : "False"));
    // The argument is the opposite of the stored flag: active ads mean remove-ads is false.
    SetIsRemoveAds(!isActive);
}

void AdsManager::SetIsRemoveAds(bool value) {
    if (value == _isRemoveAds) return;
    _isRemoveAds = value;
    if (value) {
        // The banner is destroyed through its module first, as nothing here could reach it after
        // the reset.
        if (bannerAdMod_) bannerAdMod_->DestroyBanner(true);
        bannerAdMod_.reset();
        interstitialAdMod_.reset();
        return;
    }
    // Before the service exists only the flag is kept, and SdkInitialized creates the modules from
    // it.
    if (AdsService_) CreateMissingModules(true);
}

void AdsManager::UpdateConsentValues() {
    if (!network_) return;
    const auto& c = network_->consent();
    _canCollectPersonalInfo = c.canCollectPersonalInfo;
    _currentConsentStatus = c.status;
    _shouldShowConsentDialog = c.shouldShowConsentDialog;
    // Empty means it is not yet known whether GDPR applies, which differs from a known false.
    _isGdprApplicable = c.gdprKnown ? std::optional<bool>(c.gdprApplicable) : std::nullopt;
}

void AdsManager::ConsentStatusChanged(const std::string& oldStatus, const std::string& newStatus,
                                      bool canCollectPersonalInfo) {
    _currentConsentStatus = newStatus;
    _canCollectPersonalInfo = canCollectPersonalInfo;
    // The dialog flag is not among the arguments, so it is read from the network; oldStatus serves
    // only the label.
    if (network_) _shouldShowConsentDialog = network_->consent().shouldShowConsentDialog;
    UpdateStatusLabel("Consent status changed from " + oldStatus + " to " + newStatus);
}

void AdsManager::SetConsentDialogLoaded(bool loaded) {
    _consentDialogLoaded = loaded;
    if (loaded) UpdateStatusLabel("Consent dialog loaded");
}

void AdsManager::UpdateStatusLabel(const std::string& message) {
    _status = message;
    app().log().Info("Status Label updated to: " + message);
}

}  // namespace game
