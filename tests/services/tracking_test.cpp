// Tracked actions: the analytics parameters and the game API's JSON of each event, guests kept
// off the server, events before start-up dropped, and a signed-in event accepted by the real
// game API server.

#include <gtest/gtest.h>
#include <sqlite3.h>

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

// Runs one element list per event through both converters. Enum elements come out as names for
// analytics but as numbers for the game API: AT_HOME is "AT_HOME" in one and 2 in the other. SPIN
// is given a second element, 99, which neither output contains, so surplus elements are ignored.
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
        // The result is optional, and an event without elements, such as START_ROUND, still gives
        // an empty list and not a missing one. The ASSERT ends the test before a missing list
        // would be dereferenced.
        auto params = TrackingManager::AnalyticsParams(c.id, c.datas);
        ASSERT_TRUE(params) << game::TrackingEventName(c.id);
        EXPECT_EQ(*params, c.analytics) << game::TrackingEventName(c.id);
        // A missing JSON turns into the text "none", which matches no expected string, so the
        // comparison fails with a readable message.
        EXPECT_EQ(TrackingManager::ServerJson(c.id, c.datas).value_or("none"), c.server)
            << game::TrackingEventName(c.id);
    }
}

TEST(TrackingData, MissingOrTextElementsStopTheirPart) {
    // END_ROUND reads two elements, Level and Token. With just the level given, both converters
    // return nothing rather than a partial event.
    EXPECT_FALSE(TrackingManager::AnalyticsParams(TrackingEventID::END_ROUND, {2}));
    EXPECT_FALSE(TrackingManager::ServerJson(TrackingEventID::END_ROUND, {2}));
    std::vector<game::TrackValue> text{std::string("two"), 180};
    EXPECT_FALSE(TrackingManager::ServerJson(TrackingEventID::END_ROUND, text)) << "nothing to the game API";
    EXPECT_TRUE(TrackingManager::AnalyticsParams(TrackingEventID::END_ROUND, text)) << "analytics takes text";
}

// The analytics events logged so far: name and parameters.
std::vector<std::string> Logged(TrackingManager& t) {
    // Other records, such as the one Start makes, are passed over. The parameters are appended to
    // the name as JSON without a separator, giving END_ROUND{"Level":"1",...}; an event without
    // parameters is its bare name.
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
    // Tracked before Init, so it is lost and not kept for later: the log below holds END_ROUND
    // once although it is tracked twice.
    t.TrackEvent(TrackingEventID::END_ROUND, {1, 90});
    EXPECT_FALSE(t.analytics()) << "dropped before start-up";
    t.Init();
    t.TrackEvent(TrackingEventID::END_ROUND, {1, 90});
    t.TrackEvent(TrackingEventID::START_ROUND, {});
    // Each tracked action logs a plain game_action first and then the event itself. UserID is
    // added to an event that has parameters; START_ROUND has none and stays bare.
    EXPECT_EQ(Logged(t), (std::vector<std::string>{"game_action",
                                                   R"(END_ROUND{"Level":"1","Token":"90","UserID":"Guest"})",
                                                   "game_action", "START_ROUND"}));
    // The condition is never true, so StepUntil runs to its limit. That gives a request, if one
    // had been started, time to reach the canned server before the check that it received nothing.
    c.StepUntil([] { return false; }, 1.0 / 60, 30);
    EXPECT_TRUE(server.Received().empty());
}

