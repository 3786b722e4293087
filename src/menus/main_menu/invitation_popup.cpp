/*
 * Lets the player share a referral link by one of two routes and reports how it went. A tap runs
 * Invite, which puts up the loading overlay, remembers the route in _curShareType and starts the
 * share; the share's callback reports to the API client, whose invitation events, subscribed in
 * Awake, take the overlay down and show the notice. The route must be stored before the share
 * starts, as the result handlers read it.
 */
#include "menus/main_menu/invitation_popup.h"

#include "account/social_service.h"
#include "backend/api_manager.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "menus/share_ui_manager.h"
#include "menus/ui_style.h"
#include "services/tracking_manager.h"
#include "util/audio_manager.h"

namespace game {
using namespace engine;

InvitationPopup* InvitationPopup::Create(Transform& parent) {
    GameObject* root = style::PanelRoot(parent, "InvitationPopup", false);
    auto* panel = root->AddComponent<InvitationPopup>();
    panel->SetPanelName("invite");
    panel->canvasGroup = root->GetComponent<CanvasGroup>();
    Image* frame = style::Frame(root->transform(), "Popup", {1000, 620});
    Transform& f = frame->transform();
    style::Text(f, "Title", "INVITE FRIENDS", 60, {800, 90}, {0, 220});
    style::Text(f, "Message", "Share your link: friends who join bring you hearts.", 38, {900, 100},
                {0, 110});
    Button* close = style::Action(f, "invite.close", "X", {90, 90}, {440, 220}, style::kRed);
    close->onClick.Add([panel] {
        AudioManager::PlayClick();
        panel->Close();
    });
    Button* mail = style::Action(f, "invite.email", "SHARE LINK", {380, 110}, {-210, -110}, style::kBlue);
    mail->onClick.Add([panel] { panel->OnInviteViaMailTap(); });
    Button* social = style::Action(f, "invite.social", "MESSENGER", {380, 110}, {210, -110});
    social->onClick.Add([panel] { panel->OnInviteViaSocialMediaTap(); });
    root->SetActive(false);
    return panel;
}

void InvitationPopup::Awake() {
    _apiManager = APIManager::Instance();
    // Without an API client nothing is subscribed and both ids stay 0; OnDestroy then finds no
    // matching client and removes nothing.
    if (!_apiManager) return;
    success_ = _apiManager->OnInviteFriendSuccess.Add([this] { OnInviteFriendSuccess(); });
    failed_ = _apiManager->OnInviteFriendFailed.Add([this] { OnInviteFriendFailed(); });
}

void InvitationPopup::OnDestroy() {
    // The API client may already be gone when the whole App shuts down.
    if (APIManager* api = APIManager::Instance(); api && api == _apiManager) {
        // The ids belong to the client that issued them, hence the comparison with the pointer
        // kept since Awake.
        api->OnInviteFriendSuccess.Remove(success_);
        api->OnInviteFriendFailed.Remove(failed_);
    }
}

void InvitationPopup::OnInviteViaMailTap() {
    Invite(static_cast<int>(ShareType::EMAIL));
}

void InvitationPopup::OnInviteViaSocialMediaTap() {
    Invite(static_cast<int>(ShareType::SOCIAL));
}

void InvitationPopup::Invite(int shareType) {
    AudioManager::PlayClick();
    _curShareType = shareType;
    ShareUIManager* ui = ShareUIManager::Instance();
    if (ui) ui->ActiveLoadingPanel(true, "");
    // The share result reaches the popup through the API client's invitation events.
    auto onResult = [](const std::string& result) {
        // The callback captures nothing of the popup and looks the client up when the result
        // arrives, so it holds no pointer that a late result could find dangling.
        APIManager* api = APIManager::Instance();
        if (!api) return;
        if (result == SocialService::SHARED)
            api->OnSendInviteFriendSuccess();
        else
            api->OnSendInviteFriendFailed();
    };
    if (shareType == static_cast<int>(ShareType::EMAIL)) {
        SocialService::Share(onResult);
    } else if (!SocialService::FacebookGameRequest(onResult)) {
        // No Messenger app: the toast "Failed" is up and no result will come.
        if (ui) ui->ActiveLoadingPanel(false, "");
    }
    // Runs as soon as the share call returns, without looking at the result, and also when no
    // Messenger app was found. Calling a copy keeps the callable alive should it register another
    // one.
    if (auto done = _onInviteComplete) done();
    TrackingManager::Instance().TrackEvent(TrackingEventID::INVITE_FRIEND,
                                           {0, ActionLocation::AT_HOME, static_cast<ShareType>(shareType)});
}

void InvitationPopup::ShowInvitationResult(const InvitationResult& result) {
    if (showNotice) showNotice("NOTICE", result.Message);
    app().events().Emit("invitation_result", {{"message", result.Message}, {"share_type", _curShareType}});
}

void InvitationPopup::OnInviteFriendSuccess() {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    // Route 1 gives "Invitation Has Been Sent"; any other value gives "Shared!".
    ShowInvitationResult(
        {_curShareType == static_cast<int>(ShareType::EMAIL) ? SEND_INVITE_MAIL_OK : SEND_INVITE_SOCIAL_OK});
}

void InvitationPopup::OnInviteFriendFailed() {
    if (ShareUIManager* ui = ShareUIManager::Instance()) ui->ActiveLoadingPanel(false, "");
    ShowInvitationResult({SEND_INVITE_FAIL});
    // Cleared only after the result has been shown, so the emitted event still carries the route
    // that failed.
    _curShareType = 0;
}

}  // namespace game
