// The game API client against the real rivetfall-api, and against canned statuses for the
// answers the real server never gives.
#include "api/api_client.h"
#include "api/server_process.h"
#include "backend/api_constant.h"
#include "backend/client_fixture.h"
#include "crypto/identity_token.h"
#include "persistence/save_game_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace rftest {
namespace {

using game::LoginServiceType;

// Asks for a save from its LateUpdate, the last callback of a frame.
class LateSaver : public engine::Component {
  public:
    void LateUpdate() override {
        // The flag is cleared right after, so one setting of it makes one request and later frames
        // make none.
        if (ask) game::SaveGameManager::Instance().OnRequestSaveGame();
        ask = false;
    }
    bool ask = false;
};

TEST(APIManagerUnit, TheSaveStepRunsAfterTheFramesLateUpdates) {
    ClientApp c("http://127.0.0.1:1/", "0123456789abcdef0123456789abcdef");
    auto* saver = c.app->CreateObject("Saver")->AddComponent<LateSaver>();
    c.app->StepFrames(1);
    saver->ask = true;
    c.app->StepFrames(1);
    // The flag falls when the save step takes up the request. If that step ran before the
    // LateUpdates, the request would still be waiting here until the next frame.
    EXPECT_FALSE(game::SaveGameManager::Instance().isRequestSave);  // saved in the same frame
}

// Collects what an event of the client raised.
template <class T>
struct Seen {
    // Kept in order of arrival and never emptied by the type itself, so a test that waits for a
    // second answer must clear it or check the size.
    std::vector<T> values;
    bool any() const { return !values.empty(); }
};

game::ProfileData EmailProfile(const std::string& email, const std::string& password) {
    game::ProfileData p;
    // Status says that the profile itself was obtained; whether the server accepts the account is
    // decided only by the request that carries it.
    p.Status = game::LoginStatus::SUCCESS;
    p.ProfileType = LoginServiceType::EMAIL;
    p.Email = email;
    p.Password = password;
    return p;
}

// Signs in by e-mail through the client and sets the session as start-up does.
std::string SignIn(ClientApp& c, const std::string& email, const std::string& password) {
    Seen<std::string> ok;
    // The id is kept because the handler refers to the local "ok" and must be removed before this
    // function returns. Left in place, a later sign-in would write to a dead object.
    const auto id =
        c.api->OnRequestAccessTokenSuccess.Add([&](std::string body) { ok.values.push_back(body); });
    c.api->RequestAccessToken(EmailProfile(email, password));
    EXPECT_TRUE(c.StepUntil([&] { return ok.any(); }));
    c.api->OnRequestAccessTokenSuccess.Remove(id);
    // The expectation above does not end the function, so a sign-in without an answer returns an
    // empty token for the caller to check.
    if (!ok.any()) return {};
    const std::string token = game::FromJson<game::RequestTokenData>(ok.values[0]).data.access_token;
    // The success event only hands over the body. The token is used for later requests once it is
    // set here.
    c.api->SetAuthenticationData(token);
    // The type is set as well because it decides how requests are sent: as a guest, the
    // leaderboard request goes to another path without the token.
    game::LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    return token;
}

TEST(APIManagerLive, EveryOperationSucceedsAgainstTheRealServer) {
    ApiServer server;
    server.AddAccount("ann@example.org", "correct horse", "Ann");
    ClientApp c(server.url(), server.key());
    Seen<int> authSet;
    // Added before SignIn, because the event is raised while SignIn sets the token.
    c.api->OnRequestAuthencationDataSuccess.Add([&] { authSet.values.push_back(1); });
    ASSERT_FALSE(SignIn(c, "ann@example.org", "correct horse").empty());
    // The sign-in gives a token but no game session; "-1" stands there until the first user
    // information arrives.
    EXPECT_EQ(c.api->authData().GameSessionId, "-1");
    EXPECT_TRUE(authSet.any());
    EXPECT_EQ(c.api->cacheLoginServiceType(), LoginServiceType::NONE);

    Seen<game::RequestUserInfor> info;
    c.api->OnRequestUserInforSuccess.Add([&](const game::RequestUserInfor& r) { info.values.push_back(r); });
    c.api->RequestUserInfor();
    ASSERT_TRUE(c.StepUntil([&] { return info.any(); }));
    EXPECT_EQ(info.values[0].UserName, "Ann");
    EXPECT_EQ(info.values[0].Heart, 10);
    // The client has stored the session id from the answer by the time the handler has run, so
    // later requests can carry it.
    EXPECT_EQ(c.api->authData().GameSessionId, info.values[0].GameSessionId);
    EXPECT_NE(info.values[0].GameSessionId, "-1");

    Seen<std::string> updated, ranking, tracked;
    Seen<int> hearts;
    c.api->OnUpdateUserInforSuccess.Add([&](std::string s) { updated.values.push_back(s); });
    c.api->OnRequestLeaderboardDataSuccess.Add([&](std::string s) { ranking.values.push_back(s); });
    c.api->OnSendTrackingSuccess.Add([&](std::string s) { tracked.values.push_back(s); });
    c.api->OnRequestRewardByInvitationSuccess.Add([&](int h) { hearts.values.push_back(h); });
    game::UserInfor update;
    update.UserID = info.values[0].UserID;
    update.Token = 40;
    // The value is a change and not a total: the 10 hearts read above become 10 - 1 = 9 in the
    // second answer.
    update.Heart = -1;
    update.GameSave = game::Utf8Bytes(R"({"SaveData":{}})");
    update.Memo = game::APIConstant::MEMO_EVENT_NAME_IN_PLAY;
    c.api->UpdateUserInfor(update);
    // The update must be answered before the ranking is asked for, since the score of 40 expected
    // below comes from it.
    ASSERT_TRUE(c.StepUntil([&] { return updated.any(); }));
    EXPECT_EQ(updated.values[0].rfind("Update user infor: ", 0), 0u);

    c.api->RequestLeaderboardData();
    c.api->RequestRewardByInvitation();
    c.api->SendTrackingEvent(1, R"({"Level":2,"Token":180})");
    // The three requests are under way together and their answers may come in any order, so the
    // wait covers all of them.
    ASSERT_TRUE(c.StepUntil([&] { return ranking.any() && hearts.any() && tracked.any(); }));
    const auto board = game::FromJson<game::RequestLeaderboardData>(ranking.values[0]);
    ASSERT_EQ(board.data.leaderboard.size(), 1u);
    EXPECT_EQ(board.data.leaderboard[0].score, 40);
    EXPECT_EQ(board.data.current_player.rank, 1);
    EXPECT_EQ(hearts.values[0], 0);
    EXPECT_EQ(tracked.values[0].rfind("Send Traking: ", 0), 0u);

    // The next user information carries the stored progress and the changed balances.
    info.values.clear();
    // The list was emptied first; otherwise the wait below would end at once on the old answer,
    // with the old balances.
    c.api->RequestUserInfor();
    ASSERT_TRUE(c.StepUntil([&] { return info.any(); }));
    EXPECT_EQ(info.values[0].Token, 40);
    EXPECT_EQ(info.values[0].Heart, 9);
    EXPECT_EQ(info.values[0].GameSave, update.GameSave);

    game::LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
    ranking.values.clear();
    c.api->RequestLeaderboardData();
    ASSERT_TRUE(c.StepUntil([&] { return ranking.any(); }));
    // The same player had rank 1 when signed in. The guest request carries no identity, so the
    // current player has no rank and reads 0.
    EXPECT_EQ(game::FromJson<game::RequestLeaderboardData>(ranking.values[0]).data.current_player.rank, 0);

    // A second client destroys itself; the first one stays.
    c.app->CreateObject("APIManager")->AddComponent<game::APIManager>();
    c.app->StepFrames(1);
    EXPECT_EQ(game::APIManager::Instance(), c.api);
}

TEST(APIManagerLive, UnknownAccountsOpenTheProviderRegistrationPageOnly) {
    ApiServer server;
    ClientApp c(server.url(), server.key());
    Seen<std::string> failed;
    c.api->OnRequestAccessTokenFailed.Add([&](std::string m) { failed.values.push_back(m); });

    game::ProfileData google;
    google.Status = game::LoginStatus::SUCCESS;
    google.ProfileType = LoginServiceType::GG;
    google.ID = "g-1";
    // Signed with the server's own secret and valid for another 600 seconds, so the identity is
    // accepted and the missing account is the only reason to refuse.
    google.ProviderToken =
        game::SignIdentity({1, "g-1", "Gus", "", std::time(nullptr) + 600}, server.identitySecret());
    c.api->RequestAccessToken(google);
    ASSERT_TRUE(c.StepUntil([&] { return failed.any(); }));
    EXPECT_EQ(failed.values[0], "Account does not exist");
    // The whole list is compared, so one page and no other was opened. The base address ends in a
    // slash, which is why the path is added without one.
    EXPECT_EQ(c.app->device().openedUrls, std::vector<std::string>{server.url() + "auth/google"});
    EXPECT_EQ(c.api->cacheLoginServiceType(), LoginServiceType::NONE);

    c.api->RequestAccessToken(EmailProfile("nobody@example.org", "whatever1"));
    // The first failure is still in the list, so the wait is for a second entry and not for any().
    ASSERT_TRUE(c.StepUntil([&] { return failed.values.size() == 2; }));
    EXPECT_EQ(failed.values[1], "Account does not exist");
    // Still the one page from the Google attempt: an unknown e-mail account reports the same
    // message but opens nothing.
    EXPECT_EQ(c.app->device().openedUrls.size(), 1u);
}

TEST(APIManagerLive, GameSessionErrorSignsOutAfterFiveRealSecondsWhilePaused) {
    ApiServer server;
    ClientApp c(server.url(), server.key());
    // A stored login gives the sign-out something to delete, which is how the checks below tell
    // the time before it from the time after.
    c.app->prefs().SetString(game::LoginService::KEY_LOGIN_DATA, R"({"LoginType":3,"AccessToken":"x"})");
    game::LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    // The server does not know this token and answers with error type 4, the one that leads to the
    // delayed sign-out.
    c.api->SetAuthenticationData("no-such-token");
    Seen<std::string> failed;
    c.api->OnRequestUserInforFailed.Add([&](std::string m) { failed.values.push_back(m); });
    c.api->RequestUserInfor();
    ASSERT_TRUE(c.StepUntil([&] { return failed.any(); }));
    // Taken just after the failure was seen, so it may lie slightly behind the start of the delay.
    // The checks at 4.8 and 5.3 seconds leave room around the five for that and for steps of 0.1
    // s.
    const double t0 = c.realtime();
    const auto status = game::FromJson<game::RespondStatus>(failed.values[0]);
    EXPECT_EQ(status.data.error_type, 4);
    EXPECT_TRUE(c.ui->toastVisible());
    EXPECT_EQ(c.ui->toastText(), status.message);
    EXPECT_TRUE(c.ui->loadingActive());
    EXPECT_EQ(c.ui->loadingText(), "Loading...");

    // Game time now stands still. A delay counted in game time would never run out, so the
    // sign-out below shows that real time is counted.
    c.app->time().timeScale = 0;
    c.StepUntil([&] { return c.realtime() - t0 >= 4.8; }, 0.1);
    EXPECT_TRUE(c.app->prefs().HasKey(game::LoginService::KEY_LOGIN_DATA));
    EXPECT_TRUE(c.ui->loadingActive());
    c.StepUntil([&] { return c.realtime() - t0 >= 5.3; }, 0.1);
    EXPECT_FALSE(c.app->prefs().HasKey(game::LoginService::KEY_LOGIN_DATA));
    EXPECT_TRUE(game::LoginService::IsGuestUser());
    EXPECT_FALSE(c.ui->loadingActive());
    // The login scene need not be active in the frame of the sign-out, so it is waited for.
    EXPECT_TRUE(c.StepUntil([&] { return c.app->scenes().GetActiveScene().name == "0_Login"; }));
    EXPECT_EQ(game::APIManager::Instance(), c.api);  // the client survives the scene load
}

// Signing out ends this device's access token on the server (other devices keep theirs); when
// the server cannot be reached the sign-out still happens here and the log says so, without
// the token.
TEST(APIManagerLive, SigningOutEndsTheTokenOnTheServerAndAFailedRequestStillSignsOut) {
    ApiServer server;
    server.AddAccount("ann@example.org", "correct horse", "Ann");
    // This client talks to the server directly, past the game's client, so its answers show what
    // the server holds and not what the game believes.
    ApiClient raw(server.port(), server.key());
    auto works = [&](const std::string& token) { return raw.UserInfo(token).is_object(); };
    // A second token for the same account, taken before the loop and checked after it, stands for
    // another device that must stay signed in.
    const std::string otherDevice = raw.SignIn("ann@example.org", "correct horse");
    // The reachable pass runs first. The second one kills the server and starts it again at its
    // end, so the check after the loop has a server to ask.
    for (const bool reachable : {true, false}) {
        SCOPED_TRACE(reachable ? "server up" : "server down");
        ClientApp c(server.url(), server.key());
        std::vector<std::string> lines;
        c.app->log().onMessage.Add([&](engine::LogLevel, const std::string& line) { lines.push_back(line); });
        const std::string token = SignIn(c, "ann@example.org", "correct horse");
        ASSERT_FALSE(token.empty());
        c.login->SetCacheLoginEmailType();
        // Stores the login as a real sign-in would, so the missing key after Logout means that it
        // was deleted.
        c.login->SaveLoginData(token);
        ASSERT_TRUE(works(token));
        // Killed only after the sign-in and the token check, which both need the server; the
        // sign-out is the first request to find it gone.
        if (!reachable) server.Kill();

        c.login->Logout();
        // No frame has been stepped since Logout, so the sign-out on this device is complete
        // before any answer from the server is handled.
        EXPECT_TRUE(c.api->GetAuthenticationToken().empty());
        EXPECT_TRUE(game::LoginService::IsGuestUser());
        EXPECT_FALSE(c.app->prefs().HasKey(game::LoginService::KEY_LOGIN_DATA));
        if (reachable) {
            // The server learns of the sign-out through a request that needs frames to go out, so
            // the token is tried again until it is refused.
            EXPECT_TRUE(c.StepUntil([&] { return !works(token); }, 1.0 / 60, 600));
            const Reply r =
                raw.Post("/api/game/rivetfall",
                         RequestEnvelope("GetUserMobile", "-1", Json{{"GameVersion", "1.0.0"}}), token);
            // A game request with the ended token gets error type 4, the same answer as for a
            // token the server never knew.
            EXPECT_EQ(Json::parse(r.body)["data"]["error_type"], 4) << r.body;
            EXPECT_TRUE(lines.empty() || lines.back().find("Signing out") == std::string::npos);
        } else {
            auto failed = [&] {
                return std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
                    return l.find("Signing out on the server failed") != std::string::npos;
                });
            };
            // The failure is known only once the request has run its course, so the log is
            // searched again as frames pass.
            EXPECT_TRUE(c.StepUntil(failed));
            server.StartAgain();
        }
        // Covers every line logged in this pass, from the sign-in on, so neither the success nor
        // the failure path may write the token out.
        for (const std::string& line : lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
        EXPECT_TRUE(c.StepUntil([&] { return c.app->scenes().GetActiveScene().name == "0_Login"; }));
    }
    // Signing out twice elsewhere, and one restart of the server, have left the other device's
    // token working.
    EXPECT_TRUE(works(otherDevice));
}

