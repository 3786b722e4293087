#pragma once
// The bridge to a hosting web page; its operations do nothing outside a web build.

#include <string>

namespace game {

struct WebNative {
    static void ShowRewardAds() {}
    static void RequestAuthencationData() {}
    static void SendInvite(int) {}
    static void SendGameSessionInactive() {}
    // The hosting page's web domain: the setting "web.domain" of the App running now.
    static std::string GetWebDomain();
};

}  // namespace game
