// Tracked actions: the analytics parameters and the game API's JSON of each event, guests kept
// off the server, events before start-up dropped, and a signed-in event accepted by the real
// game API server.

#include <gtest/gtest.h>

#include "../api/server_process.h"
#include "../backend/client_fixture.h"
#include "account/login_service.h"
#include "backend/api_records.h"
#include "persistence/game_data.h"
#include "platform/analytics_sdk.h"
#include "services/analytics_service.h"
#include "services/tracking_manager.h"

namespace {

using game::ActionLocation;
using game::BuyType;
using game::ShareType;
using game::TrackingEventID;
using game::TrackingManager;
using Params = std::vector<std::pair<std::string, std::string>>;

TEST(TrackingData, EachEventReadsItsElementsByPosition) {
    struct Case {
        TrackingEventID id;
        std::vector<game::TrackValue> datas;
        Params analytics;
        std::string server;
    } cases[] = {
        {TrackingEventID::START_ROUND, {}, {}, "{}"},
        {TrackingEventID::END_ROUND,
         {2, 180},
         {{"Level", "2"}, {"Token", "180"}},
         R"({"Level":2,"Token":180})"},
        {TrackingEventID::INVITE_FRIEND,
         {0, ActionLocation::AT_HOME, ShareType::EMAIL},
         {{"Level", "0"}, {"Location", "AT_HOME"}, {"ShareType", "EMAIL"}},
         R"({"Level":0,"Location":2,"ShareType":1})"},
        {TrackingEventID::WATCH_ADS,
         {0, 1, ActionLocation::AT_HOME, 0},
         {{"Level", "0"}, {"Hearts", "1"}, {"Location", "AT_HOME"}, {"Token", "0"}},
         R"({"Level":0,"Hearts":1,"Location":2,"Token":0})"},
        {TrackingEventID::BUY_ITEM,
         {BuyType::BUY_SKIN, 500},
         {{"BuyType", "BUY_SKIN"}, {"Token", "500"}},
         R"({"BuyType":5,"Token":500})"},
        {TrackingEventID::SPIN, {0, 99}, {{"Hearts", "0"}}, R"({"Hearts":0})"},
    };
    for (const auto& c : cases) {
        auto params = TrackingManager::AnalyticsParams(c.id, c.datas);
        ASSERT_TRUE(params) << game::TrackingEventName(c.id);
        EXPECT_EQ(*params, c.analytics) << game::TrackingEventName(c.id);
        EXPECT_EQ(TrackingManager::ServerJson(c.id, c.datas).value_or("none"), c.server)
            << game::TrackingEventName(c.id);
    }
}

TEST(TrackingData, MissingOrTextElementsStopTheirPart) {
    EXPECT_FALSE(TrackingManager::AnalyticsParams(TrackingEventID::END_ROUND, {2}));
    EXPECT_FALSE(TrackingManager::ServerJson(TrackingEventID::END_ROUND, {2}));
    std::vector<game::TrackValue> text{std::string("two"), 180};
    EXPECT_FALSE(TrackingManager::ServerJson(TrackingEventID::END_ROUND, text)) << "nothing to the game API";
    EXPECT_TRUE(TrackingManager::AnalyticsParams(TrackingEventID::END_ROUND, text)) << "analytics takes text";
}

// The analytics events logged so far: name and parameters.
std::vector<std::string> Logged(TrackingManager& t) {
    std::vector<std::string> out;
    for (auto& r : t.analytics()->sdk().records())
        if (r["op"] == "log_event")
            out.push_back(r["name"].get<std::string>() + (r.contains("params") ? r["params"].dump() : ""));
    return out;
}

TEST(Tracking, AGuestsEventReachesAnalyticsAsGuestAndNeverTheServer) {
    rftest::CannedServer server("0123456789abcdef0123456789abcdef");
    rftest::ClientApp c(server.url(), "0123456789abcdef0123456789abcdef");
    game::LoginService::SetCurLoginServiceType(game::LoginServiceType::GUEST);
    auto& t = TrackingManager::Of(*c.app);
    t.TrackEvent(TrackingEventID::END_ROUND, {1, 90});
    EXPECT_FALSE(t.analytics()) << "dropped before start-up";
    t.Init();
    t.TrackEvent(TrackingEventID::END_ROUND, {1, 90});
    t.TrackEvent(TrackingEventID::START_ROUND, {});
    EXPECT_EQ(Logged(t), (std::vector<std::string>{"game_action",
                                                   R"(END_ROUND{"Level":"1","Token":"90","UserID":"Guest"})",
                                                   "game_action", "START_ROUND"}));
    c.StepUntil([] { return false; }, 1.0 / 60, 30);
    EXPECT_TRUE(server.Received().empty());
}

TEST(Tracking, ASignedInPlayersEventIsAcceptedByTheGameApi) {
    rftest::ApiServer server;
    server.AddAccount("bo@example.org", "pass word 42", "Bo");
    rftest::ClientApp c(server.url(), server.key());
    std::string token;
    c.api->OnRequestAccessTokenSuccess.Add(
        [&](std::string body) { token = game::FromJson<game::RequestTokenData>(body).data.access_token; });
    game::ProfileData p;
    p.Status = game::LoginStatus::SUCCESS;
    p.ProfileType = game::LoginServiceType::EMAIL;
    p.Email = "bo@example.org";
    p.Password = "pass word 42";
    c.api->RequestAccessToken(p);
    ASSERT_TRUE(c.StepUntil([&] { return !token.empty(); }));
    c.api->SetAuthenticationData(token);
    game::LoginService::SetCurLoginServiceType(game::LoginServiceType::EMAIL);
    bool session = false;
    c.api->OnRequestUserInforSuccess.Add([&](const game::RequestUserInfor&) { session = true; });
    c.api->RequestUserInfor();
    ASSERT_TRUE(c.StepUntil([&] { return session; }));
    game::GameData::Of(*c.app).SetUserID("bo");

    int accepted = 0;
    c.api->OnSendTrackingSuccess.Add([&](std::string) { ++accepted; });
    auto& t = TrackingManager::Of(*c.app);
    t.Init();
    t.TrackEvent(TrackingEventID::INVITE_FRIEND, {0, ActionLocation::AT_HOME, ShareType::SOCIAL});
    ASSERT_TRUE(c.StepUntil([&] { return accepted == 1; }));
    EXPECT_EQ(Logged(t).back(),
              R"(INVITE_FRIEND{"Level":"0","Location":"AT_HOME","ShareType":"SOCIAL","UserID":"bo"})");
}

}  // namespace