// Signs the client in to the real game API server as a new account "bo" and starts tracking.
TrackingManager& SignedIn(rftest::ApiServer& server, rftest::ClientApp& c) {
    // The steps depend on each other: the account must exist before a token is requested, the
    // token must be set before the user information is requested, and login type and user id are
    // in place before tracking starts. Both waits step the client until the answer's handler has
    // run.
    server.AddAccount("bo@example.org", "pass word 42", "Bo");
    std::string token;
    c.api->OnRequestAccessTokenSuccess.Add(
        [&](std::string body) { token = game::FromJson<game::RequestTokenData>(body).data.access_token; });
    game::ProfileData p;
    p.Status = game::LoginStatus::SUCCESS;
    p.ProfileType = game::LoginServiceType::EMAIL;
    p.Email = "bo@example.org";
    p.Password = "pass word 42";
    c.api->RequestAccessToken(p);
    EXPECT_TRUE(c.StepUntil([&] { return !token.empty(); }));
    c.api->SetAuthenticationData(token);
    game::LoginService::SetCurLoginServiceType(game::LoginServiceType::EMAIL);
    bool session = false;
    c.api->OnRequestUserInforSuccess.Add([&](const game::RequestUserInfor&) { session = true; });
    c.api->RequestUserInfor();
    EXPECT_TRUE(c.StepUntil([&] { return session; }));
    // This id is what analytics shows as UserID, where a guest's events show "Guest".
    game::GameData::Of(*c.app).SetUserID("bo");
    auto& t = TrackingManager::Of(*c.app);
    t.Init();
    return t;
}

