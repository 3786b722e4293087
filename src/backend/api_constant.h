// Constants of the game API: paths, operation names, status codes, error types and memos.
#pragma once

namespace game {

struct APIConstant {
    // Default of the setting "api.server_host_url" (the base URL, written with a closing "/").
    static constexpr const char* SERVER_HOST_URL = "http://127.0.0.1:8080/";
    static constexpr const char* GAME_NAME = "rivetfall";

    static constexpr const char* API_AUTH = "/api/auth/rivetfall";
    static constexpr const char* API_GAME = "/api/game/rivetfall";
    static constexpr const char* API_GAME_GUEST = "/api/game/rivetfall-guest";
    static constexpr const char* API_NET_TIME = "/api/game/rivetfall/status";
    // The server's e-mail registration form (a page, not an API path), joined to the base URL.
    static constexpr const char* PAGE_REGISTER = "auth/register";
    static constexpr const char* FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";

    // Sent as EventName in the envelope, so the spelling must match what the server expects.
    static constexpr const char* EVENT_EMAIL_LOGIN = "EmailLogin";
    static constexpr const char* EVENT_SOCIAL_LOGIN = "SocialLogin";
    static constexpr const char* EVENT_GET_USER = "GetUserMobile";
    static constexpr const char* EVENT_UPDATE_USER = "UpdateUser";
    static constexpr const char* EVENT_GET_LEADERBOARD = "GetLeaderboard";
    static constexpr const char* EVENT_GET_INVITE_REWARD = "GetInviteReward";
    static constexpr const char* EVENT_GAME_ANALYTICS = "GameAnalytics";
    // Beyond the original events: ends the access token on the server at sign-out.
    static constexpr const char* EVENT_SIGN_OUT = "SignOut";

    static constexpr int REQUEST_CODE_SUCCESS = 200;
    static constexpr int REQUEST_CODE_GET_USER_SUCCESS = 201;
    static constexpr int REQUEST_CODE_BAD_REQUEST = 202;
    static constexpr int REQUEST_CODE_SERVER_DOWN = 521;
    // Answers of the registration form: a refusal with its reason, and too many new accounts.
    static constexpr int REQUEST_CODE_BAD_REQUEST_PAGE = 400;
    static constexpr int REQUEST_CODE_TOO_MANY_REQUESTS = 429;

    static constexpr int ERROR_TYPE_ACCOUNT_DOES_NOT_EXIST = 0;
    // The only error type that leads to an automatic sign-out.
    static constexpr int ERROR_TYPE_GAME_SESSION_ERROR = 4;
    static constexpr int ERROR_TYPE_GAME_VERSION_OUTDATED = 5;

    static constexpr int TIER_FREE = 0;
    static constexpr int TIER_CASUAL = 3;
    static constexpr int TIER_HARDCORE = 4;

    // Seconds of real time the loading panel stays up before that sign-out.
    static constexpr float DELAY_TIME_LOGOUT_GAME_SESSION_ERROR = 5.0f;
    static constexpr float TOAST_SECONDS = 5.0f;

    static constexpr const char* MEMO_EVENT_NAME_IN_PLAY = "Token from play";
    static constexpr const char* MEMO_EVENT_NAME_GAME_PURCHASE_HEART = "GamePurchase Heart";
    static constexpr const char* RESPONSE_OTHER_ERROR_MSG = "Something went wrong";
    static constexpr const char* RESPONSE_CAN_NOT_CONNECT_TO_SERVER = "Can't connect to the server!";
    static constexpr const char* LOADING_TEXT = "Loading...";
};

}  // namespace game
