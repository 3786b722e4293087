// The ad rules over the local ad network, on a manual clock: spacing of interstitials, the
// banner's request window, retry back-offs, the supporter rule and rewarded videos.

#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/ui/element_name.h"
#include "platform/local_ad_network.h"
#include "services/ad_modules.h"
#include "services/ads_manager.h"
#include "services/mediation_ads_service.h"

namespace {

using platform::AdFormat;

// Builds an app with setting overrides, creates the ads manager in it and steps 0.1 s frames, so
// that the ad rules can be read off request counts and show results. Overrides go in before
// AdsManager::Create, so they are in place when it sets itself up. The constructor then runs one
// second, which counts towards the waits the tests measure.
struct AdsApp {
    explicit AdsApp(std::vector<std::string> settings = {}) {
        engine::AppOptions o;
        o.clock = clock;
        app = std::make_unique<engine::App>(o);
        scope = std::make_unique<engine::AppScope>(*app);
        for (auto& s : settings) app->settings().AddOverride(s);
        ads = &game::AdsManager::Create(*app);
        Seconds(1);  // the network starts
    }
    // Steps real time in frames of 0.1 s.
    void Seconds(double s) {
        // Adding 0.5 rounds to the nearest frame, so a product just below a whole number loses no
        // frame: 1.5 s gives 15.
        for (int i = 0, n = static_cast<int>(s * 10 + 0.5); i < n; ++i) app->StepFrames(1, 0.1);
    }
    platform::LocalAdNetwork& net() { return *ads->network(); }
    // Seconds until the network sees the next request of a format (-1 past the limit).
    double UntilNextRequest(AdFormat f, double limit = 120) {
        // The wait is measured from this call, so it equals a full back-off only if the call
        // starts right after a request.
        int before = Requests(f);
        for (double t = 0; t < limit; t += 0.1) {
            app->StepFrames(1, 0.1);
            if (Requests(f) > before) return t + 0.1;
        }
        return -1;
    }
    int Requests(AdFormat f) { return net().requests(f); }

    // Declared before the app and the scope because members are destroyed in reverse: the scope
    // goes first, then the app, then the clock.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::AppScope> scope;
    game::AdsManager* ads = nullptr;
};

TEST(Interstitials, NoneInTheFirst150SecondsThenAtMostOneEvery150) {
    AdsApp a;
    ASSERT_TRUE(a.ads->isInit());
    // With the constructor's second this is 101 s, still inside the first 150; the next 51 s bring
    // it to 152.
    a.Seconds(100);
    EXPECT_FALSE(a.ads->OnRequestShowInterstitial());
    a.Seconds(51);
    EXPECT_TRUE(a.ads->OnRequestShowInterstitial());
    EXPECT_TRUE(a.net().showing());
    a.net().CloseShown();
    a.Seconds(100);
    // An unchanged count shows that the refusal came from the spacing rule and not from a failed
    // request.
    int before = a.Requests(AdFormat::Interstitial);
    EXPECT_FALSE(a.ads->OnRequestShowInterstitial()) << "100 s after the last one";
    EXPECT_EQ(a.Requests(AdFormat::Interstitial), before) << "refused without asking the network";
    a.Seconds(51);
    EXPECT_TRUE(a.ads->OnRequestShowInterstitial());
}

TEST(Interstitials, TheServersSpacingReplacesTheDefault) {
    AdsApp a;
    // The call returns a reference to the app's own spacing value, so assigning to it takes effect
    // without recreating the module.
    game::InterstitialAdModule::DelayShowInterstitial(*a.app) = 30;
    a.Seconds(31);
    EXPECT_TRUE(a.ads->OnRequestShowInterstitial());
}

TEST(Interstitials, LoadFailuresBackOffByFifteenSecondStepsOrFiveWithoutNetwork) {
    // With no latency the first request fails within the constructor's second, so the counter
    // already stands at 1.
    AdsApp a({"ads.failure=no inventory", "ads.load_latency=0"});
    auto* mod = a.ads->interstitialAdMod();
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->interstitialRequestFailedCounter, 1);
    // Part of the first 15 s wait has already passed, so this call just runs it out; the measured
    // waits then start at a request.
    a.UntilNextRequest(AdFormat::Interstitial);
    // Each failure answers at once; the next request waits 15, 30, then 45 s.
    for (int wait : {30, 45}) EXPECT_NEAR(a.UntilNextRequest(AdFormat::Interstitial), wait, 0.25) << wait;
    a.app->device().SetForcedOffline(true);
    // Runs out the wait that was already pending when the network went away, so that the next one
    // measured began offline.
    a.UntilNextRequest(AdFormat::Interstitial);
    int counter = mod->interstitialRequestFailedCounter;
    EXPECT_NEAR(a.UntilNextRequest(AdFormat::Interstitial), 5, 0.25) << "5 s without network";
    EXPECT_EQ(mod->interstitialRequestFailedCounter, counter) << "the counter stays";
}

