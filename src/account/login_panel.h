#pragma once
// The login pop-up: e-mail and password fields, the provider buttons and the log-out button. It
// runs the e-mail sign-in, hands provider outcomes to the game API's access-token request, and on
// success stores the sign-in and loads the start-up scene again. On this desktop build the panel
// takes the branch for platforms other than Android (it stays open while the token is asked for).

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"

namespace engine {
class Button;
class TextField;
class Transform;
}  // namespace engine

namespace game {

struct ProfileData;

class LoginPanel : public engine::Component {
  public:
    // Builds the panel (closed) under `parent` and initialises it.
    static LoginPanel* Create(engine::Transform& parent);

    void Init();
    void Open();
    void Close();
    bool isOpen() const;
    void OnDestroy() override;

    void OnClickLogin();
    void OnClickFBLogin();
    void OnClickGGLogin();
    void OnClickTwitterLogin();
    void OnClickLogout();

    void OnLoginResult(const ProfileData& profile);
    void OnRequestAccessTokenSuccess(const std::string& body);
    void OnRequestAccessTokenFailed(const std::string& message);

    engine::TextField* emailField = nullptr;
    engine::TextField* passwordField = nullptr;

  private:
    void ProviderLogin(int type);
    engine::EventId loginResultSub_ = 0, tokenOkSub_ = 0, tokenFailSub_ = 0;
    bool subscribed_ = false;
};

}  // namespace game
