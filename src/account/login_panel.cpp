/*
 * Builds the sign-in pop-up in code and runs its three flows: e-mail sign-in, provider sign-in and
 * registration. All three lead to an access-token request, and a successful answer saves the token
 * and loads scene 0. Results arrive through events that other parts of the program may also cause,
 * so the panel marks what it has asked for (waitingForProvider_, waitingForToken_, pendingEmail_)
 * and ignores results it is not waiting for. Those marks are set before the request goes out and
 * cleared when its result is taken. The loading overlay covers the wait.
 */
#include "account/login_panel.h"

#include <fmt/format.h>

#include "account/login_service.h"
#include "backend/api_constant.h"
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
#include "menus/ui_style.h"

namespace game {
using namespace engine;

namespace {

constexpr float kToastSeconds = 1.5f;
constexpr const char* kLoading = "Loading...";
const Color kWhite{1, 1, 1, 1};

// Without a shared UI the text is dropped, so callers need no check of their own.
void Toast(const std::string& text, float seconds) {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ShowToast(text, seconds);
}

void Overlay(bool on) {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(on, on ? kLoading : "");
}

std::string Required(const char* field) {
    return fmt::format("The {} field is required", field);
}

// The object name and the element name are separate: both pages have an object called "Email",
// while "login.email" and "login.register.email" tell the two fields apart.
TextField* Field(Transform& parent, const char* name, const char* element, const char* placeholder, float y,
                 bool password = false) {
    TextField* f = CreateTextField(parent, name, placeholder, {520, 76}, password);
    RectOf(f->gameObject()).Place({0.5f, 0.5f}, {520, 76}, {0, y});
    NameElement(f->gameObject(), element);
    return f;
}

// Both pages are stretched over the same frame, so they lie on top of each other and one of them
// has to be inactive. ShowRegisterPage does the switching.
GameObject* Page(Transform& parent, const char* name, const char* title) {
    GameObject* page = CreateUiObject(parent, name, {760, 820});
    RectOf(*page).Stretch();
    Label* t = CreateLabel(page->transform(), "Title", title, 60, {700, 90}, kWhite);
    RectOf(t->gameObject()).Place({0.5f, 0.5f}, {700, 90}, {0, 345});
    return page;
}

}  // namespace

// The frame stays clear of the bottom strip of the screen, where a guest's banner may show.
LoginPanel* LoginPanel::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "LoginPanel", false);
    auto* panel = root->AddComponent<LoginPanel>();
    panel->SetPanelName("login");
    Image* frame = CreatePanel(root->transform(), "Popup", {760, 820}, {0.1f, 0.12f, 0.18f, 0.97f});
    RectOf(frame->gameObject()).Place({0.5f, 0.5f}, {760, 820}, {0, 40});
    Transform& t = frame->transform();

    // The message belongs to the frame and not to a page, so it stays visible whichever page is
    // shown.
    panel->messageTxt = CreateLabel(t, "Message", "", 30, {700, 64}, {1, 0.85f, 0.4f, 1});
    RectOf(panel->messageTxt->gameObject()).Place({0.5f, 0.5f}, {700, 64}, {0, 268});
    NameElement(panel->messageTxt->gameObject(), "login.message");

    GameObject* signIn = Page(t, "SignInPage", "Sign in");
    panel->signInPage = signIn;
    Transform& s = signIn->transform();
    panel->emailField = Field(s, "Email", "login.email", "E-mail", 195);
    panel->passwordField = Field(s, "Password", "login.password", "Password", 105, true);
    // The button callbacks hold the bare panel pointer. The buttons sit below the panel's own root
    // object, so they belong to the same tree as the panel.
    style::Action(s, "login.submit", "Sign in", {520, 84}, {0, 15}, style::kBlue)->onClick.Add([panel] {
        panel->OnClickLogin();
    });
    style::Action(s, "login.create_account", "Create account", {520, 84}, {0, -80}, style::kGreen)
        ->onClick.Add([panel] { panel->ShowRegisterPage(true); });
    style::Action(s, "login.facebook", "Facebook", {168, 80}, {-176, -180}, style::kGrey)
        ->onClick.Add([panel] { panel->OnClickFBLogin(); });
    style::Action(s, "login.google", "Google", {168, 80}, {0, -180}, style::kGrey)->onClick.Add([panel] {
        panel->OnClickGGLogin();
    });
    style::Action(s, "login.twitter", "Twitter", {168, 80}, {176, -180}, style::kGrey)->onClick.Add([panel] {
        panel->OnClickTwitterLogin();
    });
    style::Action(s, "login.logout", "Log out", {520, 80}, {0, -280}, style::kRed)->onClick.Add([panel] {
        panel->OnClickLogout();
    });

    GameObject* reg = Page(t, "RegisterPage", "Create account");
    panel->registerPage = reg;
    Transform& r = reg->transform();
    panel->registerEmailField = Field(r, "Email", "login.register.email", "E-mail", 195);
    panel->registerPasswordField =
        Field(r, "Password", "login.register.password", "Password (8 characters or more)", 110, true);
    panel->registerConfirmField =
        Field(r, "Confirm", "login.register.confirm", "The password again", 25, true);
    panel->registerNameField = Field(r, "Name", "login.register.name", "Display name", -60);
    style::Action(r, "login.register.submit", "Create account", {520, 84}, {0, -165}, style::kGreen)
        ->onClick.Add([panel] { panel->OnClickRegister(); });
    style::Action(r, "login.register.back", "Back to sign in", {520, 80}, {0, -270}, style::kGrey)
        ->onClick.Add([panel] { panel->ShowRegisterPage(false); });
    // The panel starts on the sign-in page, so the create-account page is hidden once its fields
    // exist.
    reg->SetActive(false);

    Button* close = style::Action(t, "login.close", "X", {80, 80}, {320, 350}, style::kRed);
    close->onClick.Add([panel] { panel->Close(); });
    // Subscribes to whatever services exist by now. Open calls Init again for those that appear
    // later.
    panel->Init();
    root->SetActive(false);
    return panel;
}

