#pragma once
// A local ad network in place of an ad mediation SDK: banners, interstitials and rewarded
// videos load after a set latency and fill at a set rate (or fail with a set error), and a
// shown interstitial or video is a visible full-screen placeholder with a countdown. Its clock
// is injectable so the game's ad rules can be tested over minutes of simulated time.

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/event.h"

namespace platform {

struct AdNetworkSettings {
    double fillRate = 1.0;      // share of load requests that fill (0..1)
    double loadLatency = 0.5;   // seconds from a request to its answer
    std::string failure;        // when set, every load fails with this error
    double showSeconds = 5.0;   // length of a shown interstitial or video
    double readySeconds = 0.2;  // start-up time of the network
};

enum class AdFormat { Banner, Interstitial, Rewarded };
const char* AdFormatName(AdFormat f);

struct AdConsent {
    bool canCollectPersonalInfo = true;
    bool shouldShowConsentDialog = false;
    bool gdprKnown = false, gdprApplicable = false;
    std::string status = "Unknown";
};

class LocalAdNetwork {
  public:
    using Clock = std::function<double()>;    // real seconds
    using Reachable = std::function<bool()>;  // whether the device has a network

    LocalAdNetwork(AdNetworkSettings settings, Clock now, Reachable reachable, std::uint64_t seed);

    // Start-up: the ready callback is raised by Pump once readySeconds have passed.
    void Start(std::function<void()> onReady);
    void LoadAdapters(const std::vector<std::string>& units);

    void RequestBanner(const std::string& unit, int width, int height);
    void ShowBanner(const std::string& unit, bool show);
    void DestroyBanner(const std::string& unit);
    void RequestInterstitial(const std::string& unit);
    void ShowInterstitial(const std::string& unit);
    void RequestRewardedVideo(const std::string& unit);
    void ShowRewardedVideo(const std::string& unit);
    const AdConsent& consent() const { return consent_; }

    // Delivers every answer and placeholder step that is due by now.
    void Pump();
    // The player closes the shown placeholder; a video closed before its end grants nothing.
    void CloseShown();

    // What the placeholder shows now.
    bool showing() const { return shown_.active; }
    AdFormat shownFormat() const { return shown_.format; }
    double shownRemaining() const;
    bool bannerVisible() const { return bannerVisible_; }
    bool bannerLoaded() const { return bannerLoaded_; }

    // Requests sent, per format (for tests and the operator's view).
    int requests(AdFormat f) const;

    engine::Event<const std::string&, float> onBannerLoaded;
    engine::Event<const std::string&, const std::string&> onBannerFailed;
    engine::Event<const std::string&> onInterstitialLoaded;
    engine::Event<const std::string&, const std::string&> onInterstitialFailed;
    engine::Event<const std::string&> onInterstitialDismissed;
    engine::Event<const std::string&> onRewardedLoaded;
    engine::Event<const std::string&, const std::string&> onRewardedFailedToLoad;
    engine::Event<const std::string&, const std::string&> onRewardedFailedToPlay;
    engine::Event<const std::string&> onRewardedClosed;
    engine::Event<const std::string&, const std::string&, double> onRewardReceived;
    engine::Event<const std::string&, const std::string&> onImpression;
    // A placeholder was shown (format, unit).
    engine::Event<AdFormat, const std::string&> onShown;

  private:
    struct Pending {
        double due;
        AdFormat format;
        std::string unit;
    };
    struct Shown {
        bool active = false;
        AdFormat format = AdFormat::Interstitial;
        std::string unit;
        double ends = 0;
    };
    void Request(AdFormat f, const std::string& unit);
    void Answer(const Pending& p);
    void Finish(bool watchedWhole);

    AdNetworkSettings settings_;
    Clock now_;
    Reachable reachable_;
    std::mt19937_64 rng_;
    AdConsent consent_;
    std::function<void()> onReady_;
    double readyAt_ = -1;
    std::vector<Pending> pending_;
    std::map<AdFormat, bool> loaded_;
    std::map<AdFormat, int> requests_;
    bool bannerLoaded_ = false, bannerVisible_ = false;
    Shown shown_;
};

}  // namespace platform
