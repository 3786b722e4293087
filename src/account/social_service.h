#pragma once
// Sharing the player's invitation link through the device's share sheet, or through the
// Messenger apps only. On a desktop no Messenger app is installed unless the share sheet's
// settings say so: the social share then opens Messenger's store page, shows "Failed" and
// reports no result.

#include <functional>
#include <string>

namespace game {

class SocialService {
  public:
    using Callback = std::function<void(const std::string& result)>;
    static constexpr const char* MESSENGER_STORE_LINK = "market://details?id=com.facebook.orca";
    static constexpr const char* DAILY_REWARDS_LINK = "http://127.0.0.1:8080/daily-rewards";
    static constexpr const char* SHARED = "shared";

    // The share text: "Come and claim daily reward!! " followed by the invitation link.
    static std::string ShareText();
    // The callback gets the sheet's result ("shared" when the player shared).
    static void Share(const Callback& callback);
    // False when no Messenger app is installed: the store page and the toast "Failed" are
    // shown instead and the callback is never called.
    static bool FacebookGameRequest(const Callback& callback);
    static void ShareFacebookLink();
    static bool IsHaveApp(const std::string& packageName);
};

}  // namespace game
