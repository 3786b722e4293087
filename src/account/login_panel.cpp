/*
 * Builds the sign-in pop-up and carries a sign-in from the click to the stored token. A click
 * either sends the typed e-mail and password straight to the access-token request, or starts a
 * provider sign-in whose outcome comes back through onLoginResult and, if good, goes to the same
 * request. The request's two events end the sign-in: success stores the token and loads scene 0,
 * failure clears the stored sign-in. The loading overlay goes up at the click and stays up across
 * the token request until one of the handlers takes it down. Init has to subscribe those handlers
 * before the first click.
 */
#include "account/login_panel.h"

#include <fmt/format.h>

#include "account/login_service.h"
#include "backend/api_manager.h"
#include "backend/api_records.h"
#include "backend/json_fields.h"
#include "engine/core/app.h"
#include "engine/ui/button.h"
#include "engine/ui/element_name.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text_field.h"
#include "engine/ui/ui_factory.h"
#include "menus/share_ui_manager.h"

namespace game {
using namespace engine;

namespace {

constexpr float kToastSeconds = 1.5f;
constexpr const char* kLoading = "Loading...";

// Without a ShareUIManager the text is dropped silently, so callers need no check of their own.
void Toast(const std::string& text, float seconds) {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ShowToast(text, seconds);
}

void Overlay(bool on) {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(on, on ? kLoading : "");
}

// Buttons are 90 high. The provider and log-out rows sit 100 apart, from -70 down to -370, which
// leaves a gap of 10; a further row needs new offsets.
Button* PanelButton(Transform& parent, const char* name, const char* element, const char* text,
                    glm::vec2 at) {
    Button* b = CreateButton(parent, name, text, {520, 90});
    RectOf(b->gameObject()).Place({0.5f, 0.5f}, {520, 90}, at);
    NameElement(b->gameObject(), element);
    return b;
}

}  // namespace

LoginPanel* LoginPanel::Create(Transform& parent) {
    Image* bg = CreatePanel(parent, "LoginPanel", {760, 900}, {0.1f, 0.12f, 0.18f, 0.95f});
    RectOf(bg->gameObject()).Place({0.5f, 0.5f}, {760, 900});
    NameElement(bg->gameObject(), "login.panel");
    auto* panel = bg->gameObject().AddComponent<LoginPanel>();
    Transform& t = bg->transform();
    Label* title = CreateLabel(t, "Title", "Sign in", 64, {700, 100}, {1, 1, 1, 1});
    RectOf(title->gameObject()).Place({0.5f, 1}, {700, 100}, {0, -70});
    panel->emailField = CreateTextField(t, "Email", "E-mail", {520, 80});
    RectOf(panel->emailField->gameObject()).Place({0.5f, 0.5f}, {520, 80}, {0, 250});
    NameElement(panel->emailField->gameObject(), "login.email");
    panel->passwordField = CreateTextField(t, "Password", "Password", {520, 80}, true);
    RectOf(panel->passwordField->gameObject()).Place({0.5f, 0.5f}, {520, 80}, {0, 150});
    NameElement(panel->passwordField->gameObject(), "login.password");
    // The click handlers hold a plain pointer to the panel. They rely on the buttons, which are
    // children of the panel's own object, not outliving it.
    PanelButton(t, "Submit", "login.submit", "Sign in", {0, 40})->onClick.Add([panel] {
        panel->OnClickLogin();
    });
    PanelButton(t, "Facebook", "login.facebook", "Facebook", {0, -70})->onClick.Add([panel] {
        panel->OnClickFBLogin();
    });
    PanelButton(t, "Google", "login.google", "Google", {0, -170})->onClick.Add([panel] {
        panel->OnClickGGLogin();
    });
    PanelButton(t, "Twitter", "login.twitter", "Twitter", {0, -270})->onClick.Add([panel] {
        panel->OnClickTwitterLogin();
    });
    PanelButton(t, "Logout", "login.logout", "Log out", {0, -370})->onClick.Add([panel] {
        panel->OnClickLogout();
    });
    Button* close = CreateButton(t, "Close", "X", {80, 80});
    RectOf(close->gameObject()).Place({1, 1}, {80, 80}, {-60, -60});
    NameElement(close->gameObject(), "login.close");
    close->onClick.Add([panel] { panel->Close(); });
    // Called here rather than on the first Open, so the handlers are already subscribed while the
    // panel is still hidden.
    panel->Init();
    bg->gameObject().SetActive(false);
    return panel;
}

void LoginPanel::Init() {
    // A second run would add each handler twice and overwrite the ids, leaving the first set
    // impossible to remove.
    if (subscribed_) return;
    LoginService* login = LoginService::Instance();
    APIManager* api = APIManager::Instance();
    if (login) {
        loginResultSub_ = login->onLoginResult.Add([this](const ProfileData& p) { OnLoginResult(p); });
        login->Init(LoginServiceType::GG);
        login->Init(LoginServiceType::FB);
        login->Init(LoginServiceType::TWITTER);
    }
    if (api) {
        tokenOkSub_ =
            api->OnRequestAccessTokenSuccess.Add([this](std::string b) { OnRequestAccessTokenSuccess(b); });
        tokenFailSub_ =
            api->OnRequestAccessTokenFailed.Add([this](std::string m) { OnRequestAccessTokenFailed(m); });
    }
    subscribed_ = true;
}

// The handlers capture this, and LoginService is kept across scene loads, so a handler left behind
// would be called on a destroyed panel. Either service may already be gone, hence the checks.
void LoginPanel::OnDestroy() {
    if (!subscribed_) return;
    if (LoginService* login = LoginService::Instance()) login->onLoginResult.Remove(loginResultSub_);
    if (APIManager* api = APIManager::Instance()) {
        api->OnRequestAccessTokenSuccess.Remove(tokenOkSub_);
        api->OnRequestAccessTokenFailed.Remove(tokenFailSub_);
    }
    subscribed_ = false;
}

void LoginPanel::Open() {
    gameObject().SetActive(true);
    if (LoginService* login = LoginService::Instance()) login->SetFirstOpenApp(false);
}

void LoginPanel::Close() {
    gameObject().SetActive(false);
}

bool LoginPanel::isOpen() const {
    return gameObject().activeSelf();
}

void LoginPanel::OnClickLogin() {
    const std::string email = emailField ? emailField->text() : "";
    const std::string password = passwordField ? passwordField->text() : "";
    // Both checks come before the overlay goes up, so a missing field leaves nothing to take down.
    // With both fields empty only the e-mail is reported.
    if (email.empty()) return Toast(fmt::format("The {} field is required", "email"), kToastSeconds);
    if (password.empty()) return Toast(fmt::format("The {} field is required", "password"), kToastSeconds);
    Overlay(true);
    // SaveLoginData stores whatever kind is pending, so EMAIL has to be set before the token
    // request can be answered.
    if (LoginService* login = LoginService::Instance()) login->SetCacheLoginEmailType();
    ProfileData profile;
    profile.Status = LoginStatus::SUCCESS;
    profile.ProfileType = LoginServiceType::EMAIL;
    profile.Email = email;
    profile.Password = password;
    if (APIManager* api = APIManager::Instance()) api->RequestAccessToken(profile);
    // The profile already holds its own copy of the password. The e-mail stays in its field for
    // another try.
    if (passwordField) passwordField->SetText("");
}

// Taking the kind as an int keeps the enum out of the header; the callers cast FB, GG or TWITTER
// to 0, 1 or 2 and it is cast back here.
void LoginPanel::ProviderLogin(int type) {
    // The overlay must go up first: Login raises onLoginResult before it returns, so a failure has
    // already called Overlay(false) by then.
    Overlay(true);
    if (LoginService* login = LoginService::Instance()) login->Login(static_cast<LoginServiceType>(type));
}

void LoginPanel::OnClickFBLogin() {
    ProviderLogin(static_cast<int>(LoginServiceType::FB));
}
void LoginPanel::OnClickGGLogin() {
    ProviderLogin(static_cast<int>(LoginServiceType::GG));
}
void LoginPanel::OnClickTwitterLogin() {
    ProviderLogin(static_cast<int>(LoginServiceType::TWITTER));
}

void LoginPanel::OnClickLogout() {
    if (LoginService* login = LoginService::Instance()) login->Logout();
}

void LoginPanel::OnLoginResult(const ProfileData& profile) {
    // A provider's success is only half of the sign-in, so the overlay stays up for the token
    // request. CANCEL and FAIL both end in the same toast below.
    if (profile.Status == LoginStatus::SUCCESS) {
        if (APIManager* api = APIManager::Instance()) api->RequestAccessToken(profile);
        // Ends only the provider's session flag; the profile, which is the service's own object,
        // is left as it was.
        if (LoginService* login = LoginService::Instance()) login->LogOutSocialAccount();
        return;
    }
    Toast("Login Failed!", kToastSeconds);
    Overlay(false);
    app().log().Info("---------------message: " + profile.Message);
}

void LoginPanel::OnRequestAccessTokenSuccess(const std::string& body) {
    Close();
    Overlay(false);
    RequestTokenData answer;
    try {
        answer = FromJson<RequestTokenData>(body);
    } catch (const JsonRecordError& e) {
        app().log().Error(std::string("Login answer: ") + e.what());
        // An answer that cannot be parsed counts as a failed sign-in and takes the same path,
        // clearing the stored sign-in. The panel is already closed at this point, unlike after a
        // failed request.
        OnRequestAccessTokenFailed("Something went wrong");
        return;
    }
    Toast("Login Success, " + answer.data.first_name, kToastSeconds);
    // Stored before the scene load, so a LoadData call made by the new scene finds the token.
    if (LoginService* login = LoginService::Instance()) login->SaveLoginData(answer.data.access_token);
    app().scenes().LoadScene(0);
}

void LoginPanel::OnRequestAccessTokenFailed(const std::string& message) {
    // This also puts the pending kind back to GUEST; the next click sets it again.
    if (LoginService* login = LoginService::Instance()) login->ClearData();
    Toast("Login Failed: " + message + "!", 3.0f);
    Overlay(false);
}

}  // namespace game
