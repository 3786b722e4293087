#include "backend/api_manager.h"

#include "account/login_service.h"
#include "backend/api_constant.h"
#include "backend/download_handler_json.h"
#include "backend/registration_form.h"
#include "backend/u_web_request_creator.h"
#include "crypto/bit_shifting.h"
#include "crypto/crypt_util.h"
#include "engine/core/app.h"
#include "engine/http/http_client.h"
#include "menus/share_ui_manager.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"

#include <fstream>
#include <sstream>

namespace game {
namespace {

// The expected code varies by event, so the caller passes it; a 201 where 200 is expected counts
// as a failure.
bool Succeeded(const UWebResponse<std::string>& r, int successCode) {
    return !r.isError() && r.ResponseCode() == successCode;
}

// Returns the file's text without surrounding whitespace, so a trailing newline does not become
// part of the key. For " abc\n" begin is 1 and end is 3, which gives "abc". A file that is missing
// or holds only whitespace gives an empty string.
std::string ReadKeyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::stringstream text;
    text << in.rdbuf();
    std::string key = text.str();
    const auto begin = key.find_first_not_of(" \t\r\n");
    const auto end = key.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : key.substr(begin, end - begin + 1);
}

}  // namespace

// Null when no App is current, so callers outside a running App must check the result.
APIManager* APIManager::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<APIManager>() : nullptr;
}

// Reads game_version from the "runtime-config" content. With no App, no such content or unreadable
// JSON the result is empty; only the JSON error is logged.
std::string APIManager::GetGameVersion() {
    engine::App* app = engine::App::Current();
    if (!app) return {};
    const auto text = app->content().ReadText("runtime-config");
    if (!text) return {};
    try {
        return FromJson<RuntimeConfig>(*text).game_version;
    } catch (const JsonRecordError& e) {
        app->log().Error(std::string("runtime-config: ") + e.what());
        return {};
    }
}

// Milliseconds since the Unix epoch, as JavaScript's Date counts them: 1.5 s after the epoch gives
// 1500.
std::int64_t APIManager::GetJavascriptTime(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
}

void APIManager::Awake() {
    // A second instance stops here, so it neither attaches to the save manager nor loads settings.
    if (!app().ClaimPersistentInstance(this)) return;
    SaveGameManager::Of(app()).Attach(*this);
    auto& settings = app().settings();
    serverHostUrl = settings.GetString("api.server_host_url", APIConstant::SERVER_HOST_URL);
    const std::string dataDir = app().options().dataDir;
    // With no data folder and no setting the path stays empty, and LoadKey then skips the file.
    keyFile = settings.GetString("api.key_file", dataDir.empty() ? std::string() : dataDir + "/api.key");
    LoadKey();
    if (key.empty())
        app().log().Warning("no game API key is set yet; requests to the game API fail until it is");
    gameVersion = GetGameVersion();
}

// The key text is a deployment setting: given directly ("api.key"), or in a key file shared with
// the server ("api.key_file", by default api.key in the data folder).
void APIManager::LoadKey() {
    // The direct setting wins; the file is read only when that setting is empty.
    std::string keyText = app().settings().GetString("api.key", "");
    if (keyText.empty() && !keyFile.empty()) keyText = ReadKeyFile(keyFile);
    // Kept in shifted form; every use must pass through UnShiftString first.
    key = BitShifting::ShiftString(keyText);
}

void APIManager::OnEnable() {
    // The done() check keeps a second SaveStep from running beside the first when the component is
    // enabled again. A duplicate instance never starts one.
    if (Instance() == this && saveStep_.done()) saveStep_ = StartRoutine(SaveStep());
}

void APIManager::OnDestroy() {
    // Instance() must be compared before ClearIf drops the registration; otherwise the live
    // instance could no longer recognise itself and would stay attached. A duplicate being
    // destroyed leaves the live one's attachment alone.
    if (auto* saves = app().Service<SaveGameManager>(); saves && Instance() == this) saves->Detach(*this);
    app().instances().ClearIf(this);
}