void LoginPanel::Install(App& app) {
    ShareUIManager* ui = app.instances().Get<ShareUIManager>();
    // A second call finds loginPanel set and does nothing, which keeps it to one panel for each
    // shared UI.
    if (!ui || ui->loginPanel || !ui->canvas()) return;
    LoginPanel* panel = Create(*ui->canvas());
    // First among its siblings means drawn first, so toasts and the loading overlay appear above
    // the panel.
    panel->transform().SetAsFirstSibling();
    ui->loginPanel = panel;
}

// Subscribes to the sign-in service and the API client, each once, as soon as it exists (the
// panel may be made before the start-up scene brings the API client).
void LoginPanel::Init() {
    // Each service has its own flag, so a repeated Init adds just the subscriptions still missing
    // and no handler is registered twice. The providers are initialised along with the first
    // subscription for the same reason.
    if (!loginSubscribed_) {
        if (LoginService* login = LoginService::Instance()) {
            loginResultSub_ = login->onLoginResult.Add([this](const ProfileData& p) { OnLoginResult(p); });
            login->Init(LoginServiceType::GG);
            login->Init(LoginServiceType::FB);
            login->Init(LoginServiceType::TWITTER);
            loginSubscribed_ = true;
        }
    }
    if (!apiSubscribed_) {
        if (APIManager* api = APIManager::Instance()) {
            tokenOkSub_ = api->OnRequestAccessTokenSuccess.Add(
                [this](std::string b) { OnRequestAccessTokenSuccess(b); });
            tokenFailSub_ =
                api->OnRequestAccessTokenFailed.Add([this](std::string m) { OnRequestAccessTokenFailed(m); });
            registerOkSub_ = api->OnRegistrationSuccess.Add([this] { OnRegistrationSuccess(); });
            registerFailSub_ =
                api->OnRegistrationFailed.Add([this](std::string m) { OnRegistrationFailed(m); });
            apiSubscribed_ = true;
        }
    }
}

// The handlers hold this, so they must be gone before the panel is. The services are looked up
// again because they may already have disappeared, in which case there is nothing to remove.
// Clearing the flags lets a later Init subscribe afresh.
void LoginPanel::OnDestroy() {
    if (loginSubscribed_)
        if (LoginService* login = LoginService::Instance()) login->onLoginResult.Remove(loginResultSub_);
    if (apiSubscribed_) {
        if (APIManager* api = APIManager::Instance()) {
            api->OnRequestAccessTokenSuccess.Remove(tokenOkSub_);
            api->OnRequestAccessTokenFailed.Remove(tokenFailSub_);
            api->OnRegistrationSuccess.Remove(registerOkSub_);
            api->OnRegistrationFailed.Remove(registerFailSub_);
        }
    }
    loginSubscribed_ = apiSubscribed_ = false;
}

void LoginPanel::Open() {
    // Runs before the check for an open panel, so even a repeated Open picks up an API client that
    // has appeared since.
    Init();
    // Opening an open panel must not wipe what the player is typing.
    if (IsOpen()) return;
    // Each opening starts empty, as a newly made panel does.
    for (TextField* f : {emailField, passwordField, registerEmailField, registerPasswordField,
                         registerConfirmField, registerNameField})
        if (f) f->SetText("");
    ShowRegisterPage(false);
    SetMessage("");
    BasePanel::Open();
    if (LoginService* login = LoginService::Instance()) login->SetFirstOpenApp(false);
}

