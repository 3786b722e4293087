// The sign-in service: which kind of sign-in the run uses, the stored sign-in (its access token
// sealed by the device key, never logged), the first-open flag, and the provider sign-ins through
// the local identity provider. One per App, kept across scene loads.
#pragma once

#include "account/login_types.h"
#include "engine/core/component.h"
#include "engine/core/event.h"

#include <functional>

namespace game {

class LoginService : public engine::Component {
  public:
    static constexpr const char* KEY_LOGIN_DATA = "KEY_LOGIN_DATA";

    static LoginService* Instance();
    // The sign-in kind of the current run; GUEST until a stored sign-in is read.
    static LoginServiceType CurLoginServiceType();
    static void SetCurLoginServiceType(LoginServiceType type);
    static bool IsGuestUser() { return CurLoginServiceType() == LoginServiceType::GUEST; }

    void Awake() override;
    // Puts the sign-in pop-up on the shared UI, for every screen that offers signing in.
    void Start() override;
    void OnDestroy() override;

    // The stored sign-in; when none is stored, an empty one of the pending kind is stored first.
    // Sets the run's kind to the stored one.
    LoginData LoadData();
    // Stores the sign-in of the pending kind with this token, which becomes the run's kind. A
    // guest's save still asked for is written to the device first: the guest's progress stays
    // there, apart from the account's.
    void SaveLoginData(const std::string& accessToken);
    // Forgets the sign-in: both kinds back to GUEST, the stored sign-in deleted (a signed-in
    // player's save still asked for is queued for the account first).
    void ClearData();
    // Ends the access token on the server (APIManager::RequestSignOut), ClearData, then loads
    // the start-up scene (build index 0).
    void Logout();

    bool IsFirstOpenApp() const;
    void SetFirstOpenApp(bool value);

    void Init(LoginServiceType type);
    // Starts a provider sign-in; the outcome is raised on onLoginResult.
    void Login(LoginServiceType type);
    void LogOutSocialAccount();
    void FetchProfile(const std::function<void(const ProfileData&)>& onFetchCallback);
    const ProfileData& GetProfileData() const { return profileData; }
    void SetCacheLoginEmailType() { cacheLoginServiceType = LoginServiceType::EMAIL; }

    LoginServiceType cacheLoginServiceType = LoginServiceType::GUEST;
    ProfileData profileData;
    engine::Event<const ProfileData&> onLoginResult;
    engine::Event<bool> onFirstOpenAppChange;

  private:
    void Store(const LoginData& data);
    bool providerSession_ = false;  // a provider's session is open (closed right after sign-in)
    bool googleConfigured_ = false;
};

}  // namespace game