// Runs without end, giving the save manager its late update after each frame's other work.
engine::Routine APIManager::SaveStep() {
    while (true) {
        co_await engine::EndOfFrame();
        SaveGameManager::Of(app()).OnLateUpdate();
    }
}

// Builds the plain JSON that Send will encrypt. The payload travels as UTF-8 bytes inside Data,
// and the time is taken from GameData's clock rather than read directly from the system.
std::string APIManager::EnvelopeJson(const std::string& eventName, const std::string& sessionId,
                                     const std::string& json) const {
    RequestData envelope;
    // Left empty here because the token is handed to the web request separately.
    envelope.AuthToken = "";
    envelope.GameSessionId = sessionId;
    envelope.EventName = eventName;
    envelope.EventTime = GetJavascriptTime(GameData::Instance().UTCNow());
    envelope.Data = Utf8Bytes(json);
    return ToJson(envelope);
}

// A plain function, not a coroutine: the session id and token are read at the moment of the call,
// so later changes to _authData do not affect a request already made.
engine::Routine APIManager::PostRequest(std::string url, std::string eventName, std::string json,
                                        Callback callback) {
    return Send(std::move(url), EnvelopeJson(eventName, _authData.GameSessionId, json), _authData.AuthToken,
                std::move(callback));
}

engine::Routine APIManager::PostRequest(std::string url, std::string eventName, Callback callback) {
    return Send(std::move(url), EnvelopeJson(eventName, _authData.GameSessionId, ""), _authData.AuthToken,
                std::move(callback));
}

// For calls made before signing in: both the token and the session id are empty.
engine::Routine APIManager::PostRequestNoAuthToken(std::string url, std::string eventName, std::string json,
                                                   Callback callback) {
    return Send(std::move(url), EnvelopeJson(eventName, "", json), "", std::move(callback));
}

// Without a payload the session id is sent as "0", unlike the overload above.
engine::Routine APIManager::PostRequestNoAuthToken(std::string url, std::string eventName,
                                                   Callback callback) {
    return Send(std::move(url), EnvelopeJson(eventName, "0", ""), "", std::move(callback));
}

// Tracking has its own envelope with a numeric EventID in place of an event name; from Send on it
// is treated like any other request.
engine::Routine APIManager::PostTracking(std::string url, std::int32_t EventID, std::string json,
                                         Callback callback) {
    TrackingData envelope;
    envelope.EventTime = GetJavascriptTime(GameData::Instance().UTCNow());
    envelope.GameSessionId = _authData.GameSessionId;
    envelope.EventID = EventID;
    envelope.Data = Utf8Bytes(json);
    return Send(std::move(url), ToJson(envelope), _authData.AuthToken, std::move(callback));
}

// Encrypts the envelope, posts it and waits for the answer. The parameters are taken by value
// because the coroutine outlives the caller's variables once it suspends. A CryptError and a
// finished request each end in one call to callback.
engine::Routine APIManager::Send(std::string url, std::string envelopeJson, std::string authToken,
                                 Callback callback) {
    // A key file that appears after start is picked up here, without restarting the App.
    if (key.empty()) LoadKey();
    std::string body;
    try {
        const std::string sealed = CryptUtil::Encrypt(envelopeJson, BitShifting::UnShiftString(key));
        // The encrypted text is wrapped once more as bytes in a JSON object, which is the body
        // actually posted.
        body = ToJson(FinalData{Utf8Bytes(sealed)});
    } catch (const CryptError& e) {
        app().log().Error(e.what());
        // Nothing was sent, so the status is 0 and the error text is the exception's; callers then
        // take their ordinary failure path.
        callback(UWebResponse<std::string>(url, 0, std::string(e.what()), ""));
        co_return;
    }
    auto request =
        UWebRequestCreator::PostJson(url, body, std::make_shared<DownloadHandlerJson>(), authToken);
    engine::HttpClient::Of(app()).Send(request);
    // The request is waited on through its AsyncOperation base, while the local pointer keeps it
    // alive for ResponseOf below.
    co_await engine::WaitFor(std::static_pointer_cast<engine::AsyncOperation>(request));
    callback(ResponseOf(*request));
}