void LoginPanel::Close() {
    if (!IsOpen()) return;
    BasePanel::Close();
}

// Nothing typed as a password outlives the panel.
void LoginPanel::UIReset() {
    // E-mail addresses and the display name stay. OnRegistrationSuccess uses this as well, to
    // empty the password fields once the account exists.
    for (TextField* f : {passwordField, registerPasswordField, registerConfirmField})
        if (f) f->SetText("");
}

void LoginPanel::SetMessage(const std::string& text) {
    // The text is kept apart from the label, so message() answers even when there is no label.
    message_ = text;
    if (messageTxt) messageTxt->SetText(text);
}

void LoginPanel::ShowRegisterPage(bool show) {
    if (signInPage) signInPage->SetActive(!show);
    if (registerPage) registerPage->SetActive(show);
    // Carries the address over from the sign-in page, but an address already typed for the new
    // account is never overwritten.
    if (show && registerEmailField && emailField && registerEmailField->text().empty())
        registerEmailField->SetText(emailField->text());
    // Switching pages clears the message, so a caller that wants to show one must set it
    // afterwards, as SignInFailed does.
    SetMessage("");
}

void LoginPanel::OnClickLogin() {
    const std::string email = emailField ? emailField->text() : "";
    const std::string password = passwordField ? passwordField->text() : "";
    if (email.empty()) return Toast(Required("email"), kToastSeconds);
    if (password.empty()) return Toast(Required("password"), kToastSeconds);
    SetMessage("");
    SignInWithEmail(email, password);
    // The request was made from a local copy, so the field can be emptied at once. The e-mail
    // stays for another try and for the create-account page.
    if (passwordField) passwordField->SetText("");
}

// Shared by the sign-in button and by a finished registration. The profile is marked SUCCESS
// because no provider has to confirm an e-mail sign-in; it goes straight to the token request.
void LoginPanel::SignInWithEmail(const std::string& email, const std::string& password) {
    Overlay(true);
    // Set before the request, so that an outcome raised during the call itself is not ignored.
    waitingForToken_ = true;
    if (LoginService* login = LoginService::Instance()) login->SetCacheLoginEmailType();
    ProfileData profile;
    profile.Status = LoginStatus::SUCCESS;
    profile.ProfileType = LoginServiceType::EMAIL;
    profile.Email = email;
    profile.Password = password;
    if (APIManager* api = APIManager::Instance()) api->RequestAccessToken(profile);
}

// Checks what the player can fix before asking the server, which checks again and alone knows
// whether the address is taken. One request at a time: the loading overlay takes the taps.
void LoginPanel::OnClickRegister() {
    const std::string email = registerEmailField ? registerEmailField->text() : "";
    const std::string password = registerPasswordField ? registerPasswordField->text() : "";
    const std::string confirm = registerConfirmField ? registerConfirmField->text() : "";
    const std::string name = registerNameField ? registerNameField->text() : "";
    // The checks stop at the first problem, so the player sees one at a time: "abc" with no
    // password is told about the address first. The display name is not checked and may be empty.
    std::string problem;
    if (email.empty())
        problem = Required("email");
    else if (email.find('@') == std::string::npos)
        problem = "Please give a valid e-mail address.";
    else if (password.empty())
        problem = Required("password");
    else if (password.size() < kMinPasswordLength)
        problem = fmt::format("The password needs at least {} characters.", kMinPasswordLength);
    else if (confirm != password)
        problem = "The two passwords are not the same.";
    if (!problem.empty()) {
        SetMessage(problem);
        Toast(problem, kToastSeconds);
        return;
    }
    SetMessage("");
    // Must be set before anything can fail. OnRegistrationFailed ignores results while
    // pendingEmail_ is empty, so without this the missing API client just below would go
    // unreported.
    pendingEmail_ = email;
    pendingPassword_ = password;
    APIManager* api = APIManager::Instance();
    if (!api) return OnRegistrationFailed(APIConstant::RESPONSE_CAN_NOT_CONNECT_TO_SERVER);
    ShareUIManager* ui = ShareUIManager::Instance();
    if (ui) ui->ActiveLoadingPanel(true, "Creating your account...");
    api->RequestRegistration(email, password, name);
}