TEST(APIManagerLive, OutdatedVersionOpensTheUpdatePopup) {
    ApiServer server({"--min-game-version", "2.0"});
    server.AddAccount("ann@example.org", "correct horse", "Ann");
    ClientApp c(server.url(), server.key(), "1.9.9");
    ASSERT_EQ(c.api->gameVersion, "1.9.9");
    // An outdated client can still sign in; the version is refused only when the user information
    // is requested.
    ASSERT_FALSE(SignIn(c, "ann@example.org", "correct horse").empty());
    // The loading panel is opened by hand so that finding it closed at the end shows that the
    // failure closed it.
    c.ui->ActiveLoadingPanel(true, "");
    Seen<std::string> failed;
    c.api->OnRequestUserInforFailed.Add([&](std::string m) { failed.values.push_back(m); });
    c.api->RequestUserInfor();
    ASSERT_TRUE(c.StepUntil([&] { return failed.any(); }));
    // Error type 5 marks the outdated version and opens the popup, where type 4 leads to a
    // sign-out.
    EXPECT_EQ(game::FromJson<game::RespondStatus>(failed.values[0]).data.error_type, 5);
    EXPECT_TRUE(c.ui->updatePopupOpen());
    EXPECT_FALSE(c.ui->loadingActive());
}

TEST(APIManagerLive, RefusedEnvelopesAndUnreachableServersFailWithoutData) {
    ApiServer server;
    server.AddAccount("ann@example.org", "correct horse", "Ann");
    {
        // The key differs from the server's, so the server cannot read the envelope and refuses it
        // before the token matters.
        ClientApp wrongKey(server.url(), "fedcba9876543210fedcba9876543210");
        wrongKey.api->SetAuthenticationData("anything");
        Seen<std::string> failed;
        wrongKey.api->OnRequestUserInforFailed.Add([&](std::string m) { failed.values.push_back(m); });
        wrongKey.api->RequestUserInfor();
        ASSERT_TRUE(wrongKey.StepUntil([&] { return failed.any(); }));
        EXPECT_EQ(failed.values[0], "");  // the server answered 400
        // The refusal came from a server that was reached and brought no message for the player,
        // so no toast appears. The closed port below does raise one.
        EXPECT_FALSE(wrongKey.ui->toastVisible());
    }
    // Nothing listens on this port, so the connection itself fails and there is no status or body
    // to pass on.
    ClientApp c("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", server.key());
    Seen<std::string> updateFailed, tokenFailed;
    c.api->OnUpdateUserInforFailed.Add([&](std::string m) { updateFailed.values.push_back(m); });
    c.api->OnRequestAccessTokenFailed.Add([&](std::string m) { tokenFailed.values.push_back(m); });
    c.api->UpdateUserInfor({});
    c.api->RequestAccessToken(EmailProfile("ann@example.org", "correct horse"));
    ASSERT_TRUE(c.StepUntil([&] { return updateFailed.any() && tokenFailed.any(); }));
    EXPECT_EQ(updateFailed.values[0], "");
    EXPECT_EQ(c.ui->toastText(), "Can't connect to the server!");
    // The two operations report the same broken connection differently: the update passes on an
    // empty text, the sign-in a fixed sentence.
    EXPECT_EQ(tokenFailed.values[0], "Something went wrong");
}