engine::Routine APIManager::SendRequest(RequestPtr request, Callback callback) {
    engine::HttpClient::Of(app()).Send(request);
    co_await engine::WaitFor(std::static_pointer_cast<engine::AsyncOperation>(request));
    callback(ResponseOf(*request));
}

engine::Routine APIManager::GetRequest(std::string url, Callback callback) {
    return SendRequest(
        UWebRequestCreator::GetRequest(url, std::make_shared<DownloadHandlerJson>(), _authData.AuthToken),
        std::move(callback));
}

// Turns a finished request into a response value. An empty error string becomes no error at all,
// since an empty error that was still present could be taken for a failure.
UWebResponse<std::string> APIManager::ResponseOf(const engine::HttpRequest& request) const {
    try {
        const auto content = DownloadHandlerJson::GetContent(&request);
        const std::optional<std::string> error =
            request.error().empty() ? std::nullopt : std::optional<std::string>(request.error());
        return UWebResponse<std::string>(request.url(), request.responseCode(), error, content.value_or(""));
    } catch (const engine::HttpAccessError&) {
        // Reported as status 521 so that CheckGameSession shows the "can't connect" toast for it.
        return UWebResponse<std::string>(request.url(), APIConstant::REQUEST_CODE_SERVER_DOWN,
                                         std::string(APIConstant::RESPONSE_CAN_NOT_CONNECT_TO_SERVER), "");
    }
}

void APIManager::RequestAccessToken(const ProfileData& profileData) {
    _cacheLoginServiceType = profileData.ProfileType;
    lastAccessTokenErrorType_ = -1;
    const char* eventName = profileData.ProfileType == LoginServiceType::EMAIL
                                ? APIConstant::EVENT_EMAIL_LOGIN
                                : APIConstant::EVENT_SOCIAL_LOGIN;
    StartRoutine(PostRequestNoAuthToken(
        Url(APIConstant::API_AUTH), eventName, ToJson(profileData), [this](UWebResponse<std::string> r) {
            if (Succeeded(r, APIConstant::REQUEST_CODE_SUCCESS)) {
                _cacheLoginServiceType = LoginServiceType::NONE;
                OnRequestAccessTokenSuccess.Raise(r.GetResponseData());
                return;
            }
            std::string message = APIConstant::RESPONSE_OTHER_ERROR_MSG;
            if (r.ResponseCode() == APIConstant::REQUEST_CODE_BAD_REQUEST) {
                RespondStatus status;
                try {
                    status = FromJson<RespondStatus>(r.GetResponseData());
                } catch (const JsonRecordError& e) {
                    app().log().Error(std::string("Request access token: ") + e.what());
                    OnRequestAccessTokenFailed.Raise(APIConstant::RESPONSE_OTHER_ERROR_MSG);
                    return;
                }
                message = status.message;
                lastAccessTokenErrorType_ = status.data.error_type;
                if (status.data.error_type == APIConstant::ERROR_TYPE_ACCOUNT_DOES_NOT_EXIST) {
                    const char* page = _cacheLoginServiceType == LoginServiceType::TWITTER ? "auth/twitter"
                                       : _cacheLoginServiceType == LoginServiceType::GG    ? "auth/google"
                                       : _cacheLoginServiceType == LoginServiceType::FB    ? "auth/facebook"
                                                                                           : nullptr;
                    if (page) app().device().OpenURL(JoinUrl(serverHostUrl, page));
                }
            }
            OnRequestAccessTokenFailed.Raise(message);
            _cacheLoginServiceType = LoginServiceType::NONE;
        }));
}

