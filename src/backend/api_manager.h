// The game's only client of the game API: holds the session, seals every request, sends it,
// interprets the answer's status and reports each outcome through its success and failure
// events. One per App, kept across scene loads; it also runs the save manager's per-frame step.
#pragma once

#include "account/login_types.h"
#include "backend/api_records.h"
#include "backend/u_web_request_creator.h"
#include "backend/u_web_response.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/routine.h"
#include "engine/http/http_request.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace game {

class APIManager : public engine::Component {
  public:
    using Callback = UWebRequestCallback<std::string>;
    using Action = std::function<void()>;

    static APIManager* Instance();
    // The game version from the "runtime-config" resource ("" when it cannot be read).
    static std::string GetGameVersion();
    static std::int64_t GetJavascriptTime(std::chrono::system_clock::time_point time);

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

    void RequestAccessToken(const ProfileData& profileData);
    // The error type of the last refused access-token request (-1 when it had none).
    int lastAccessTokenErrorType() const { return lastAccessTokenErrorType_; }
    // Creates an e-mail account through the server's registration form; raises
    // OnRegistrationSuccess, or OnRegistrationFailed with the reason to show the player. Never
    // sent again by itself: the server limits new accounts per address.
    void RequestRegistration(const std::string& email, const std::string& password,
                             const std::string& displayName);
    void RequestUserInfor();
    // onAnswer, when given, hears the raw answer before the success or failure event.
    void UpdateUserInfor(UserInfor userInfor, Callback onAnswer = nullptr);
    void RequestLeaderboardData();
    void RequestRewardByInvitation();
    void SendTrackingEvent(std::int32_t EventID, const std::string& jsonTrackingData);
    // Ends the access token on the server and forgets it here; a failed request is logged and
    // the sign-out stands.
    void RequestSignOut();

    void SetAuthenticationData(const std::string& accessToken);
    const std::string& GetAuthenticationToken() const { return _authData.AuthToken; }
    const AuthencationData& authData() const { return _authData; }

    void ShowRewardVideo(Action onComplete, Action onFailed);
    void OnShowRewardVideoSuccess();
    void OnShowRewardVideoFailed();
    void OnSendInviteFriendSuccess();
    void OnSendInviteFriendFailed();

    // Sending routines: each builds its envelope, sends it and calls back with the response.
    engine::Routine PostRequest(std::string url, std::string eventName, std::string json, Callback callback);
    engine::Routine PostRequest(std::string url, std::string eventName, Callback callback);
    engine::Routine PostRequestNoAuthToken(std::string url, std::string eventName, std::string json,
                                           Callback callback);
    engine::Routine PostRequestNoAuthToken(std::string url, std::string eventName, Callback callback);
    engine::Routine PostTracking(std::string url, std::int32_t EventID, std::string json, Callback callback);
    engine::Routine GetRequest(std::string url, Callback callback);

    engine::Event<std::string> OnRequestAccessTokenSuccess, OnRequestAccessTokenFailed;
    engine::Event<> OnRegistrationSuccess;
    engine::Event<std::string> OnRegistrationFailed;
    engine::Event<const game::RequestUserInfor&> OnRequestUserInforSuccess;
    engine::Event<std::string> OnRequestUserInforFailed;
    engine::Event<std::string> OnUpdateUserInforSuccess, OnUpdateUserInforFailed;
    engine::Event<std::string> OnRequestLeaderboardDataSuccess, OnRequestLeaderboardDataFailed;
    engine::Event<int> OnRequestRewardByInvitationSuccess;
    engine::Event<std::string> OnRequestRewardByInvitationFailed;
    engine::Event<std::string> OnSendTrackingSuccess, OnSendTrackingFailed;
    engine::Event<> OnRequestAuthencationDataSuccess;
    engine::Event<> OnInviteFriendSuccess, OnInviteFriendFailed;
    // A web page opened by the game was closed (raised by a host that embeds the game).
    engine::Event<> OnCloseWebTab;

    // Shows a rewarded video with the two callbacks; set by the ads service.
    std::function<void(Action, Action)> showRewardedVideo;
    Action OnRewardVideoCompleted, OnRewardVideoFailed;

    std::string serverHostUrl;
    std::string keyFile;  // read again while the key is still unknown (the server may create it late)
    std::vector<std::uint8_t> key;  // the API key text, scrambled
    std::string gameVersion;
    LoginServiceType cacheLoginServiceType() const { return _cacheLoginServiceType; }

  private:
    void LoadKey();
    // authToken "" sends no authorization header.
    engine::Routine Send(std::string url, std::string envelopeJson, std::string authToken, Callback callback);
    // Sends a request made by the caller and calls back with its outcome.
    engine::Routine SendRequest(std::shared_ptr<engine::HttpRequest> request, Callback callback);
    engine::Routine SaveStep();
    engine::Routine SignOutAfterDelay(bool signOut);
    UWebResponse<std::string> ResponseOf(const engine::HttpRequest& request) const;
    std::string EnvelopeJson(const std::string& eventName, const std::string& sessionId,
                             const std::string& json) const;
    void CheckGameSession(const UWebResponse<std::string>& response, engine::Event<std::string>& onComplete);
    std::string Url(const char* path) const { return JoinUrl(serverHostUrl, path); }

    AuthencationData _authData;
    LoginServiceType _cacheLoginServiceType = LoginServiceType::NONE;
    int lastAccessTokenErrorType_ = -1;
    engine::RoutineHandle saveStep_;
};

}  // namespace game
