#pragma once
// The one table of the game API, shared by the client (rf_backend) and the reference server:
// each event's name, the address it goes to, whether it needs the game session of the signed-in
// player, and the records its request carries and its answer returns. The client's event names
// and the server's known events and dispatch come from it; a server dispatches with a switch
// over ApiEvent, so an event added here without a handler does not build (-Wswitch).

#include <optional>
#include <string_view>

namespace api_schema {

enum class Endpoint { Auth, Game, Guest };

enum class ApiEvent {
    EmailLogin,
    SocialLogin,
    GetUserMobile,
    UpdateUser,
    GetLeaderboard,
    GetInviteReward,
    GameAnalytics,
    SignOut,
};

struct EventInfo {
    ApiEvent event;
    std::string_view name;     // the envelope's "EventName"
    Endpoint endpoint;         // where a signed-in player sends it
    bool guestToo;             // also answered on the guest address
    bool needsGameSession;     // refused without the account's current game session
    bool replayChecked;        // a repeated envelope is refused
    std::string_view request;  // the record of the envelope's data
    std::string_view answer;   // the record of a success answer
};

inline constexpr EventInfo kEvents[] = {
    {ApiEvent::EmailLogin, "EmailLogin", Endpoint::Auth, false, false, true, "ProfileData",
     "RequestTokenData"},
    {ApiEvent::SocialLogin, "SocialLogin", Endpoint::Auth, false, false, true, "ProfileData",
     "RequestTokenData"},
    {ApiEvent::GetUserMobile, "GetUserMobile", Endpoint::Game, false, false, true, "GameVersionData",
     "RequestUserInfor"},
    {ApiEvent::UpdateUser, "UpdateUser", Endpoint::Game, false, false, false, "UserInfor", "RespondStatus"},
    {ApiEvent::GetLeaderboard, "GetLeaderboard", Endpoint::Game, true, true, true, "",
     "RequestLeaderboardData"},
    {ApiEvent::GetInviteReward, "GetInviteReward", Endpoint::Game, false, true, true, "", "HeartJson"},
    // The tracking envelope (TrackingData) carries an event id and the event's own JSON.
    {ApiEvent::GameAnalytics, "GameAnalytics", Endpoint::Game, false, true, true, "TrackingData",
     "RespondStatus"},
    {ApiEvent::SignOut, "SignOut", Endpoint::Game, false, false, true, "", "RespondStatus"},
};

constexpr const EventInfo& Info(ApiEvent event) {
    for (const EventInfo& e : kEvents)
        if (e.event == event) return e;
    return kEvents[0];  // every ApiEvent has a row (checked below)
}

constexpr std::string_view Name(ApiEvent event) {
    return Info(event).name;
}

// The name as a C string (every name in the table is a literal).
constexpr const char* EventName(ApiEvent event) {
    return Info(event).name.data();
}

// The event of this name that `endpoint` answers, if any.
constexpr std::optional<ApiEvent> Find(std::string_view name, Endpoint endpoint) {
    for (const EventInfo& e : kEvents)
        if (e.name == name && (e.endpoint == endpoint || (endpoint == Endpoint::Guest && e.guestToo)))
            return e.event;
    return std::nullopt;
}

namespace detail {
constexpr bool EveryEventHasOneRow() {
    for (int i = 0; i <= static_cast<int>(ApiEvent::SignOut); ++i) {
        int rows = 0;
        for (const EventInfo& e : kEvents) rows += static_cast<int>(e.event) == i;
        if (rows != 1) return false;
    }
    return true;
}
}  // namespace detail
static_assert(detail::EveryEventHasOneRow(), "every game API event has exactly one row in kEvents");

}  // namespace api_schema
