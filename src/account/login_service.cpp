#include "account/login_service.h"

#include "engine/core/app.h"

namespace game {
namespace {

// The run's sign-in kind, kept per App.
struct LoginState {
    LoginServiceType current = LoginServiceType::GUEST;
};

LoginState& State() {
    engine::App& app = *engine::App::Current();
    if (auto* s = app.Service<LoginState>()) return *s;
    return *app.SetService(std::make_unique<LoginState>());
}

}  // namespace

LoginService* LoginService::Instance() {
    engine::App* app = engine::App::Current();
    return app ? app->instances().Get<LoginService>() : nullptr;
}

LoginServiceType LoginService::CurLoginServiceType() {
    return State().current;
}

void LoginService::SetCurLoginServiceType(LoginServiceType type) {
    State().current = type;
}

void LoginService::Awake() {
    app().ClaimPersistentInstance(this);
}

void LoginService::OnDestroy() {
    app().instances().ClearIf(this);
}

void LoginService::ClearData() {
    cacheLoginServiceType = LoginServiceType::GUEST;
    SetCurLoginServiceType(LoginServiceType::GUEST);
    app().prefs().DeleteKey(KEY_LOGIN_DATA);
}

void LoginService::Logout() {
    ClearData();
    app().scenes().LoadScene(0);
}

}  // namespace game
