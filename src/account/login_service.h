// The sign-in service: which kind of sign-in the run uses, and signing out (the stored sign-in
// is deleted and the start-up scene loaded). One per App, kept across scene loads.
#pragma once

#include "account/login_types.h"
#include "engine/core/component.h"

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
    void OnDestroy() override;

    // Forgets the sign-in: both kinds back to GUEST, the stored sign-in deleted.
    void ClearData();
    // ClearData, then loads the start-up scene (build index 0).
    void Logout();

    LoginServiceType cacheLoginServiceType = LoginServiceType::GUEST;
};

}  // namespace game
