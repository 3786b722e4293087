// The panel base, the three dialogs, the system-message stack and the toast, as data on a
// manual clock.

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/sprite_atlas.h"
#include "hud/stats_ui.h"
#include "menus/information_panel.h"
#include "menus/item_panel.h"
#include "menus/share_ui_manager.h"
#include "menus/system_message.h"
#include "menus/system_message_controller.h"
#include "menus/yes_no_panel.h"
#include "persistence/game_data.h"
#include "screen_fixture.h"

using namespace engine;
using namespace game;

namespace {

// Drives the HUD's dialogs, message lines, toast and stats bar through a real App whose clock
// moves only when a test steps it. A test builds its widgets, steps time with Frames or Seconds at
// 60 frames a second, then reads alpha, position, text and active flags straight from the objects.
// Button presses go through the input system, so they take effect in the frames stepped
// afterwards. The recorded events show what each widget reported, including how often. The login
// type is static and outlives a test's App, so the tests that change it put GUEST back.
class Panels : public gametest::ScreenTest {};

TEST_F(Panels, OpeningAndClosingFadeReportAndKeepTheStatsBarAsItWas) {
    StatsUI* bar = StatsUI::Create(Canvas()->transform());
    InformationPanel* info = InformationPanel::Create(Canvas()->transform());
    // Set before Open, because opening is when the panel applies this flag to the bar.
    info->isActiveStatsUI = false;
    info->SetMessage("NOTICE", "Room closed");
    Frames(1);
    ASSERT_TRUE(bar->IsVisible());

    info->Open();
    EXPECT_TRUE(info->IsOpen());
    EXPECT_FALSE(bar->IsVisible()) << "a panel without the bar hides it";
    EXPECT_FLOAT_EQ(info->canvasGroup->alpha, 0);
    // Seconds rounds to whole frames: 0.125 * 60 + 0.5 gives 8 frames, about 0.133 s. The wide
    // bounds below check that the fade is under way without fixing its curve.
    Seconds(0.125);
    EXPECT_GT(info->canvasGroup->alpha, 0.2f);
    EXPECT_LT(info->canvasGroup->alpha, 0.95f);
    Seconds(0.2);
    EXPECT_FLOAT_EQ(info->canvasGroup->alpha, 1);
    info->Open();  // ignored
    // Reads the record afresh on each call, so later events are counted too. Names returns a new
    // vector, so it is held in a local: begin and end must come from the same one.
    auto count = [&](const char* event) {
        auto names = record->Names();
        return std::count(names.begin(), names.end(), event);
    };
    EXPECT_EQ(count("panel_opened"), 1);
    int opened = record->Find("panel_opened", "name", "information");
    // Find gives -1 when nothing matches, so the test stops here rather than index the lines with
    // it.
    ASSERT_GE(opened, 0);
    EXPECT_EQ(record->lines[opened]["title"], "NOTICE");
    EXPECT_EQ(record->lines[opened]["message"], "Room closed");

    // Closing has two stages: IsOpen turns false and the bar is restored in the call itself, while
    // the object stays active until the fade has run.
    info->Close();
    EXPECT_FALSE(info->IsOpen()) << "closed at once";
    EXPECT_TRUE(info->gameObject().activeSelf()) << "still fading out";
    EXPECT_TRUE(bar->IsVisible()) << "the bar comes back as it was";
    Seconds(0.3);
    EXPECT_FALSE(info->gameObject().activeSelf());
    info->Close();  // ignored
    EXPECT_EQ(count("panel_closed"), 1);

    // The bar hidden before the panel opened stays hidden after it closes.
    bar->SetVisible(false);
    YesNoPanel* ask = YesNoPanel::Create(Canvas()->transform());
    // With the flag true the panel shows a bar that was hidden. Close therefore has to restore the
    // remembered state, hidden here, and not simply show the bar again.
    ask->isActiveStatsUI = true;
    ask->Open();
    EXPECT_TRUE(bar->IsVisible());
    ask->Close();
    EXPECT_FALSE(bar->IsVisible());

    // Re-opened during its fade-out, a panel fades in again and stays.
    info->Open();
    Seconds(0.3);
    info->Close();
    Seconds(0.1);
    info->Open();
    // 0.4 s is longer than the whole fade-out, so a deactivation left over from the interrupted
    // Close would have struck by now.
    Seconds(0.4);
    EXPECT_TRUE(info->gameObject().activeSelf());
    EXPECT_FLOAT_EQ(info->canvasGroup->alpha, 1);
}

TEST_F(Panels, DialogButtonsCloseTheirPanelThenRunTheirCallback) {
    ItemPanel* item = ItemPanel::Create(Canvas()->transform());
    InformationPanel* info = InformationPanel::Create(Canvas()->transform());
    YesNoPanel* ask = YesNoPanel::Create(Canvas()->transform());
    const Sprite* heart = SpriteAtlas::Default()->Find("heart");
    bool closedFirst = false;
    item->SetMessage("CONGRATULATION", "You got hearts", 15, heart, [&] {
        // Runs inside the button's handling, so it sees whether the panel had already closed when
        // its callback was called. The captured locals outlive the frames that run it.
        closedFirst = !item->IsOpen();
        info->SetMessage("Success", "Saved");
        info->Open();  // a callback may open another panel
    });
    EXPECT_EQ(item->numberTxt->text(), "x 15");
    EXPECT_EQ(item->iconImage->sprite, heart);
    item->Open();
    EXPECT_EQ(item->popup->transform().localScale, glm::vec3(0)) << "the frame pops in from nothing";
    Seconds(0.12);
    EXPECT_GT(item->popup->transform().localScale.x, 0.5f);
    Seconds(0.2);
    EXPECT_FLOAT_EQ(item->popup->transform().localScale.x, 1);
    // Press aims at the bounds of the last layout, so one more frame runs with the frame at full
    // scale.
    Frames(1);
    ASSERT_TRUE(gametest::Press(*app, "item.ok"));
    // Press only queues the down and up; the click is handled in these frames. Its true result
    // says the button was active, not that the click reached it.
    Frames(2);
    EXPECT_TRUE(closedFirst);
    EXPECT_TRUE(info->IsOpen());
    int opened = record->Find("panel_opened", "name", "item");
    ASSERT_GE(opened, 0);
    EXPECT_EQ(record->lines[opened]["number"], "x 15");

    std::vector<std::string> said;
    // The text pushed depends on the panel's state, so a callback run before closing would show up
    // as "yes while open" in the final comparison.
    ask->SetData(
        "Leave?", [&] { said.push_back(ask->IsOpen() ? "yes while open" : "yes"); },
        [&] { said.push_back("no"); });
    // The item callback left this panel open. A press lands on whatever is topmost, so it is
    // closed and given time to fade before the question is asked.
    info->Close();
    Seconds(0.3);
    ask->Open();
    Seconds(0.3);
    ASSERT_TRUE(gametest::Press(*app, "dialog.no"));
    Frames(2);
    // Opened again without a new SetData: both callbacks have to survive the first answer.
    ask->Open();
    Seconds(0.3);
    ASSERT_TRUE(gametest::Press(*app, "dialog.yes"));
    Frames(2);
    EXPECT_EQ(said, (std::vector<std::string>{"no", "yes"}));
    // A dialog without callbacks just closes.
    ask->SetData("Only a question", {}, {});
    ask->Open();
    Seconds(0.3);
    ASSERT_TRUE(gametest::Press(*app, "dialog.yes"));
    Frames(2);
    EXPECT_FALSE(ask->IsOpen());
}

TEST_F(Panels, TheMessageStackDropsItsOldestLineAndEachLineLastsThreeSecondsOfRealTime) {
    SystemMessageController* stack = SystemMessageController::Create(Canvas()->transform(), 3);
    app->time().timeScale = 0;  // lines keep real time
    for (const char* m : {"Ann joined the room", "Bob joined the room", "Cid joined the room"})
        stack->ShowMessage(m);
    // Kept to recognise the same line object when it is reused for the fourth message.
    SystemMessage* first = stack->shownMessages().front();
    Seconds(1);
    stack->ShowMessage("Ann has left the room");
    // The oldest line went at once (not faded) and was taken again for the newest message.
    EXPECT_EQ(stack->shownMessages().back(), first);
    EXPECT_EQ(first->text->text(), "Ann has left the room");
    EXPECT_FLOAT_EQ(first->text->color.a, 1);
    ASSERT_EQ(stack->shownMessages().size(), 3u);
    std::vector<std::string> onScreen;  // top to bottom
    // The container's child order is the order on screen, newest on top, the reverse of the shown
    // list. Inactive lines are skipped.
    for (Transform* line : stack->container->transform().children())
        if (line->gameObject().activeSelf())
            onScreen.push_back(line->gameObject().GetComponent<SystemMessage>()->text->text());
    EXPECT_EQ(onScreen, (std::vector<std::string>{"Ann has left the room", "Cid joined the room",
                                                  "Bob joined the room"}));
    EXPECT_TRUE(stack->freeMessages().empty());

    // Bob and Cid came 1 s before Ann left: at 2.9 s they are whole, at 3.1 s fading, by 3.3 s gone.
    Seconds(1.9);
    EXPECT_EQ(stack->shownMessages().size(), 3u);
    EXPECT_FLOAT_EQ(stack->shownMessages()[0]->text->color.a, 1);
    Seconds(0.2);
    EXPECT_LT(stack->shownMessages()[0]->text->color.a, 1);
    Seconds(0.3);
    // 3.4 s after the first three messages and 2.4 s after the fourth. The reused line's first
    // timer would have ended at 3 s, so its survival shows that reuse dropped that timer.
    ASSERT_EQ(stack->shownMessages().size(), 1u);
    EXPECT_EQ(stack->shownMessages()[0]->text->text(), "Ann has left the room");
    Seconds(1);
    EXPECT_TRUE(stack->shownMessages().empty());
    EXPECT_EQ(stack->freeMessages().size(), 3u);
    EXPECT_EQ(record->Find("system_message", "text", "Ann has left the room") >= 0, true);
}

TEST_F(Panels, ALineResetWhileItsTimerRunsNeverFiresLaterNorReturnsTwice) {
    SystemMessageController* stack = SystemMessageController::Create(Canvas()->transform(), 3);
    stack->ShowMessage("one");
    stack->ShowMessage("two");
    Seconds(1);
    stack->ResetList();
    EXPECT_TRUE(stack->shownMessages().empty());
    // Two lines come back from the screen and join the one not yet used, 2 + 1 = 3.
    EXPECT_EQ(stack->freeMessages().size(), 3u);
    stack->ShowMessage("three");
    Seconds(2.5);  // the first two lines' timers would have run out by now
    ASSERT_EQ(stack->shownMessages().size(), 1u);
    EXPECT_FLOAT_EQ(stack->shownMessages()[0]->text->color.a, 1) << "three still has 0.5 s";
    // Three lines in all, one shown and two free. A timer surviving the reset would have returned
    // its line a second time and raised this count.
    EXPECT_EQ(stack->freeMessages().size(), 2u) << "no line twice in the free list";
    Seconds(1);
    EXPECT_EQ(stack->freeMessages().size(), 3u);
}

TEST_F(Panels, TheToastSlidesInAndBackAndTheNewestReplacesItAtOnce) {
    ShareUIManager* share = ShareUIManager::Create(*app);
    Frames(1);
    app->time().timeScale = 0;  // the toast keeps real time
    // Reads the position on each call: 100 is hidden, 0 is fully in.
    auto y = [&] { return share->toast->anchoredPosition.y; };
    EXPECT_FLOAT_EQ(y(), 100) << "hidden above the top edge";
    share->ShowToast("Failed", 5);
    Seconds(0.1);
    EXPECT_LT(y(), 100);
    Seconds(0.15);
    EXPECT_NEAR(y(), 0, 0.01f) << "in after 0.2 s";
    Seconds(0.25);  // 0.5 s after the first
    // Shown while the first toast still has 4.5 s to run, so its pending hide has to be dropped
    // along with its text.
    share->ShowToast("Can't connect to the server!", 1.5f);
    EXPECT_FLOAT_EQ(y(), 100) << "the first one is taken away at once";
    EXPECT_EQ(share->textToast->text(), "Can't connect to the server!");
    Seconds(0.3);
    EXPECT_NEAR(y(), 0, 0.01f);
    Seconds(1.15);  // 1.45 s after the second
    EXPECT_NEAR(y(), 0, 0.01f);
    EXPECT_TRUE(share->toastVisible());
    Seconds(0.15);  // 1.6 s: sliding back
    EXPECT_GT(y(), 0);
    EXPECT_LT(y(), 100);
    // The flag drops as soon as the slide back begins, while part of the toast is still on screen.
    EXPECT_FALSE(share->toastVisible());
    Seconds(0.2);  // 1.8 s: gone, and the first toast's 5 s never bring it back
    EXPECT_FLOAT_EQ(y(), 100);
    // Now 0.5 + 1.8 + 4 = 6.3 s after the first toast, well past its own 5 s.
    Seconds(4);
    EXPECT_FLOAT_EQ(y(), 100);
    EXPECT_GE(record->Find("toast", "text", "Failed"), 0);

    share->ActiveLoadingPanel(true, "Loading...");
    // Shown looks only at the active state, so no frame is needed between the call and the check.
    EXPECT_TRUE(gametest::Shown(*app, "share.loading"));
    share->ChangeLoadingText("Connecting");
    EXPECT_EQ(share->loadingLabel->text(), "Connecting");
    share->ActiveLoadingPanel(false, "");
    EXPECT_FALSE(gametest::Shown(*app, "share.loading"));
    auto atlas = SpriteAtlas::Default();
    EXPECT_EQ(share->GetCointSprite(true), atlas->Find("guest_coin"));
    EXPECT_EQ(share->GetCointSprite(false), atlas->Find("coin2"));

    // The pop-ups come from other screens: opened as they are, when given.
    InformationPanel* update = InformationPanel::Create(Canvas()->transform());
    share->updatePopup = update;
    share->OpenUpdatePopup();
    EXPECT_TRUE(update->IsOpen());
    EXPECT_TRUE(share->updatePopupOpen());
    // A second service made by a later scene gives way to the first.
    ShareUIManager* second = app->CreateObject("ShareUIManager")->AddComponent<ShareUIManager>();
    (void)second;
    // Gives the second service a frame to start before asking which one is the instance.
    Frames(1);
    EXPECT_EQ(ShareUIManager::Instance(), share);
}

TEST_F(Panels, TheStatsBarOfAGuestHasNoHeartsAndItsOwnTokenColours) {
    ShareUIManager::Create(*app);
    LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
    StatsUI* guest = StatsUI::Create(Canvas()->transform());
    LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    StatsUI* member = StatsUI::Create(Canvas()->transform());
    // Changed back before any frame has run. The member bar must still look like a member's below,
    // so a bar takes its look from the login type at Create.
    LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
    Frames(1);
    EXPECT_FALSE(guest->heartBar->activeSelf());
    EXPECT_TRUE(member->heartBar->activeSelf());
    EXPECT_NE(guest->tokenBarImage->color, member->tokenBarImage->color);
    EXPECT_EQ(guest->tokenImage->sprite, SpriteAtlas::Default()->Find("guest_coin"));
    EXPECT_EQ(member->tokenImage->sprite, SpriteAtlas::Default()->Find("coin2"));
    member->UpdateTokenText(12500);
    EXPECT_EQ(member->tokenTxt->text(), "12,500");
    member->UpdateHeartText(4);
    EXPECT_EQ(member->heartTxt->text(), "4");
}

TEST_F(Panels, TheStatsBarFollowsEveryChangeOfTheBalance) {
    ShareUIManager::Create(*app);
    LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    GameData& data = GameData::Of(*app);
    // The balance is set before the bar exists, so the first checks cover the starting text and
    // the later ones cover changes.
    data.SetToken(1000);
    data.SetHeart(5);
    StatsUI* bar = StatsUI::Create(Canvas()->transform());
    Frames(1);
    EXPECT_EQ(bar->tokenTxt->text(), "1,000");
    EXPECT_EQ(bar->heartTxt->text(), "5");
    // No frame is stepped between a change and its check: the bar's text has to be updated within
    // the call that changes the balance.
    data.SetToken(data.Token() + 90);  // a kill's reward
    EXPECT_EQ(bar->tokenTxt->text(), "1,090");
    // Goes through the lives system rather than GameData, yet the bar has to follow: 5 - 1 = 4.
    LivesSystem::Instance().RemoveLife();  // a death
    EXPECT_EQ(bar->heartTxt->text(), "4");
    data.SetHeart(7);  // the account's balance from the server
    EXPECT_EQ(bar->heartTxt->text(), "7");
    // Where the menu runs the count up to the balance, the bar leaves the token text to it.
    bar->writesTokenText = false;
    data.SetToken(50);
    // The balance is 50 by now, but the bar keeps the last text it wrote itself.
    EXPECT_EQ(bar->tokenTxt->text(), "1,090");
    LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
}

}  // namespace
