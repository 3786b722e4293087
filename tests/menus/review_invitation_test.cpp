// The review prompt, the invitations and the update pop-up as data: when the prompt shows, what
// OK and No leave behind, the notices of each share outcome, and the social share without a
// Messenger app that ends with the toast and no overlay left up.

#include <gtest/gtest.h>

#include "account/login_service.h"
#include "account/social_service.h"
#include "backend/api_manager.h"
#include "engine/ui/label.h"
#include "hud/screen_fixture.h"
#include "menus/information_panel.h"
#include "menus/main_menu/invitation_popup.h"
#include "menus/main_menu/rating_panel.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/main_menu/update_popup.h"
#include "menus/review_controller.h"
#include "menus/share_ui_manager.h"

namespace {

using game::ReviewController;

// Drives the review prompt, the invitations and the update pop-up by pressing named buttons, then
// reads back panel texts, the review counter and the links the device opened. The guest login, the
// share manager and the API manager are in place before the first menu is built. Tests choose the
// outcome of a review or share through app settings, set before the button is pressed. OpenMenu
// replaces `menu`, so a pointer into the old one must not be kept across that call.
class ReviewAndInvitations : public gametest::ScreenTest {
  protected:
    ReviewAndInvitations() {
        game::LoginService::SetCurLoginServiceType(game::LoginServiceType::GUEST);
        share = game::ShareUIManager::Create(*app);
        app->CreateObject("APIManager")->AddComponent<game::APIManager>();
        OpenMenu();
    }
    // On the first call `menu` is null and nothing is destroyed. Later calls run one frame between
    // destroying the old menu and building the new one. The prompt shows when a menu opens, so
    // tests call this after changing the counter.
    void OpenMenu() {
        if (menu) app->Destroy(&menu->gameObject());
        Frames(1);
        menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
        Frames(2);
    }
    // A closed panel gives an empty string, so comparing with "" asserts that no notice is up.
    std::string Notice() {
        auto* info = menu->informationPanel;
        return info->IsOpen() ? info->titleTxt->text() + " / " + info->messageTxt->text() : "";
    }
    int Counter() { return ReviewController::Instance().Count(); }
    bool Reviewed() { return ReviewController::Instance().IsReviewed(); }