TEST(APIManagerUnit, RewardVideoCallbacksRunOnceAndTimesTruncateTowardZero) {
    ClientApp c("http://127.0.0.1:1/", "0123456789abcdef0123456789abcdef");
    int completed = 0, failed = 0;
    c.api->ShowRewardVideo([&] { ++completed; }, [&] { ++failed; });  // no ads service: fails at once
    // No frame was stepped, so the failure callback ran inside the call itself.
    EXPECT_EQ(failed, 1);
    c.api->showRewardedVideo = [](game::APIManager::Action done, game::APIManager::Action) { done(); };
    c.api->ShowRewardVideo([&] { ++completed; }, [&] { ++failed; });
    // The hook has already reported success, and that report used up the stored callbacks. This
    // second report finds none, so "completed" stays at 1.
    c.api->OnShowRewardVideoSuccess();  // forgotten after the first call
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(failed, 1);

    int invited = 0;
    c.api->OnInviteFriendSuccess.Add([&] { ++invited; });
    c.api->OnSendInviteFriendSuccess();
    EXPECT_EQ(invited, 1);

    using std::chrono::system_clock;
    const auto epoch = system_clock::time_point{};
    EXPECT_EQ(game::APIManager::GetJavascriptTime(epoch + std::chrono::microseconds(1999)), 1);
    // Rounding down would give -2 for -1.999 ms; cutting off toward zero gives -1, as it gives 1
    // on the other side of the epoch.
    EXPECT_EQ(game::APIManager::GetJavascriptTime(epoch - std::chrono::microseconds(1999)), -1);
    EXPECT_EQ(game::APIManager::GetJavascriptTime(epoch + std::chrono::hours(24)), 86400000);
}

