/*
 * Turns the player's referral link into a share text and hands it to the device's share sheet,
 * either unrestricted or limited to the installed Messenger apps, with a store page as the
 * fallback; a separate path copies the daily-rewards link to the clipboard.
 */
#include "account/social_service.h"

#include "engine/core/app.h"
#include "menus/share_ui_manager.h"
#include "persistence/constants.h"
#include "persistence/save_game_manager.h"
#include "platform/share_sheet.h"

namespace game {

std::string SocialService::ShareText() {
    return "Come and claim daily reward!! " + SaveGameManager::Instance().ReferralLink();
}

void SocialService::Share(const Callback& callback) {
    platform::ShareSheet::Of(*engine::App::Current()).Open("Share", "Carrowen", ShareText(), {}, callback);
}

bool SocialService::FacebookGameRequest(const Callback& callback) {
    std::vector<std::string> apps;
    for (const char* package :
         {Constants::FACEBOOK_MESSAGER_LITE_PACKAGE_NAME, Constants::FACEBOOK_MESSAGER_PACKAGE_NAME})
        if (IsHaveApp(package)) apps.push_back(package);
    // An empty list must not reach Open: Share passes one for the sheet that is not limited to
    // certain apps.
    if (!apps.empty()) {
        platform::ShareSheet::Of(*engine::App::Current())
            .Open("Share", "Carrowen", ShareText(), apps, callback);
        return true;
    }
    engine::App::Current()->device().OpenURL(MESSENGER_STORE_LINK);
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ShowToast("Failed", 1.5f);
    return false;
}

// Only fills the clipboard; no sheet opens and there is no result to wait for.
void SocialService::ShareFacebookLink() {
    engine::App& app = *engine::App::Current();
    app.device().SetClipboard("Check it out!\nFlow Carrowen\n" +
                              app.settings().GetString("game.daily_rewards_link", DAILY_REWARDS_LINK));
}

bool SocialService::IsHaveApp(const std::string& packageName) {
    return platform::ShareSheet::Of(*engine::App::Current()).IsInstalled(packageName);
}

}  // namespace game