// The server's analytics rows, oldest first: event id and event time.
std::vector<std::pair<std::int64_t, std::int64_t>> StoredEvents(const rftest::ApiServer& server) {
    // Opens the server's database file read-only beside the server, so it also works while the
    // server is killed. If the open or the prepare fails the result is an empty list: st stays
    // null, the loop is skipped, and finalizing or closing a null handle does nothing.
    sqlite3* db = nullptr;
    std::vector<std::pair<std::int64_t, std::int64_t>> rows;
    if (sqlite3_open_v2(server.db().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT event_id, event_time FROM analytics ORDER BY id", -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            rows.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return rows;
}

TEST(Tracking, ASignedInPlayersEventIsAcceptedByTheGameApi) {
    rftest::ApiServer server;
    rftest::ClientApp c(server.url(), server.key());
    auto& t = SignedIn(server, c);
    int accepted = 0;
    // Counts the API's success answers. Waiting for the count to reach one shows that the server
    // took the event, not merely that it was sent.
    c.api->OnSendTrackingSuccess.Add([&](std::string) { ++accepted; });
    t.TrackEvent(TrackingEventID::INVITE_FRIEND, {0, ActionLocation::AT_HOME, ShareType::SOCIAL});
    ASSERT_TRUE(c.StepUntil([&] { return accepted == 1; }));
    EXPECT_EQ(Logged(t).back(),
              R"(INVITE_FRIEND{"Level":"0","Location":"AT_HOME","ShareType":"SOCIAL","UserID":"bo"})");
}

// Events tracked while the game API is down wait and reach it, once each and in order, when it is
// back; each keeps the time it was tracked.
TEST(Tracking, EventsTrackedWhileTheServerIsDownAreSentInOrderWhenItIsBack) {
    rftest::ApiServer server;
    rftest::ClientApp c(server.url(), server.key());
    auto& t = SignedIn(server, c);
    int failed = 0;
    c.api->OnSendTrackingFailed.Add([&](std::string) { ++failed; });
    server.Kill();
    // Read after the kill, so the server can add no more rows to this baseline. Whatever sign-in
    // and start-up stored is in it, and the rows beyond it belong to the three events below.
    const auto before = StoredEvents(server);
    t.TrackEvent(TrackingEventID::USE_HEART, {1, 1});
    t.TrackEvent(TrackingEventID::SPIN, {3});
    t.TrackEvent(TrackingEventID::BUY_ITEM, {BuyType::BUY_HEART, 50});
    // A second failure proves a retry, since a single one could come from the first attempt alone.
    // The queue still holds all three afterwards: a failed send does not remove its event.
    ASSERT_TRUE(c.StepUntil([&] { return failed >= 2; }, 1.0 / 60, 20000)) << "sent again while down";
    EXPECT_EQ(t.queued().size(), 3u);
    // Taken while the event is still queued, because the queue is empty once the server has
    // accepted everything. It is compared with the stored time of the first new row.
    const std::int64_t trackedAt = t.queued().front().eventTime;
    server.StartAgain();
    ASSERT_TRUE(c.StepUntil([&] { return t.queued().empty(); }, 1.0 / 60, 30000));
    auto rows = StoredEvents(server);
    ASSERT_EQ(rows.size(), before.size() + 3);
    // Cuts off the baseline so that indices 0 to 2 are the three new events in the order the
    // server stored them.
    rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(before.size()));
    EXPECT_EQ(rows[0].first, static_cast<int>(TrackingEventID::USE_HEART));
    EXPECT_EQ(rows[1].first, static_cast<int>(TrackingEventID::SPIN));
    EXPECT_EQ(rows[2].first, static_cast<int>(TrackingEventID::BUY_ITEM));
    EXPECT_EQ(rows[0].second, trackedAt) << "the time it was tracked, not the time it was sent";
    EXPECT_EQ(t.droppedEvents(), 0u);
}

// With no server at all the queue holds its bound: the event in flight stays, the oldest waiting
// ones make room, and the newest are kept in order.
TEST(Tracking, AFullQueueDropsTheOldestWaitingEvents) {
    // Nothing listens on this port, so no send can succeed and the queue can shrink only by
    // dropping events.
    rftest::ClientApp c("http://127.0.0.1:" + std::to_string(rftest::ClosedPort()) + "/",
                        "0123456789abcdef0123456789abcdef");
    // A guest's events are not sent to the server, so the queue would not fill; the login type has
    // to be a signed-in one.
    game::LoginService::SetCurLoginServiceType(game::LoginServiceType::EMAIL);
    game::GameData::Of(*c.app).SetUserID("bo");
    auto& t = TrackingManager::Of(*c.app);
    t.Init();
    const std::size_t extra = 44;
    // Event i carries Hearts = i, which makes it recognisable later. No frame is stepped in the
    // loop, so event 0 stays in flight. The 44 events over the bound push out numbers 1 to 44,
    // which leaves 45 in second place and kMaxQueuedEvents + 43 at the end.
    for (std::size_t i = 0; i < TrackingManager::kMaxQueuedEvents + extra; ++i)
        t.TrackEvent(TrackingEventID::SPIN, {static_cast<int32_t>(i)});
    ASSERT_EQ(t.queued().size(), TrackingManager::kMaxQueuedEvents);
    EXPECT_EQ(t.droppedEvents(), extra);
    EXPECT_EQ(t.queued().front().json, R"({"Hearts":0})") << "the event in flight";
    EXPECT_EQ(t.queued()[1].json, "{\"Hearts\":" + std::to_string(extra + 1) + "}");
    EXPECT_EQ(t.queued().back().json,
              "{\"Hearts\":" + std::to_string(TrackingManager::kMaxQueuedEvents + extra - 1) + "}");
    c.StepUntil([] { return false; }, 1.0 / 60, 60);
    EXPECT_EQ(t.queued().size(), TrackingManager::kMaxQueuedEvents)
        << "nothing lost while the server is away";
}

// The SDK's records in memory stay bounded over a long run: the latest are kept, in order.
TEST(AnalyticsSdk, KeepsOnlyTheLatestRecordsInMemory) {
    platform::AnalyticsSdk sdk("");
    sdk.Start("", false, false, false);
    // Start adds a record of its own, so the total is kKeptRecords + 89. The 89 that go are the
    // start record and e0 to e87, which makes e88 the oldest one kept.
    const std::size_t n = platform::AnalyticsSdk::kKeptRecords + 88;
    for (std::size_t i = 0; i < n; ++i) sdk.LogEvent("e" + std::to_string(i));
    ASSERT_EQ(sdk.records().size(), platform::AnalyticsSdk::kKeptRecords);
    EXPECT_EQ(sdk.records().front()["name"], "e88") << "the start record and the first 88 went";
    EXPECT_EQ(sdk.records().back()["name"], "e" + std::to_string(n - 1));
}

}  // namespace