TEST(APIManagerCanned, SuccessNeedsTheOperationsOwnStatusAndAReadableAnswer) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    CannedServer canned(key);
    // Each entry maps an event name to a status and a body. All the statuses are in the 200s, so
    // the failures below show that a general success status is not enough: the status must be the
    // one the operation expects, and the body must be readable.
    canned.answers = {{"GetUserMobile", {201, "{}"}},
                      {"UpdateUser", {200, "ok"}},
                      {"GetInviteReward", {201, "not sealed"}},
                      {"GetLeaderboard", {202, "not json"}},
                      {"EmailLogin", {202, "{"}}};
    ClientApp c(canned.url(), key);
    // The token is set directly, since no sign-in is needed to send requests to canned answers.
    c.api->SetAuthenticationData("tok");
    game::LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    Seen<std::string> info, update, invite, board, token;
    c.api->OnRequestUserInforFailed.Add([&](std::string m) { info.values.push_back(m); });
    c.api->OnUpdateUserInforFailed.Add([&](std::string m) { update.values.push_back(m); });
    c.api->OnRequestRewardByInvitationFailed.Add([&](std::string m) { invite.values.push_back(m); });
    c.api->OnRequestLeaderboardDataFailed.Add([&](std::string m) { board.values.push_back(m); });
    c.api->OnRequestAccessTokenFailed.Add([&](std::string m) { token.values.push_back(m); });
    c.api->RequestUserInfor();
    c.api->UpdateUserInfor({});
    c.api->RequestRewardByInvitation();
    c.api->RequestLeaderboardData();
    c.api->RequestAccessToken(EmailProfile("a@b.c", "p"));
    // Five independent requests are under way, so the wait ends only when each has failed.
    ASSERT_TRUE(c.StepUntil(
        [&] { return info.any() && update.any() && invite.any() && board.any() && token.any(); }));
    EXPECT_EQ(info.values[0], "");
    EXPECT_EQ(update.values[0], "");
    // This operation passes the unreadable body on behind its own prefix, while the ranking and
    // the sign-in replace it with a fixed sentence.
    EXPECT_EQ(invite.values[0], "Request reward by invitetation: not sealed");
    EXPECT_EQ(board.values[0], "Something went wrong");
    EXPECT_EQ(token.values[0], "Something went wrong");
    EXPECT_EQ(c.api->cacheLoginServiceType(), LoginServiceType::EMAIL);  // kept when the 202 is unreadable
}

