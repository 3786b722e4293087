/*
 * Holds the steps that shop items share: price formatting, balance test, deduction, event record
 * and dialogs. CanAfford takes nothing and PayTokens tests nothing, so a caller runs CanAfford
 * first and pays only when it returned true. ReportPurchase reads the balances when it is called,
 * so it belongs after the payment and after any hearts were added. Dialogs go to the main menu
 * when one exists, otherwise to the HUD of the running app.
 */
#include "menus/shop/shop_purchase.h"

#include <fmt/format.h>

#include "backend/api_constant.h"
#include "engine/core/app.h"
#include "engine/core/game_object.h"
#include "hud/ui_game.h"
#include "match/game_manager.h"
#include "menus/main_menu/ui_main_menu.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "util/audio_manager.h"

namespace game {

std::string PriceText(int priceToken, bool isGuest) {
    return fmt::format("<sprite=\"{0}\" index=0>  {1}",
                       isGuest ? Constants::GUEST_COIN_SPRITE_NAME : Constants::CARROWEN_COIN_SPRITE_NAME,
                       priceToken);
}

std::string WithLineBreaks(std::string text) {
    // Each replacement shrinks two characters to one, so the search goes on at the next index: in
    // a\nb the match is at 1, and the following search starts at 2, on the b.
    for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 1))
        text.replace(at, 2, "\n");
    return text;
}

bool CanAfford(const char* kind, int id, int priceToken) {
    GameData& data = GameData::Instance();
    // A balance equal to the price is enough: 120 tokens buy an item that costs 120.
    if (data.Token() >= priceToken) return true;
    if (AudioManager* audio = AudioManager::GetInstance()) audio->Play2D(audio->buyFailedSFX);
    ShowShopInformation(Constants::ERROR_TITTLE, Constants::ERROR_BUY_ITEM_MESSAGE);
    engine::App::Current()->events().Emit(
        "purchase",
        {{"kind", kind}, {"id", id}, {"price", priceToken}, {"result", "refused"}, {"token", data.Token()}});
    return false;
}

void PayTokens(int priceToken) {
    GameData& data = GameData::Instance();
    data.SetToken(data.Token() - priceToken);
    data.SetTokenMemo(APIConstant::MEMO_EVENT_NAME_GAME_PURCHASE_HEART);
}

void ReportPurchase(const char* kind, int id, int priceToken, int amount) {
    GameData& data = GameData::Instance();
    engine::App::Current()->events().Emit("purchase", {{"kind", kind},
                                                       {"id", id},
                                                       {"price", priceToken},
                                                       {"amount", amount},
                                                       {"result", "bought"},
                                                       {"token", data.Token()},
                                                       {"heart", data.Heart()}});
}

void PlayBuySuccess() {
    if (AudioManager* audio = AudioManager::GetInstance()) audio->Play2D(audio->buySuccessSFX);
}

void ShowShopInformation(const std::string& title, const std::string& message) {
    // The early return keeps it to one dialog when both a menu and a HUD exist.
    if (UIMainMenu* menu = UIMainMenu::Instance()) {
        menu->ShowInformationPanel(title, message, {});
        return;
    }
    engine::App* app = engine::App::Current();
    // Without a running app or a HUD the message is silently dropped.
    if (UIGame* hud = app ? UIGame::Of(*app) : nullptr) hud->ShowInformationPanel(title, message);
}

void ShowShopItem(const std::string& title, const std::string& message, int amount, RewardType type) {
    if (UIMainMenu* menu = UIMainMenu::Instance()) {
        menu->ShowItemPanel(title, message, amount, static_cast<int>(type), {});
        return;
    }
    engine::App* app = engine::App::Current();
    if (UIGame* hud = app ? UIGame::Of(*app) : nullptr)
        hud->ShowItemPanel(title, message, amount, static_cast<int>(type));
}

}  // namespace game
