#include "account/social_service.h"

#include "engine/core/app.h"
#include "menus/share_ui_manager.h"
#include "persistence/constants.h"
#include "persistence/save_game_manager.h"

namespace game {

std::string SocialService::ShareText() {
    return "Come and claim daily reward!! " + SaveGameManager::Instance().ReferralLink();
}

void SocialService::Share(const std::function<void(bool)>& callback) {
    engine::App::Current()->device().SetClipboard(ShareText());
    if (callback) callback(true);
}

void SocialService::FacebookGameRequest(const std::function<void(bool)>& callback) {
    if (IsHaveApp(Constants::FACEBOOK_MESSAGER_LITE_PACKAGE_NAME) ||
        IsHaveApp(Constants::FACEBOOK_MESSAGER_PACKAGE_NAME)) {
        Share(callback);
        return;
    }
    engine::App::Current()->device().OpenURL(MESSENGER_STORE_LINK);
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ShowToast("Failed", 1.5f);
}

void SocialService::ShareFacebookLink() {
    engine::App& app = *engine::App::Current();
    app.device().SetClipboard("Check it out!\nFlow Carrowen\n" +
                              app.settings().GetString("game.daily_rewards_link", DAILY_REWARDS_LINK));
}

bool SocialService::IsHaveApp(const std::string& packageName) {
    return false;
}

}  // namespace game