TEST(APIManagerCanned, EnvelopesCarryTheSessionIdsAndEmptyDataAsSpecified) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    CannedServer canned(key);
    // The answers do not matter here, as the test looks at what was sent. A 500 for each event
    // makes every request end in a failure that can be counted.
    canned.answers = {{"GetUserMobile", {500, ""}},
                      {"GetLeaderboard", {500, ""}},
                      {"GetInviteReward", {500, ""}},
                      {"EmailLogin", {500, ""}},
                      {"GameAnalytics", {500, ""}}};
    ClientApp c(canned.url(), key);
    c.api->SetAuthenticationData("tok");
    int failures = 0;
    // These events all take one string, so their addresses fit in one list and a single loop gives
    // each the same counter.
    for (auto* ev : {&c.api->OnRequestUserInforFailed, &c.api->OnRequestLeaderboardDataFailed,
                     &c.api->OnRequestRewardByInvitationFailed, &c.api->OnRequestAccessTokenFailed,
                     &c.api->OnSendTrackingFailed}) {
        ev->Add([&](std::string) { ++failures; });
    }
    c.api->RequestUserInfor();
    c.api->RequestRewardByInvitation();
    c.api->SendTrackingEvent(7, R"({"Heart":5})");
    c.api->RequestAccessToken(EmailProfile("a@b.c", "p"));
    // Switched only after the other four requests were made. They still go out as a signed-in
    // player's, so the type counts from the moment a request is made.
    game::LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
    c.api->RequestLeaderboardData();
    ASSERT_TRUE(c.StepUntil([&] { return failures == 5; }));

    std::map<std::string, CannedServer::Seen> byEvent;
    // Sorted by event name because the requests may reach the server in any order. Each name is
    // sent once, so no entry replaces another.
    for (auto& s : canned.Received()) byEvent[s.envelope["EventName"]] = s;
    const auto& user = byEvent["GetUserMobile"];
    EXPECT_EQ(user.path, "/api/game/rivetfall") << "one slash between the base URL and the path";
    EXPECT_EQ(user.authorization, "Bearer tok");
    EXPECT_EQ(user.envelope["GameSessionId"], "-1");
    EXPECT_EQ(user.envelope["AuthToken"], "");
    // The order of the fields is part of the format, so the text itself is searched. The part
    // before it, {"AuthToken":"", is 16 characters long, which puts the session id second.
    EXPECT_EQ(user.envelope.dump().find(R"("GameSessionId":"-1","EventName":"GetUserMobile","EventTime":)"),
              16u);
    // With nothing to send, Data is an empty array and not an empty object or null.
    EXPECT_EQ(byEvent["GetInviteReward"].envelope["Data"], nlohmann::ordered_json::array());
    EXPECT_EQ(byEvent["GameAnalytics"].envelope["EventID"], 7);
    const auto& guest = byEvent["GetLeaderboard"];
    EXPECT_EQ(guest.path, "/api/game/rivetfall-guest");
    EXPECT_EQ(guest.authorization, "");
    // A guest sends "0", unlike the "-1" of a signed-in player whose session is not yet known and
    // the empty text of a sign-in.
    EXPECT_EQ(guest.envelope["GameSessionId"], "0");
    EXPECT_EQ(guest.envelope["Data"], nlohmann::ordered_json::array());
    const auto& signIn = byEvent["EmailLogin"];
    EXPECT_EQ(signIn.path, "/api/auth/rivetfall");
    EXPECT_EQ(signIn.envelope["GameSessionId"], "");
    EXPECT_EQ(signIn.authorization, "");
    const auto now = game::APIManager::GetJavascriptTime(std::chrono::system_clock::now());
    // The event time is in milliseconds, so 60000 allows one minute between sending and this
    // check.
    EXPECT_NEAR(static_cast<double>(user.envelope["EventTime"].get<std::int64_t>()), static_cast<double>(now),
                60000.0);
}

}  // namespace
}  // namespace rftest