void APIManager::RequestRegistration(const std::string& email, const std::string& password,
                                     const std::string& displayName) {
    const std::string body =
        FormUrlEncode({{"email", email}, {"password", password}, {"name", displayName}, {"ref", ""}});
    auto request =
        UWebRequestCreator::PostRequest(Url(APIConstant::PAGE_REGISTER), std::optional<std::string>(body),
                                        std::make_shared<DownloadHandlerJson>());
    request->uploadHandler->contentType = APIConstant::FORM_CONTENT_TYPE;
    StartRoutine(SendRequest(std::move(request), [this](UWebResponse<std::string> answer) {
        const std::int64_t code = answer.ResponseCode();
        if (code == APIConstant::REQUEST_CODE_SUCCESS) {
            OnRegistrationSuccess.Raise();
            return;
        }
        std::string message = RegistrationPageMessage(answer.GetResponseData());
        if (code == 0 || code == APIConstant::REQUEST_CODE_SERVER_DOWN) {
            message = APIConstant::RESPONSE_CAN_NOT_CONNECT_TO_SERVER;
        } else if (code == APIConstant::REQUEST_CODE_TOO_MANY_REQUESTS && message.empty()) {
            message = "Too many accounts were made from here. Please try again later.";
        } else if (code != APIConstant::REQUEST_CODE_BAD_REQUEST_PAGE &&
                   code != APIConstant::REQUEST_CODE_TOO_MANY_REQUESTS) {
            message.clear();  // a page the game cannot read as a reason
        }
        if (message.empty()) message = APIConstant::RESPONSE_OTHER_ERROR_MSG;
        app().log().Info("Registration refused: status " + std::to_string(code));
        OnRegistrationFailed.Raise(message);
    }));
}

// Sends the game version and expects an encrypted answer with status 200. That answer also
// supplies the session id for the requests that follow.
void APIManager::RequestUserInfor() {
    StartRoutine(PostRequest(Url(APIConstant::API_GAME), APIConstant::EVENT_GET_USER,
                             ToJson(GameVersionData{gameVersion}), [this](UWebResponse<std::string> r) {
                                 if (!Succeeded(r, APIConstant::REQUEST_CODE_SUCCESS))
                                     return CheckGameSession(r, OnRequestUserInforFailed);
                                 game::RequestUserInfor infor;
                                 try {
                                     // Decryption and parsing can both throw, so the wider
                                     // std::exception is caught and either case raises the failed
                                     // event.
                                     infor = FromJson<game::RequestUserInfor>(CryptUtil::Decrypt(
                                         r.GetResponseData(), BitShifting::UnShiftString(key)));
                                 } catch (const std::exception& e) {
                                     app().log().Error(std::string("Request user infor: ") + e.what());
                                     OnRequestUserInforFailed.Raise("Request user infor: " +
                                                                    r.GetResponseData());
                                     return;
                                 }
                                 // Set before the event is raised, so that requests started by its
                                 // listeners already carry the new session id.
                                 _authData.GameSessionId = infor.GameSessionId;
                                 OnRequestUserInforSuccess.Raise(infor);
                             }));
}

// userInfor is a copy, so stamping the version into it leaves the caller's record unchanged.
void APIManager::UpdateUserInfor(UserInfor userInfor, Callback onAnswer) {
    userInfor.GameVersion = gameVersion;
    StartRoutine(PostRequest(Url(APIConstant::API_GAME), APIConstant::EVENT_UPDATE_USER, ToJson(userInfor),
                             [this, onAnswer](UWebResponse<std::string> r) {
                                 // Called for every answer, failures included, and before the
                                 // events, so the caller sees the raw response first.
                                 if (onAnswer) onAnswer(r);
                                 if (!Succeeded(r, APIConstant::REQUEST_CODE_GET_USER_SUCCESS))
                                     return CheckGameSession(r, OnUpdateUserInforFailed);
                                 OnUpdateUserInforSuccess.Raise("Update user infor: " + r.GetResponseData());
                             }));
}