TEST(Banner, FiveShowsWithinTenSecondsSendOneRequest) {
    // The load stays unanswered for the whole test, so the second request can come only from the
    // window passing, not from a finished load.
    AdsApp a({"ads.load_latency=30"});
    // The shows fall at 0, 1.5, 3, 4.5 and 6 s and the loop ends at 7.5 s; 3 s more make 10.5,
    // past the 10 s window.
    for (int i = 0; i < 5; ++i) {
        a.ads->ShowBanner();
        a.Seconds(1.5);
    }
    EXPECT_EQ(a.Requests(AdFormat::Banner), 1);
    a.Seconds(3);
    a.ads->ShowBanner();
    EXPECT_EQ(a.Requests(AdFormat::Banner), 2) << "the window has passed";
}

TEST(Banner, ALoadedBannerShowsOnlyOnTheNextShowAndASupporterLosesIt) {
    AdsApp a;
    a.ads->ShowBanner();
    a.Seconds(1);
    EXPECT_TRUE(a.net().bannerLoaded());
    EXPECT_FALSE(a.net().bannerVisible()) << "hidden when it loads";
    a.ads->ShowBanner();
    EXPECT_TRUE(a.net().bannerVisible());
    a.Seconds(0.2);
    EXPECT_TRUE(engine::FindElement(*a.app, "ad.banner")->activeInHierarchy());

    a.ads->ActiveAds(false);  // supporter level 3 or more
    EXPECT_FALSE(a.net().bannerLoaded()) << "destroyed, not just hidden";
    EXPECT_EQ(a.ads->bannerAdMod(), nullptr);
    EXPECT_EQ(a.ads->interstitialAdMod(), nullptr);
    // Well past the 150 s spacing, so the refusal below is due to the supporter switch and not the
    // timer.
    a.Seconds(200);
    EXPECT_FALSE(a.ads->OnRequestShowInterstitial());
    a.ads->ShowBanner();
    EXPECT_FALSE(a.net().bannerVisible());
    bool rewarded = false;
    a.ads->RequestShowRewardedAds([&] { rewarded = true; }, [] {});
    a.Seconds(6);
    EXPECT_TRUE(rewarded) << "rewarded videos stay for supporters";

    a.ads->ActiveAds(true);
    EXPECT_NE(a.ads->bannerAdMod(), nullptr) << "switching back recreates the modules";
}

TEST(RewardedVideos, AWholeVideoGrantsOnceAndOneClosedEarlyGrantsNothing) {
    AdsApp a({"ads.show_seconds=5"});
    int completed = 0, failed = 0;
    a.ads->RequestShowRewardedAds([&] { ++completed; }, [&] { ++failed; });
    // 2 s is inside the 5 s video; 4 s more take it past the end.
    a.Seconds(2);
    EXPECT_TRUE(engine::FindElement(*a.app, "ad.close")->activeInHierarchy()) << "the placeholder is up";
    a.Seconds(4);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(a.net().showing());

    a.Seconds(1);  // the next video loads
    a.ads->RequestShowRewardedAds([&] { ++completed; }, [&] { ++failed; });
    a.Seconds(1);
    a.net().CloseShown();
    // Longer than the whole video, so a reward that still arrived late would be counted. Closing
    // early runs neither callback.
    a.Seconds(6);
    EXPECT_EQ(completed, 1) << "closed early";
    EXPECT_EQ(failed, 0);
}

TEST(RewardedVideos, WithoutAVideoTheRequestFailsAtOnceAndLoadsBackOffQuadratically) {
    AdsApp a({"ads.failure=no inventory", "ads.load_latency=0"});
    int failed = 0;
    // No frame is stepped before the check, so the failure callback has to run inside the request
    // itself.
    a.ads->RequestShowRewardedAds([] {}, [&] { ++failed; });
    EXPECT_EQ(failed, 1);
    auto* mod = a.ads->rewardedAdMod();
    EXPECT_EQ(mod->rewardedVideoRequestFailedCounter, 1);
    // Uses up the rest of the first wait, 12 x 1 x 1 = 12 s, which began in the constructor.
    a.UntilNextRequest(AdFormat::Rewarded);
    // Waits of 12 x n x n seconds: 48 after the second failure, 108 after the third.
    EXPECT_NEAR(a.UntilNextRequest(AdFormat::Rewarded), 48, 0.25);
    EXPECT_NEAR(a.UntilNextRequest(AdFormat::Rewarded, 200), 108, 0.25);
}

TEST(AdsManager, EmptyUnitIdsSwitchTheirFormatOff) {
    AdsApp a({"ads.interstitial_id=", "ads.reward_id="});
    // Past the 150 s spacing, so the refusal comes from the empty unit id.
    a.Seconds(200);
    EXPECT_FALSE(a.ads->OnRequestShowInterstitial());
    bool failed = false;
    a.ads->RequestShowRewardedAds([] {}, [&] { failed = true; });
    EXPECT_TRUE(failed);
    EXPECT_NE(a.ads->bannerAdMod(), nullptr);
}

}  // namespace
