/*
 * Holds fixed values and texts shared across the game, all as static members, so no object is ever
 * needed. Everything is a compile-time constant except PERCENT_TAX_PER_GAME, a single mutable
 * variable shared by the whole program. KillReward reads that variable at each call, so its result
 * follows the tax in force at that moment and should not be kept across a change of configuration.
 */
#pragma once
// Game-wide constants: scene names, dialog titles and messages, economy numbers, camera and ping
// limits, the multiplayer regions, sprite names and the tax taken from match payouts.

#include <array>
#include <string_view>

namespace game {

struct Constants {
    // The digit that starts each scene name equals the index constant below it; change the two
    // together.
    static constexpr const char* LOGIN_SCENE_NAME = "0_Login";
    static constexpr int LOGIN_SCENE_INDEX = 0;
    static constexpr const char* MAINMENU_SCENE_NAME = "1_MainMenu";
    static constexpr int MAINMENU_SCENE_INDEX = 1;

    static constexpr const char* INFORMATION_TITTLE = "Information";
    static constexpr const char* ERROR_TITTLE = "Error";
    static constexpr const char* SUCCESS_TITTLE = "Success";
    static constexpr const char* CONNECTION_FAILED_MESSAGE = "Connection failed. \nPlease try again.";
    static constexpr const char* ERROR_BUY_ITEM_MESSAGE = "You don't have enough tokens to buy it!";
    static constexpr const char* SUCCESSFUL_BUY_ITEM_MESSAGE = "Successful";
    static constexpr const char* FIND_MATCH_TEXT = "Find Match ...";
    static constexpr float TIME_FADDING_POPUP = 0.25f;
    static constexpr float TIME_DEATH_MATCH = 600.0f;
    static constexpr int ENTRY_TOKEN_JOIN_GAME = 100;

    // Starting value of the mutable rate below, a fraction and not a percentage: 0.1 makes
    // KillReward return 100 - 10 = 90, and 0.25 would make it 75.
    static constexpr float PERCENT_TAX_PER_GAME_DEFAULT = 0.1f;
    // Share withheld from a kill's reward; the server's game configuration replaces it.
    static inline float PERCENT_TAX_PER_GAME = PERCENT_TAX_PER_GAME_DEFAULT;

    static constexpr int EVENT_GET_KILL = 0;
    static constexpr int MAX_POWERUP_BULLET = 5;
    static constexpr int MAX_POWERUP_SHIELD = 3;
    static constexpr float MIN_CAMERA_HEIGHT = 3;
    static constexpr float MAX_CAMERA_HEIGHT = 17;
    static constexpr float MIN_CAMERA_DISTANCE = 7;
    static constexpr float MAX_CAMERA_DISTANCE = 13;
    static constexpr int MAX_HIGH_PING = 100;
    static constexpr int MAX_LOW_PING = 170;
    // The count is part of the type: a fourth region will not compile until the 3 is raised, and
    // removing one without lowering it leaves an empty entry at the end.
    static constexpr std::array<std::string_view, 3> REGIONS = {"eu", "asia", "us"};
    // {0} is a placeholder in plain text. Nothing here fills it in, so code that shows such a
    // message has to substitute the value first.
    static constexpr const char* LEFT_ROOM_MESSAGE = "{0} has left the room";
    static constexpr const char* JOINED_ROOM_MESSAGE = "{0} joined the room";
    // Ends in a space so that whatever is appended stays apart from the label.
    static constexpr const char* PLAYER_LIVE_TEXT = "PLAYERS LIVE: ";
    static constexpr const char* GUEST_COIN_SPRITE_NAME = "guest_coin";
    static constexpr const char* CARROWEN_COIN_SPRITE_NAME = "coin2";
    static constexpr float INTERVAL_UPDATE_PING = 5.0f;
    static constexpr int MAX_HIGH_PING_FOR_MASTER_CLIENT = 60;
    static constexpr int MAX_HEALTH = 10;

    // A marker and not a quantity: a plain "hearts < MaxHeart" is false for every count from zero
    // up, so test for -1 before comparing.
    static constexpr int MaxHeart = -1;  // no cap
    static constexpr int TimeToNextLife = 600;
    static constexpr int InviteFriednHeartAmount = 5;
    static constexpr int WatchAdsHeartAmount = 1;
    static constexpr int AmountTurnPerAds = 15;
    static constexpr int WatchAdsTokenAmount = 15;
    static constexpr const char* RECIEVE_HEART_REWARD_BY_ADS = "Received {0} life";
    static constexpr const char* RECIEVE_TOKEN_REWARD_BY_ADS = "Received {0} token";
    static constexpr const char* ADS_FAILED = "Load Ads Failed";
    static constexpr const char* PLAYPRE_KEY_FIRST_OPEN_APP = "first_open_app";
    static constexpr const char* INVITE_SUCCESS_NOTICE = "You got {0} Hearts from invite friend";
    static constexpr int AMOUNT_ADS_UNLOCK_BALL_SKIN = 3;
    // Android package identifiers, which must match the installed apps letter for letter.
    static constexpr const char* FACEBOOK_MESSAGER_PACKAGE_NAME = "com.facebook.orca";
    static constexpr const char* FACEBOOK_MESSAGER_LITE_PACKAGE_NAME = "com.facebook.mlite";
    // Default of the setting "game.default_referral_link": the daily-rewards page.
    static constexpr const char* DEFAULT_REFERRAL_LINK = "http://127.0.0.1:8080/daily-rewards";
    static constexpr const char* RETURN_TO_MAIN_MENU_SCREEN = "Return to main menu screen?";
    // Variant of the question above for the case where leaving still costs a heart.
    static constexpr const char* RETURN_TO_MAIN_MENU_SCREEN_REMOVE_HEART =
        "Return to main menu screen? You still lose one heart.";

    // Tokens a kill pays after tax: 100 - trunc(100 x tax).
    static int KillReward() { return 100 - static_cast<int>(100 * PERCENT_TAX_PER_GAME); }
};

}  // namespace game