// Guests have no token and use the guest path; both branches share one callback, so listeners need
// not tell them apart.
void APIManager::RequestLeaderboardData() {
    auto onAnswer = [this](UWebResponse<std::string> r) {
        if (!Succeeded(r, APIConstant::REQUEST_CODE_SUCCESS))
            return CheckGameSession(r, OnRequestLeaderboardDataFailed);
        OnRequestLeaderboardDataSuccess.Raise(r.GetResponseData());
    };
    if (LoginService::IsGuestUser()) {
        StartRoutine(PostRequestNoAuthToken(Url(APIConstant::API_GAME_GUEST),
                                            APIConstant::EVENT_GET_LEADERBOARD, onAnswer));
    } else {
        StartRoutine(PostRequest(Url(APIConstant::API_GAME), APIConstant::EVENT_GET_LEADERBOARD, onAnswer));
    }
}

// Expects 201 with an encrypted heart count; the listeners receive only the number.
void APIManager::RequestRewardByInvitation() {
    StartRoutine(
        PostRequest(Url(APIConstant::API_GAME), APIConstant::EVENT_GET_INVITE_REWARD,
                    [this](UWebResponse<std::string> r) {
                        if (!Succeeded(r, APIConstant::REQUEST_CODE_GET_USER_SUCCESS)) {
                            return CheckGameSession(r, OnRequestRewardByInvitationFailed);
                        }
                        HeartJson hearts;
                        try {
                            hearts = FromJson<HeartJson>(
                                CryptUtil::Decrypt(r.GetResponseData(), BitShifting::UnShiftString(key)));
                        } catch (const std::exception& e) {
                            app().log().Error(std::string("Request reward by invitetation: ") + e.what());
                            OnRequestRewardByInvitationFailed.Raise("Request reward by invitetation: " +
                                                                    r.GetResponseData());
                            return;
                        }
                        OnRequestRewardByInvitationSuccess.Raise(hearts.Heart);
                    }));
}

// The payload must already be JSON text; it is carried as bytes and not checked here.
void APIManager::SendTrackingEvent(std::int32_t EventID, const std::string& jsonTrackingData) {
    StartRoutine(PostTracking(Url(APIConstant::API_GAME), EventID, jsonTrackingData,
                              [this](UWebResponse<std::string> r) {
                                  if (!Succeeded(r, APIConstant::REQUEST_CODE_GET_USER_SUCCESS))
                                      return CheckGameSession(r, OnSendTrackingFailed);
                                  OnSendTrackingSuccess.Raise("Send Traking: " + r.GetResponseData());
                              }));
}

void APIManager::RequestSignOut() {
    // Without a token there is no sign-in on the server to end.
    if (_authData.AuthToken.empty()) return;
    // The request carries the token; the client forgets it at once, whatever the answer.
    StartRoutine(PostRequest(
        Url(APIConstant::API_GAME), APIConstant::EVENT_SIGN_OUT, [this](UWebResponse<std::string> r) {
            if (Succeeded(r, APIConstant::REQUEST_CODE_GET_USER_SUCCESS)) return;
            // Failures are only logged and skip CheckGameSession, because the user has already
            // been signed out locally and needs no further prompt.
            const std::string why = r.isError() ? r.ErrorMsg() : "status " + std::to_string(r.ResponseCode());
            app().log().Warning("Signing out on the server failed (" + why +
                                "); the sign-in is forgotten on this device");
        }));
    // Must come after PostRequest has been called, since that call copies the token into the
    // request. Cleared first, the sign-out would go out with no token to end.
    _authData = AuthencationData{"", "-1"};
}

