#pragma once
// The tracked player actions and the enumerations their data carry (sent as 32-bit integers).

#include <cstdint>
#include <string>
#include <variant>

namespace game {

enum class TrackingEventID : int32_t {
    START_ROUND = 0,
    END_ROUND = 1,
    USE_HEART = 2,
    WATCH_ADS = 3,
    INVITE_FRIEND = 4,
    CLICK_GIFT = 5,
    BUY_ITEM = 6,
    INVITATION_GIFT = 7,
    SPIN = 8,
    PLAYER_SCORE = 9,
};
enum class ActionLocation : int32_t { NONE = 0, IN_GAME = 1, AT_HOME = 2 };
enum class ShareType : int32_t { NONE = 0, EMAIL = 1, SOCIAL = 2 };
enum class BuyType : int32_t {
    NONE = 0,
    BUY_HEART = 1,
    BUY_SHIELD = 2,
    BUY_GREEN_AMMO = 3,
    BUY_RED_AMMO = 4,
    BUY_SKIN = 5
};

const char* TrackingEventName(TrackingEventID id);
const char* ActionLocationName(ActionLocation v);
const char* ShareTypeName(ShareType v);
const char* BuyTypeName(BuyType v);

// One boxed element of an event's data: a number, one of the enumerations, or (wrongly) text.
using TrackValue = std::variant<int32_t, ActionLocation, ShareType, BuyType, std::string>;

}  // namespace game