    game::ShareUIManager* share = nullptr;
    game::UIMainMenu* menu = nullptr;
};

TEST_F(ReviewAndInvitations, ThePromptNeeds500TokensAndAMatchOfThisRun) {
    ReviewController& review = ReviewController::Instance();
    // Five kills of 90 give 450 and the sixth gives 540, past the 500 needed, so only the missing
    // match can hold the prompt back.
    for (int i = 0; i < 6; ++i) review.AddTokens(90);
    EXPECT_EQ(Counter(), 540);
    OpenMenu();
    EXPECT_FALSE(menu->ratingPanel->IsOpen()) << "no match joined in this run";
    review.StartGame();
    OpenMenu();
    ASSERT_TRUE(menu->ratingPanel->IsOpen());

    // No: the counter starts over and the prompt waits for another 500 tokens.
    ASSERT_TRUE(gametest::Press(*app, "rating.no"));
    Frames(2);
    EXPECT_EQ(Counter(), 0);
    EXPECT_FALSE(Reviewed());
    // 450 stays under 500 only because No reset the counter; with the old 540 kept, the sum would
    // be 990 and the prompt would show.
    review.AddTokens(450);
    OpenMenu();
    EXPECT_FALSE(menu->ratingPanel->IsOpen());

    // OK with a review form that fails: nothing is remembered, the counter stays.
    review.AddTokens(90);
    app->settings().Set("review.result", "request_error");
    OpenMenu();
    ASSERT_TRUE(gametest::Press(*app, "rating.ok"));
    Seconds(1);
    EXPECT_FALSE(Reviewed());
    EXPECT_EQ(Counter(), 540);
    app->settings().Set("review.result", "launch_error");
    // Started directly, without reopening the menu and pressing OK, to cover the second way a
    // review can fail.
    review.StartTheReview();
    Seconds(1);
    EXPECT_FALSE(Reviewed());

    // OK with a review that goes through: reviewed for good, kills no longer counted.
    app->settings().Set("review.result", "ok");
    OpenMenu();
    ASSERT_TRUE(gametest::Press(*app, "rating.ok"));
    Seconds(1);
    EXPECT_TRUE(Reviewed());
    EXPECT_EQ(Counter(), 540);
    // Still 540, not 630. The counter is above 500 and a match was joined, so the reviewed flag
    // alone keeps the next menu's prompt closed.
    review.AddTokens(90);
    EXPECT_EQ(Counter(), 540);
    OpenMenu();
    EXPECT_FALSE(menu->ratingPanel->IsOpen());
}

TEST_F(ReviewAndInvitations, EachShareOutcomeHasItsNotice) {
    // `installed` is a comma-separated list of app ids. The email rows leave it empty because that
    // share needs no Messenger.
    struct Case {
        const char* button;
        const char* installed;
        const char* result;
        const char* notice;
    } cases[] = {
        {"invite.email", "", "shared", "NOTICE / Invitation Has Been Sent"},
        {"invite.social", "com.facebook.orca", "shared", "NOTICE / Shared!"},
        {"invite.social", "com.facebook.mlite,com.facebook.orca", "cancelled", "NOTICE / Failed"},
        {"invite.email", "", "dismissed", "NOTICE / Failed"},
    };
    for (const auto& c : cases) {
        app->settings().Set("share.installed_apps", c.installed);
        app->settings().Set("share.result", c.result);
        menu->invitationPopup->Open();
        Frames(20);
        ASSERT_TRUE(gametest::Press(*app, c.button)) << c.button;
        Frames(1);
        EXPECT_TRUE(share->loadingActive()) << "the overlay waits for the sheet";
        Seconds(1);
        EXPECT_FALSE(share->loadingActive());
        EXPECT_EQ(Notice(), c.notice) << c.button << " " << c.result;
        // `rfind` with position 0 can match only at the start, so this tests the prefix. It holds
        // for the failed shares too.
        EXPECT_EQ(app->device().GetClipboard().rfind("Come and claim daily reward!! ", 0), 0u);
        menu->informationPanel->OnButtonOkTap();
        Frames(30);
    }
    // The last case was dismissed, so this reads the state a failure leaves.
    EXPECT_EQ(menu->invitationPopup->_curShareType, 0) << "a failure forgets the share kind";
}

TEST_F(ReviewAndInvitations, WithoutMessengerTheSocialShareEndsWithTheToastAndNoOverlay) {
    // No installed apps are set here, which is what sends the share down the toast path.
    menu->invitationPopup->Open();
    Frames(20);
    ASSERT_TRUE(gametest::Press(*app, "invite.social"));
    Frames(1);
    EXPECT_TRUE(share->toastVisible());
    EXPECT_EQ(share->toastText(), "Failed");
    EXPECT_FALSE(share->loadingActive()) << "no result will come: the overlay is down with the toast";
    ASSERT_FALSE(app->device().openedUrls.empty());
    EXPECT_EQ(app->device().openedUrls.back(), game::SocialService::MESSENGER_STORE_LINK);
    // Longer than the one second in which the other test's shares finish, so a late notice would
    // be caught.
    Seconds(3);
    EXPECT_EQ(Notice(), "") << "and no notice";
    EXPECT_TRUE(menu->invitationPopup->IsOpen());
}

TEST_F(ReviewAndInvitations, TheUpdatePopupPopsInAndSendsThePlayerToTheStore) {
    game::UpdatePopup* update = game::UpdatePopup::Create(Canvas()->transform());
    share->updatePopup = update;
    share->OpenUpdatePopup();
    Frames(1);
    EXPECT_LT(update->popup->transform().localScale.x, 1) << "popping in";
    Seconds(0.5);
    EXPECT_FLOAT_EQ(update->popup->transform().localScale.x, 1);
    app->settings().Set("store.app_id", "com.example.rivetfall");
    ASSERT_TRUE(gametest::Press(*app, "update.ok"));
    Frames(1);
    ASSERT_FALSE(app->device().openedUrls.empty());
    EXPECT_EQ(app->device().openedUrls.back(), "market://details?id=com.example.rivetfall");
    // Find gives the position of the matching event, so 0 is a hit as well.
    EXPECT_GE(record->Find("store_opened", "url", "market://details?id=com.example.rivetfall"), 0);
}

}  // namespace