// Handles an answer that was not the expected success, then raises the given failed event. Status
// 202 carries a RespondStatus that decides between the update popup and the session message; other
// codes raise an empty string. The UI manager may be absent, in which case only the visible parts
// are skipped.
void APIManager::CheckGameSession(const UWebResponse<std::string>& response,
                                  engine::Event<std::string>& onComplete) {
    ShareUIManager* ui = ShareUIManager::Instance();
    if (response.ResponseCode() != APIConstant::REQUEST_CODE_BAD_REQUEST) {
        if (response.ResponseCode() == APIConstant::REQUEST_CODE_SERVER_DOWN && ui) {
            ui->ShowToast(APIConstant::RESPONSE_CAN_NOT_CONNECT_TO_SERVER, APIConstant::TOAST_SECONDS);
        }
        onComplete.Raise("");
        return;
    }
    RespondStatus status;
    try {
        status = FromJson<RespondStatus>(response.GetResponseData());
    } catch (const JsonRecordError& e) {
        app().log().Error(std::string("Game session check: ") + e.what());
        onComplete.Raise(APIConstant::RESPONSE_OTHER_ERROR_MSG);
        return;
    }
    // An outdated client cannot go on, so the loading panel gives way to the update popup and no
    // sign-out is scheduled.
    if (status.data.error_type == APIConstant::ERROR_TYPE_GAME_VERSION_OUTDATED) {
        if (ui) {
            ui->ActiveLoadingPanel(false, "");
            ui->OpenUpdatePopup();
        }
    } else {
        if (ui) {
            ui->ActiveLoadingPanel(true, APIConstant::LOADING_TEXT);
            ui->ShowToast(status.message, APIConstant::TOAST_SECONDS);
        }
        // Each remaining error type shows the panel and message for the delay, but only a session
        // error (4) signs out. Type 0, for example, just closes the panel after 5 seconds.
        StartRoutine(SignOutAfterDelay(status.data.error_type == APIConstant::ERROR_TYPE_GAME_SESSION_ERROR));
    }
    onComplete.Raise(response.GetResponseData());
}

engine::Routine APIManager::SignOutAfterDelay(bool signOut) {
    // Real time is used, so the wait does not depend on the game's time scale.
    co_await engine::WaitSecondsRealtime(APIConstant::DELAY_TIME_LOGOUT_GAME_SESSION_ERROR);
    // Looked up again after the wait, because the UI manager may have gone in the meantime.
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    if (!signOut) co_return;
    if (LoginService* login = LoginService::Instance()) {
        login->Logout();
    } else {
        app().log().Error("game session error: no sign-in service to sign out");
    }
}

// "-1" stands as the session id until RequestUserInfor brings a real one, so the token must be set
// before that request is made.
void APIManager::SetAuthenticationData(const std::string& accessToken) {
    _authData = AuthencationData{accessToken, "-1"};
    OnRequestAuthencationDataSuccess.Raise();
}

// Keeps the two callbacks and asks the installed video service to play. With no service the
// failure callback runs before this returns, so callers must be ready for an immediate answer.
void APIManager::ShowRewardVideo(Action onComplete, Action onFailed) {
    app().log().Info("Show Video Reward Ads");
    // Stored before the service is called, since it may answer during the call. Callbacks left
    // from an earlier request are replaced.
    OnRewardVideoCompleted = std::move(onComplete);
    OnRewardVideoFailed = std::move(onFailed);
    if (showRewardedVideo) {
        showRewardedVideo([this] { OnShowRewardVideoSuccess(); }, [this] { OnShowRewardVideoFailed(); });
    } else {
        app().log().Warning("no rewarded-video service");
        OnShowRewardVideoFailed();
    }
}

void APIManager::OnShowRewardVideoSuccess() {
    // The member is emptied before the callback runs, so a repeated report does nothing and the
    // callback may itself request another video.
    if (auto cb = std::exchange(OnRewardVideoCompleted, nullptr)) cb();
}

void APIManager::OnShowRewardVideoFailed() {
    if (auto cb = std::exchange(OnRewardVideoFailed, nullptr)) cb();
}

// Called from outside when an invitation has been sent; it only logs and passes the result on to
// listeners.
void APIManager::OnSendInviteFriendSuccess() {
    app().log().Info("Send Invite Success");
    OnInviteFriendSuccess.Raise();
}

void APIManager::OnSendInviteFriendFailed() {
    app().log().Info("Send Invite Failed");
    OnInviteFriendFailed.Raise();
}

}  // namespace game