void LoginPanel::OnRegistrationSuccess() {
    if (pendingEmail_.empty()) return;  // not asked for by this panel
    // Taking the values out also clears them, so a second success event finds nothing pending and
    // cannot start another sign-in.
    const std::string email = std::exchange(pendingEmail_, "");
    const std::string password = std::exchange(pendingPassword_, "");
    UIReset();
    // The address is ready on the sign-in page in case the automatic sign-in fails and the player
    // has to type the password again.
    if (emailField) emailField->SetText(email);
    SetMessage("Account created. Signing in...");
    Toast("Account created", kToastSeconds);
    // The overlay from the registration is still up; this call changes its text to the loading
    // one, and the wait continues without a gap.
    SignInWithEmail(email, password);
}

void LoginPanel::OnRegistrationFailed(const std::string& message) {
    // The same test as on success: a failure this panel did not ask for must not change its
    // message or take down the overlay.
    if (pendingEmail_.empty()) return;
    pendingEmail_.clear();
    pendingPassword_.clear();
    Overlay(false);
    SetMessage(message);
    Toast(message, 3.0f);
}

// The first of two steps: the provider's outcome comes to OnLoginResult, which then asks for the
// access token. The mark is set before Login so that an immediate outcome is accepted.
void LoginPanel::ProviderLogin(int type) {
    Overlay(true);
    waitingForProvider_ = true;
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
    Close();
    if (LoginService* login = LoginService::Instance()) login->Logout();
}

void LoginPanel::OnLoginResult(const ProfileData& profile) {
    // Reads and clears the mark in one go, so one click accepts one outcome and later ones are
    // ignored.
    if (!std::exchange(waitingForProvider_, false)) return;
    if (profile.Status == LoginStatus::SUCCESS) {
        // The wait moves from the provider to the token, and the overlay stays up until the
        // token's outcome arrives.
        waitingForToken_ = true;
        if (APIManager* api = APIManager::Instance()) api->RequestAccessToken(profile);
        // The provider's session is ended after its profile has been handed to the token request;
        // from then on the game's own token is what counts.
        if (LoginService* login = LoginService::Instance()) login->LogOutSocialAccount();
        return;
    }
    Toast("Login Failed!", kToastSeconds);
    SetMessage("Login Failed!");
    Overlay(false);
    app().log().Info("---------------message: " + profile.Message);
}

void LoginPanel::OnRequestAccessTokenSuccess(const std::string& body) {
    // Token requests made elsewhere raise the same event, and without this test their answers
    // would close the panel and reload the scene.
    if (!std::exchange(waitingForToken_, false)) return;
    // The panel closes before the answer is read. An unreadable answer therefore reaches
    // SignInFailed with the panel closed, which reports it by toast and does not switch pages.
    Close();
    Overlay(false);
    RequestTokenData answer;
    try {
        answer = FromJson<RequestTokenData>(body);
    } catch (const JsonRecordError& e) {
        app().log().Error(std::string("Login answer: ") + e.what());
        SignInFailed(APIConstant::RESPONSE_OTHER_ERROR_MSG);
        return;
    }
    Toast("Login Success, " + answer.data.first_name, kToastSeconds);
    // Saved before the scene loads, so the token is already stored when the start-up scene runs
    // again.
    if (LoginService* login = LoginService::Instance()) login->SaveLoginData(answer.data.access_token);
    app().scenes().LoadScene(0);
}

// Only the outcomes of sign-ins this panel started are its own.
void LoginPanel::OnRequestAccessTokenFailed(const std::string& message) {
    if (std::exchange(waitingForToken_, false)) SignInFailed(message);
}

// An e-mail the server does not know leads to the create-account page with the address filled in.
void LoginPanel::SignInFailed(const std::string& message) {
    // Both the error type and the cached sign-in type are read before ClearData runs, so clearing
    // cannot change the decision. The type must be EMAIL because a provider sign-in has no typed
    // address to carry over to the create-account page.
    const APIManager* api = APIManager::Instance();
    const bool unknownEmail =
        api && api->lastAccessTokenErrorType() == APIConstant::ERROR_TYPE_ACCOUNT_DOES_NOT_EXIST &&
        LoginService::Instance() &&
        LoginService::Instance()->cacheLoginServiceType == LoginServiceType::EMAIL;
    if (LoginService* login = LoginService::Instance()) login->ClearData();
    const std::string text = "Login Failed: " + message + "!";
    Toast(text, 3.0f);
    Overlay(false);
    // If the panel is closed there is no page to switch to, and the general failure text is kept.
    if (unknownEmail && IsOpen()) {
        ShowRegisterPage(true);
        // Comes after ShowRegisterPage, which would otherwise erase it.
        SetMessage("No account has this e-mail yet: create one here.");
        return;
    }
    SetMessage(text);
}

}  // namespace game
