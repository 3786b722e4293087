#pragma once
// Inviting friends: by the general share sheet ("e-mail") or by the Messenger apps only
// ("social"), each with the player's referral link; the outcome is told in a notice. When no
// Messenger app is installed the social share gives no result at all, so the popup takes the
// loading overlay down itself when the "Failed" toast shows.

#include <functional>

#include "engine/core/event.h"
#include "menus/base_panel.h"

namespace engine {
class Transform;
}

namespace game {

class APIManager;

struct InvitationResult {
    std::string Message;
};

class InvitationPopup : public engine::Behaviour<InvitationPopup, BasePanel> {
  public:
    static constexpr const char* SEND_INVITE_SOCIAL_OK = "Shared!";
    static constexpr const char* SEND_INVITE_MAIL_OK = "Invitation Has Been Sent";
    static constexpr const char* SEND_INVITE_FAIL = "Failed";
    static constexpr float timeForNextInviteViaEmail = 0;
    static constexpr float timeForNextInviteViaSocial = 0;

    std::function<void()> _onInviteComplete;
    // Shows the notice; set by the menu that owns the popup.
    std::function<void(const std::string& title, const std::string& message)> showNotice;
    int _curShareType = 0;  // ShareType: 0 none, 1 e-mail, 2 social

    // Builds the popup (closed): "invite.panel", "invite.email", "invite.social", "invite.close".
    static InvitationPopup* Create(engine::Transform& parent);

    void Awake() override;
    void OnDestroy() override;

    void OnInviteViaMailTap();
    void OnInviteViaSocialMediaTap();
    void RegisterEventOnInviteComplete(std::function<void()> onComplete) {
        _onInviteComplete = std::move(onComplete);
    }
    void ShowInvitationResult(const InvitationResult& result);
    void OnInviteFriendSuccess();
    void OnInviteFriendFailed();

  private:
    void Invite(int shareType);
    APIManager* _apiManager = nullptr;
    engine::EventId success_ = 0, failed_ = 0;
};

}  // namespace game
