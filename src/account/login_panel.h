#pragma once
// The sign-in pop-up, one per App on the shared UI's canvas, so that the start-up screen, the
// main menu and the settings open the same panel. Its sign-in page has the e-mail and password
// fields, the provider buttons and the log-out button; its create-account page registers an
// e-mail account on the game API server and then signs in with it. It runs the e-mail sign-in,
// hands provider outcomes to the game API's access-token request, and on success stores the
// sign-in and loads the start-up scene again. On this desktop build the panel takes the branch
// for platforms other than Android (it stays open while the token is asked for).

#include <string>

#include "engine/core/event.h"
#include "menus/base_panel.h"

namespace engine {
class App;
class GameObject;
class Label;
class TextField;
class Transform;
}  // namespace engine

namespace game {

struct ProfileData;

class LoginPanel : public BasePanel {
  public:
    // The fewest characters of a password the server takes.
    static constexpr std::size_t kMinPasswordLength = 8;

    // Builds the panel (closed) under `parent` and initialises it.
    static LoginPanel* Create(engine::Transform& parent);
    // Puts the App's panel on the shared UI's canvas (below its toast and loading overlay) as
    // its sign-in pop-up, once; nothing when the shared UI is not there.
    static void Install(engine::App& app);

    void Init() override;
    void Open() override;
    void Close() override;
    void UIReset() override;
    void OnDestroy() override;

    void OnClickLogin();
    void OnClickFBLogin();
    void OnClickGGLogin();
    void OnClickTwitterLogin();
    void OnClickLogout();
    // The two pages: sign in, and create an account.
    void ShowRegisterPage(bool show);
    void OnClickRegister();

    void OnLoginResult(const ProfileData& profile);
    void OnRequestAccessTokenSuccess(const std::string& body);
    void OnRequestAccessTokenFailed(const std::string& message);
    void OnRegistrationSuccess();
    void OnRegistrationFailed(const std::string& message);

    // What the panel last told the player (an error, or what happens next); "" when nothing.
    const std::string& message() const { return message_; }

    engine::TextField* emailField = nullptr;
    engine::TextField* passwordField = nullptr;
    engine::TextField* registerEmailField = nullptr;
    engine::TextField* registerPasswordField = nullptr;
    engine::TextField* registerConfirmField = nullptr;
    engine::TextField* registerNameField = nullptr;
    engine::GameObject* signInPage = nullptr;
    engine::GameObject* registerPage = nullptr;
    engine::Label* messageTxt = nullptr;

  private:
    void ProviderLogin(int type);
    void SignInWithEmail(const std::string& email, const std::string& password);
    void SetMessage(const std::string& text);
    void SignInFailed(const std::string& message);
    engine::EventId loginResultSub_ = 0, tokenOkSub_ = 0, tokenFailSub_ = 0, registerOkSub_ = 0,
                    registerFailSub_ = 0;
    bool loginSubscribed_ = false, apiSubscribed_ = false;
    std::string message_;
    // A sign-in of this panel waits for the provider's outcome, or for the access token.
    bool waitingForProvider_ = false, waitingForToken_ = false;
    // The new account's sign-in, kept only between its registration and its sign-in request.
    std::string pendingEmail_, pendingPassword_;
};

}  // namespace game
