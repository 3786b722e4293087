#pragma once
// What every shop item shares: the price label, line breaks of catalogue texts, the balance
// check before a purchase, the report of a purchase, and the dialogs of the screen the shop is
// on (the main menu's, or inside a match the HUD's).

#include <string>

#include "menus/shop/shop_products.h"

namespace game {

// "<sprite="guest_coin" index=0>  120" for a guest, with "coin2" for a signed-in player.
std::string PriceText(int priceToken, bool isGuest);
// The two characters backslash-n become line breaks.
std::string WithLineBreaks(std::string text);

// True when the balance covers the price; otherwise plays the buy-failed sound, shows
// "Error" / "You don't have enough tokens to buy it!", records the refusal, and takes nothing.
bool CanAfford(const char* kind, int id, int priceToken);
// Takes the price from the balance with the shop's memo.
void PayTokens(int priceToken);
// Records a completed purchase (event "purchase") with the balance after it.
void ReportPurchase(const char* kind, int id, int priceToken, int amount);
void PlayBuySuccess();

void ShowShopInformation(const std::string& title, const std::string& message);
void ShowShopItem(const std::string& title, const std::string& message, int amount, RewardType type);

}  // namespace game