namespace rftest {
namespace {

TEST(APIManagerCanned, OtherSoftErrorsShowTheMessageAndHideTheOverlayWithoutSigningOut) {
    const std::string key = "0123456789abcdef0123456789abcdef";
    CannedServer canned(key);
    // The error arrives under status 202 with a well-formed body. Its type 2 is neither the
    // session error nor the outdated version, so only the general handling applies.
    canned.answers = {
        {"UpdateUser", {202, R"({"status":"error","message":"Try later","data":{"error_type":2}})"}}};
    ClientApp c(canned.url(), key);
    // Any stored value will do; it is there to show at the end that the login was kept.
    c.app->prefs().SetString(game::LoginService::KEY_LOGIN_DATA, "{}");
    c.api->SetAuthenticationData("tok");
    Seen<std::string> failed;
    c.api->OnUpdateUserInforFailed.Add([&](std::string m) { failed.values.push_back(m); });
    c.api->UpdateUserInfor({});
    ASSERT_TRUE(c.StepUntil([&] { return failed.any(); }));
    // The handler gets the whole body unchanged, while the toast shows only the message taken from
    // it.
    EXPECT_EQ(failed.values[0], canned.answers["UpdateUser"].second);
    EXPECT_EQ(c.ui->toastText(), "Try later");
    EXPECT_TRUE(c.ui->loadingActive());
    const double t0 = c.realtime();
    // The same wait as for a session error: after five real seconds the overlay and the toast go
    // away, but here the stored login must still exist.
    c.StepUntil([&] { return c.realtime() - t0 >= 5.3; }, 0.1);
    EXPECT_FALSE(c.ui->loadingActive());
    EXPECT_FALSE(c.ui->toastVisible());
    EXPECT_TRUE(c.app->prefs().HasKey(game::LoginService::KEY_LOGIN_DATA));
}

}  // namespace
}  // namespace rftest
