/*
 * Gives the tracking enumerations their text names by using each value as an index into a table,
 * so every table must follow the order of its enumeration.
 */
#include "services/tracking_types.h"

namespace game {
namespace {
// N comes from the array itself, so the bound follows the table. The sign is tested before the
// cast, which would turn -1 into a huge index. For ten event names, 8 gives "SPIN" and 10 gives
// "UNKNOWN".
template <std::size_t N>
const char* NameOf(const char* const (&names)[N], int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < N ? names[i] : "UNKNOWN";
}
}  // namespace

const char* TrackingEventName(TrackingEventID id) {
    static const char* const names[] = {"START_ROUND",   "END_ROUND",   "USE_HEART", "WATCH_ADS",
                                        "INVITE_FRIEND", "CLICK_GIFT",  "BUY_ITEM",  "INVITATION_GIFT",
                                        "SPIN",          "PLAYER_SCORE"};
    return NameOf(names, static_cast<int32_t>(id));
}

const char* ActionLocationName(ActionLocation v) {
    static const char* const names[] = {"NONE", "IN_GAME", "AT_HOME"};
    return NameOf(names, static_cast<int32_t>(v));
}

const char* ShareTypeName(ShareType v) {
    static const char* const names[] = {"NONE", "EMAIL", "SOCIAL"};
    return NameOf(names, static_cast<int32_t>(v));
}

const char* BuyTypeName(BuyType v) {
    static const char* const names[] = {"NONE",           "BUY_HEART",    "BUY_SHIELD",
                                        "BUY_GREEN_AMMO", "BUY_RED_AMMO", "BUY_SKIN"};
    return NameOf(names, static_cast<int32_t>(v));
}

}  // namespace game
