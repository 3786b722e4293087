#pragma once
// Sharing the player's invitation link. On this desktop build the share sheet's stand-in puts
// the text on the clipboard and reports success; no Messenger app is ever installed.

#include <functional>
#include <string>

namespace game {

class SocialService {
  public:
    static constexpr const char* MESSENGER_STORE_LINK = "market://details?id=com.facebook.orca";
    static constexpr const char* DAILY_REWARDS_LINK = "http://127.0.0.1:8080/daily-rewards";

    // The share text: "Come and claim daily reward!! " followed by the invitation link.
    static std::string ShareText();
    static void Share(const std::function<void(bool)>& callback);
    static void FacebookGameRequest(const std::function<void(bool)>& callback);
    static void ShareFacebookLink();
    static bool IsHaveApp(const std::string& packageName);
};

}  // namespace game
