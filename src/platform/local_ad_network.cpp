/*
 * Simulates loading and showing ads against the injected clock. Requests only queue an entry with
 * a due time; Pump later turns due entries into loaded or failed events and ends a placeholder
 * whose time is up. A loaded interstitial or video is used up by showing it, and only one
 * placeholder can be up at a time. Nothing advances between pumps, so the owner has to call Pump
 * regularly.
 */
#include "platform/local_ad_network.h"

#include <algorithm>

namespace platform {

const char* AdFormatName(AdFormat f) {
    switch (f) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    return "unknown";
}

LocalAdNetwork::LocalAdNetwork(AdNetworkSettings settings, Clock now, Reachable reachable, std::uint64_t seed)
    : settings_(std::move(settings)), now_(std::move(now)), reachable_(std::move(reachable)), rng_(seed) {
    // Clamped so that the random draw in Answer has a meaningful limit and no answer or ending
    // falls before its start.
    settings_.fillRate = std::clamp(settings_.fillRate, 0.0, 1.0);
    settings_.loadLatency = std::max(0.0, settings_.loadLatency);
    settings_.showSeconds = std::max(0.0, settings_.showSeconds);
}

void LocalAdNetwork::Start(std::function<void()> onReady) {
    onReady_ = std::move(onReady);
    readyAt_ = now_() + settings_.readySeconds;
}

void LocalAdNetwork::LoadAdapters(const std::vector<std::string>&) {}

void LocalAdNetwork::RequestBanner(const std::string& unit, int, int) {
    Request(AdFormat::Banner, unit);
}

void LocalAdNetwork::ShowBanner(const std::string&, bool show) {
    // Showing before the banner has loaded has no lasting effect: a later load does not make it
    // visible, so this must be called again after onBannerLoaded.
    bannerVisible_ = show && bannerLoaded_;
}

void LocalAdNetwork::DestroyBanner(const std::string&) {
    bannerLoaded_ = false;
    bannerVisible_ = false;
}

void LocalAdNetwork::RequestInterstitial(const std::string& unit) {
    Request(AdFormat::Interstitial, unit);
}
void LocalAdNetwork::RequestRewardedVideo(const std::string& unit) {
    Request(AdFormat::Rewarded, unit);
}

void LocalAdNetwork::ShowInterstitial(const std::string& unit) {
    // Ignored without any event when nothing is loaded or another placeholder is up.
    if (!loaded_[AdFormat::Interstitial] || shown_.active) return;
    loaded_[AdFormat::Interstitial] = false;
    shown_ = {true, AdFormat::Interstitial, unit, now_() + settings_.showSeconds};
    onShown.Raise(AdFormat::Interstitial, unit);
    onImpression.Raise(unit, "{\"format\":\"interstitial\"}");
}

void LocalAdNetwork::ShowRewardedVideo(const std::string& unit) {
    if (!loaded_[AdFormat::Rewarded] || shown_.active) {
        // Failure is reported only for a missing video; a call made while another placeholder is
        // up is dropped silently.
        if (!shown_.active) onRewardedFailedToPlay.Raise(unit, "no video loaded");
        return;
    }
    // Spent at the start of the showing, so closing early also costs the video and a new request
    // is needed.
    loaded_[AdFormat::Rewarded] = false;
    shown_ = {true, AdFormat::Rewarded, unit, now_() + settings_.showSeconds};
    onShown.Raise(AdFormat::Rewarded, unit);
    onImpression.Raise(unit, "{\"format\":\"rewarded\"}");
}

int LocalAdNetwork::requests(AdFormat f) const {
    auto it = requests_.find(f);
    return it == requests_.end() ? 0 : it->second;
}

double LocalAdNetwork::shownRemaining() const {
    return shown_.active ? std::max(0.0, shown_.ends - now_()) : 0;
}

void LocalAdNetwork::Request(AdFormat f, const std::string& unit) {
    ++requests_[f];
    pending_.push_back({now_() + settings_.loadLatency, f, unit});
}

// Decides the outcome when the answer falls due, not when the request was made, so a network lost
// in between fails it. An unreachable network comes before the configured failure, and the random
// draw is made only when neither applies. The draw lies in [0, 1): a rate of 1 always fills, 0
// never does, and at 0.7 a draw of 0.69 fills while 0.7 does not.
void LocalAdNetwork::Answer(const Pending& p) {
    std::string error;
    if (reachable_ && !reachable_())
        error = "network unreachable";
    else if (!settings_.failure.empty())
        error = settings_.failure;
    else if (std::uniform_real_distribution<double>(0, 1)(rng_) >= settings_.fillRate)
        error = "no fill";
    if (!error.empty()) {
        switch (p.format) {
            case AdFormat::Banner:
                onBannerFailed.Raise(p.unit, error);
                break;
            case AdFormat::Interstitial:
                onInterstitialFailed.Raise(p.unit, error);
                break;
            case AdFormat::Rewarded:
                onRewardedFailedToLoad.Raise(p.unit, error);
                break;
        }
        return;
    }
    switch (p.format) {
        case AdFormat::Banner:
            bannerLoaded_ = true;
            onBannerLoaded.Raise(p.unit, 50.f);
            break;
        case AdFormat::Interstitial:
            loaded_[p.format] = true;
            onInterstitialLoaded.Raise(p.unit);
            break;
        case AdFormat::Rewarded:
            loaded_[p.format] = true;
            onRewardedLoaded.Raise(p.unit);
            break;
    }
}

void LocalAdNetwork::Pump() {
    double now = now_();
    if (readyAt_ >= 0 && now >= readyAt_) {
        // Cleared before the callback, so one Start gives one ready call.
        readyAt_ = -1;
        if (onReady_) onReady_();
    }
    // Answers raised here may queue new requests; those wait for a later pump.
    std::vector<Pending> due;
    // Moves the due entries to the back with both groups in request order. At time 2, due times 1,
    // 3, 2 become 3 | 1, 2. They leave pending_ before any is answered, because a handler that
    // makes a request appends to that vector and could invalidate a loop over it.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [&](const Pending& p) { return p.due > now; });
    due.assign(split, pending_.end());
    pending_.erase(split, pending_.end());
    for (const auto& p : due) Answer(p);
    if (shown_.active && now >= shown_.ends) Finish(true);
}

void LocalAdNetwork::CloseShown() {
    // Closing at or after the end still counts as watched whole, even if Pump has not yet ended
    // the showing.
    if (shown_.active) Finish(now_() >= shown_.ends);
}

void LocalAdNetwork::Finish(bool watchedWhole) {
    // The state is copied and cleared before any event, so handlers already see nothing showing
    // and may show the next ad at once.
    Shown s = shown_;
    shown_ = {};
    if (s.format == AdFormat::Interstitial) {
        onInterstitialDismissed.Raise(s.unit);
        return;
    }
    // The reward comes before the close event, so a close handler can already know whether one was
    // earned.
    if (watchedWhole) onRewardReceived.Raise(s.unit, "reward", 1.0);
    onRewardedClosed.Raise(s.unit);
}

}  // namespace platform
