// The main menu's screens as data: the game-mode panel's choices and gates, the menu's messages,
// the profile's numbers and the settings' stored values.

#include <gtest/gtest.h>

#include <cmath>

#include "../hud/screen_fixture.h"
#include "account/login_service.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/label.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "engine/ui/toggle.h"
#include "menus/information_panel.h"
#include "menus/main_menu/game_mode_tab.h"
#include "menus/main_menu/game_modes_panel.h"
#include "menus/main_menu/profile_widgets.h"
#include "menus/main_menu/setting_panel.h"
#include "menus/main_menu/ui_main.h"
#include "menus/main_menu/ui_main_menu.h"
#include "menus/main_menu/user_infor_panel.h"
#include "menus/review_controller.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "services/notification_manager.h"
#include "session/matchmaking_state.h"
#include "session/private_room_code.h"
#include "session/region_option.h"
#include "util/audio_manager.h"

namespace {

using game::GameModesPanel;
using game::LoginService;
using game::LoginServiceType;

// Exercises the main menu by building real menu objects in a test app, stepping frames, pressing
// named controls or calling handlers, and reading back labels, preferences and recorded events.
// Region measurements are fed in by hand through MatchmakingState, which the menu and the tests
// share, so a test decides which regions answer and which stay silent. The login type and
// MatchmakingState are reached statically and belong to no single menu, whereas the panels hang
// off the one UIMainMenu built for the test. Panels need frames after opening, answering or
// closing before their state is read.
class MainMenu : public gametest::ScreenTest {
  protected:
    // The login type is static and may have been changed by an earlier test, so it is set back to
    // guest before the menu is created and can read it.
    MainMenu() {
        LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
        menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
        Frames(2);
    }
    GameModesPanel& modes() { return *menu->gameModesPanel; }
    // Answers the panel's measurement of each region in order.
    void Answer(const std::vector<std::pair<int, int>>& pingsAndPlayers) {
        // Pairs are matched to REGIONS by index, so there must not be more pairs than regions.
        // Fewer pairs are allowed: the remaining regions stay unanswered, which is how the failure
        // tests leave asia open.
        const auto& codes = game::Constants::REGIONS;
        for (std::size_t i = 0; i < pingsAndPlayers.size(); ++i) {
            // The frame before each answer gives the panel time to move on to the region about to
            // be answered.
            Frames(1);
            game::MatchmakingState::Current().OnPingRegionCompleted.Raise(
                std::string(codes[i]), pingsAndPlayers[i].first, pingsAndPlayers[i].second);
        }
        Frames(2);
    }
    // An empty result means the information panel is closed, so the same helper checks both the
    // wording of a message and its absence.
    std::string Dialog() {
        auto* info = menu->informationPanel;
        return info->IsOpen() ? info->titleTxt->text() + " / " + info->messageTxt->text() : "";
    }

    // Not owned here: the app destroys the object, and a test that does so must assign a new menu
    // before using the pointer again.
    game::UIMainMenu* menu = nullptr;
};

TEST_F(MainMenu, TheLowestPingIsPreselectedAndTheEarlierRegionWinsTies) {
    struct Case {
        std::vector<std::pair<int, int>> answers;
        std::string selected;
        std::string players;
    } cases[] = {
        {{{80, 3}, {80, 0}, {60, 2}}, "us", "PLAYERS LIVE: 5"},
        {{{60, 1}, {60, 1}, {80, 1}}, "eu", "PLAYERS LIVE: 3"},
        {{{90, 0}, {40, 6}, {40, 0}}, "asia", "PLAYERS LIVE: 6"},
    };
    // The same panel is reopened for each case, so results of the previous one must not leak in.
    // Answers come in the order eu, asia, us: 80, 80, 60 selects us and adds 3 + 0 + 2 players to
    // 5, while 60, 60, 80 is a tie that the earlier eu wins.
    for (const auto& c : cases) {
        modes().Open();
        EXPECT_EQ(modes().playersLiveTxt->text(), "PLAYERS LIVE: -");
        EXPECT_TRUE(modes().regionsOptions[0]->IsSelected()) << "row 0 until measured";
        Answer(c.answers);
        EXPECT_EQ(modes().GetCurrentRegion(), c.selected);
        EXPECT_EQ(modes().playersLiveTxt->text(), c.players);
        // Find gives the index of the matching event or -1, so 0 is a valid hit and the comparison
        // has to include it.
        EXPECT_EQ(record->Find("region_measured", "region", "asia") >= 0, true);
        modes().Close();
        Frames(30);
    }
}

TEST_F(MainMenu, AMissingAnswerEndsTheMeasurementWithTheConnectionMessage) {
    modes().Open();
    Answer({{70, 1}});  // asia never answers
    // The two waits bracket the time-out: nothing is reported after about 9 s, and the message is
    // up by about 10.5 s.
    Seconds(9);
    EXPECT_EQ(Dialog(), "");
    Seconds(1.5);
    EXPECT_EQ(Dialog(), "Error / Connection failed. \nPlease try again.");
    // A failed measurement does not clear the selection: the region that answered stays usable.
    EXPECT_EQ(modes().GetCurrentRegion(), "eu");
}

TEST_F(MainMenu, ARefusedRegionEndsTheMeasurementAtOnceAndIsReportedOnce) {
    modes().Open();
    Answer({{70, 1}});
    // asia is refused: the matchmaking manager reports the failure, the menu tells the player.
    game::MatchmakingState::Current().connectionFailedEvent.Raise();
    Frames(2);
    EXPECT_EQ(Dialog(), "Error / Connection failed. \nPlease try again.");
    EXPECT_EQ(modes().GetCurrentRegion(), "eu");
    // The message is closed first because a second report would otherwise be hidden behind the
    // open one. The 11 s then run past the measurement's time limit.
    menu->HideInformationPanel();
    Seconds(11);
    EXPECT_EQ(Dialog(), "") << "the measurement's time-out has nothing left to report";
}

TEST(PrivateRoomCode, CodesNameTheirRegionAndTypedCodesAreReadLeniently) {
    // A fixed seed makes the generated codes the same on each run.
    engine::Random random(7);
    for (const char* region : {"eu", "asia", "us"}) {
        const std::string code = game::NewPrivateRoomCode(region, random);
        EXPECT_EQ(code.size(), 6u);
        // The code alone must lead back to the region, since a friend who types it gives nothing
        // else.
        EXPECT_EQ(game::RegionOfPrivateRoomCode(code), region);
        EXPECT_EQ(game::ParsePrivateRoomCode(code), code);
    }
    struct Case {
        const char* typed;
        std::optional<std::string> code;
    } cases[] = {
        {"ek7q2m", "EK7Q2M"},     {" U 7K-Q2M ", "U7KQ2M"}, {"AK7Q2M", "AK7Q2M"},
        {"XK7Q2M", std::nullopt}, {"EK7Q2", std::nullopt},  {"EK7Q2MM", std::nullopt},
        {"EK0Q2M", std::nullopt}, {"", std::nullopt},       {"eu-4802f107fb866976", std::nullopt},
    };
    // Letters are raised to capitals and spaces and hyphens dropped before the check, so " U
    // 7K-Q2M " becomes U7KQ2M. What remains must be six characters, start with E, A or U and avoid
    // characters such as 0: EK7Q2 has five, EK7Q2MM seven, and X names no region.
    for (const auto& c : cases) EXPECT_EQ(game::ParsePrivateRoomCode(c.typed), c.code) << c.typed;
}

TEST(Profile, ANicknameIsTrimmedAndMustHoldTwoToSixteenPrintableCharacters) {
    struct Case {
        const char* typed;
        std::optional<std::string> kept;
    } cases[] = {
        {"  Rivet Fan ", "Rivet Fan"},
        {"Al", "Al"},
        {"A", std::nullopt},
        {"   ", std::nullopt},
        {"Sixteen chars ok", "Sixteen chars ok"},
        {"Seventeen chars!!", std::nullopt},
        {"Zoë Łukasz", "Zoë Łukasz"},
        {"tab\tinside", std::nullopt},
        {"bad\xff", std::nullopt},
        {"cut\xc3", std::nullopt},
    };
    // The length is taken after trimming and both ends are inclusive: "Sixteen chars ok" has 16
    // characters and stays, "Seventeen chars!!" has 17 and is refused. Letters beyond ASCII are
    // kept, but a control character inside, the byte ff or a lead byte c3 with nothing after it
    // makes the name invalid.
    for (const auto& c : cases) EXPECT_EQ(game::UserInforPanel::CheckNickName(c.typed), c.kept) << c.typed;
}

TEST_F(MainMenu, WithNoRowSelectedMatchmakingGoesToUs) {
    // Clears the selection by hand to reach the fallback, which is us and not the first row, eu.
    for (auto* r : modes().regionsOptions) r->OnSelected(false);
    EXPECT_EQ(modes().GetCurrentRegion(), "us");
}

TEST_F(MainMenu, TheHeartGateStopsOnlySignedInPlayersWithoutHearts) {
    modes().Open();
    Answer({{50, 0}, {60, 0}, {70, 0}});
    // The player becomes signed in only after the menu and the answers are in place, so the gate
    // must read the login type when play is pressed. The hearts stay at 0 for the guest's attempt
    // below, leaving the login type as the only difference.
    LoginService::SetCurLoginServiceType(LoginServiceType::EMAIL);
    game::GameData::Of(*app).SetHeart(0);
    ASSERT_TRUE(gametest::Press(*app, "modes.play"));
    Frames(2);
    EXPECT_EQ(Dialog(), "Error / Oops! You ran out of hearts");
    // The gate must act before the request is made, not merely show a message beside it.
    EXPECT_EQ(record->Find("match_requested", "region", "eu"), -1);
    menu->informationPanel->OnButtonOkTap();
    Frames(30);

    LoginService::SetCurLoginServiceType(LoginServiceType::GUEST);
    ASSERT_TRUE(gametest::Press(*app, "modes.play"));
    Frames(2);
    EXPECT_GE(record->Find("match_requested", "region", "eu"), 0) << "a guest is never gated";
    // The default of -1 tells a stored mode 0 apart from a key that was never written.
    EXPECT_EQ(app->prefs().GetInt("KV_gameMode", -1), 0);
    // No room is joined here: the match time-out gives up with the connection message.
    Seconds(10.5);
    EXPECT_EQ(Dialog(), "Error / Connection failed. \nPlease try again.");
}

TEST_F(MainMenu, TheOtherModeTabsDoNothing) {
    modes().Open();
    Answer({{50, 0}, {60, 0}, {70, 0}});
    // Marks the end of the record so that the loop below looks only at events caused by the two
    // tabs, not at those from opening the panel.
    std::size_t before = record->lines.size();
    ASSERT_TRUE(gametest::Press(*app, "modes.tdm"));
    ASSERT_TRUE(gametest::Press(*app, "modes.ctf"));
    Frames(2);
    EXPECT_EQ(record->Find("match_requested", "mode", 0), -1);
    for (std::size_t i = before; i < record->lines.size(); ++i)
        EXPECT_NE(record->lines[i]["event"], "panel_opened") << record->lines[i].dump();
}

TEST(GameModes, TheMapOfTheDayAndTheRewardPerKill) {
    using Clock = std::chrono::system_clock;
    // 2026-03-01, 2026-03-02, 2026-03-03 at noon UTC.
    for (auto [day, map] : {std::pair{1, 1}, {2, 2}, {3, 0}})
        EXPECT_EQ(GameModesPanel::MapOfTheDay(Clock::from_time_t(1772366400 + (day - 1) * 86400)), map)
            << day;
    // The reward is what remains of 100 after the given fraction: 0.1 leaves 90 and 0.25 leaves
    // 75. The flag picks the coin sprite.
    EXPECT_EQ(game::GameModeTab::DescriptionText(0.1f, true),
              "+90 <sprite=\"guest_coin\" index=0>  Per kill");
    EXPECT_EQ(game::GameModeTab::DescriptionText(0.25f, false), "+75 <sprite=\"coin2\" index=0>  Per kill");
}

TEST_F(MainMenu, AnIdleKickIsExplainedOnceOnTheNextMenu) {
    // The flag is picked up when a menu starts, so the fixture's menu has to go and a new one be
    // created after the flag is set.
    app->Destroy(&menu->gameObject());
    Frames(1);
    game::MatchmakingState::Current().IsKickFromRoom = true;
    menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
    Frames(2);
    EXPECT_EQ(Dialog(), "Disconnected / You are AFK!\n\n Moved to the Main Menu");
    // Showing the message uses the flag up, which is why the third menu below stays silent.
    EXPECT_FALSE(game::MatchmakingState::Current().IsKickFromRoom);
    menu->informationPanel->OnButtonOkTap();
    app->Destroy(&menu->gameObject());
    Frames(30);
    menu = app->CreateObject("UIMainMenu")->AddComponent<game::UIMainMenu>();
    Frames(2);
    EXPECT_EQ(Dialog(), "");
}

TEST_F(MainMenu, TheRemindersSwitchCancelsWhatIsScheduledAndPlacesItAgain) {
    using game::NotificationManager;
    game::ReminderClock clock;
    const auto now = std::chrono::system_clock::now();
    // Both clocks return one captured instant, so the schedule does not shift while the test runs.
    clock.deviceNow = clock.gameUtcNow = [now] { return now; };
    clock.utcOffset = [](auto) { return 0L; };
    // The next free spin lies two hours ahead, which leaves its reminder still to come and lets it
    // count among the two expected.
    clock.nextFreeSpinTicks = [now] { return NotificationManager::ToTicks(now + std::chrono::hours(2)); };
    NotificationManager& reminders = NotificationManager::Create(*app, clock);
    reminders.RefreshNotification();
    ASSERT_EQ(reminders.service().scheduled().size(), 2u) << "the free spin and the weekly one";
    game::SettingPanel& settings = *menu->settingPanel;
    settings.Open();
    Frames(2);
    EXPECT_FLOAT_EQ(engine::RectOf(settings.remindersToggleCircle->gameObject()).anchoredPosition.x,
                    game::SettingPanel::KNOB_X);
    settings.OnRemindersToggle();
    EXPECT_FALSE(reminders.IsActive());
    EXPECT_TRUE(reminders.service().scheduled().empty());
    // The default here is 1, so reading 0 proves that the switch was really stored.
    EXPECT_EQ(app->prefs().GetInt(NotificationManager::KEY_NOTIFICATION_SETTING, 1), 0);
    EXPECT_FLOAT_EQ(engine::RectOf(settings.remindersToggleCircle->gameObject()).anchoredPosition.x,
                    -game::SettingPanel::KNOB_X);
    reminders.RefreshNotification();
    EXPECT_TRUE(reminders.service().scheduled().empty()) << "switched off, a refresh places nothing";
    // Switching on schedules both reminders itself; no separate refresh is called.
    settings.OnRemindersToggle();
    EXPECT_TRUE(reminders.IsActive());
    EXPECT_EQ(reminders.service().scheduled().size(), 2u);
}

TEST_F(MainMenu, TheMatchSetupWritesItsDefaultsShowsTheServerOnlyForLanAndStoresWhatWasChosen) {
    game::UIMain& setup = *menu->uiMain;
    // Opening the setup is what writes the defaults read below, and the generated name is "User"
    // plus four more characters.
    menu->OnMatchSetupTap();
    Frames(2);
    auto& prefs = app->prefs();
    const std::string name = prefs.GetString(game::UIMain::KV_playerName);
    ASSERT_EQ(name.size(), 8u);
    EXPECT_EQ(name.substr(0, 4), "User");
    EXPECT_EQ(prefs.GetString("KV_serverAddress"), "127.0.0.1");
    EXPECT_EQ(prefs.GetString(game::UIMain::KV_playMusic), "true");
    EXPECT_FLOAT_EQ(prefs.GetFloat(game::UIMain::KV_appVolume), 1.0f);
    EXPECT_EQ(prefs.GetInt(game::UIMain::KV_activeTank, -1), 0);
    EXPECT_EQ(setup.nameField->text(), name);
    EXPECT_FALSE(setup.serverRow->activeSelf()) << "Online needs no server";
    // Index 1 is the LAN choice. The row must appear and disappear with the selection itself,
    // before anything is closed or saved.
    setup.networkDropdown->SetValue(1);
    EXPECT_TRUE(setup.serverRow->activeSelf());
    setup.networkDropdown->SetValue(2);
    EXPECT_FALSE(setup.serverRow->activeSelf());
    setup.modeDropdown->SetValue(2);
    EXPECT_EQ(prefs.GetInt(game::UIMain::KV_gameMode, -1), 2) << "stored at once";
    setup.musicToggle->SetIsOn(false);
    setup.volumeSlider->SetValue(0.25f);
    // The slider acts on the audio system straight away; the stored volume is checked after
    // CloseSettings.
    EXPECT_FLOAT_EQ(engine::AudioSystem::Of(*app).masterVolume(), 0.25f);
    setup.CloseSettings();
    EXPECT_EQ(prefs.GetString(game::UIMain::KV_playMusic), "False");
    EXPECT_FLOAT_EQ(prefs.GetFloat(game::UIMain::KV_appVolume), 0.25f);
    EXPECT_EQ(prefs.GetInt("KV_networkMode", -1), 2);

    // Only the free-for-all plays; a match not joined within 10 s gives up with the error window.
    setup.Play();
    // Mode 2 is still selected from above, so this first attempt is refused with the error window.
    EXPECT_TRUE(setup.errorWindow->activeSelf());
    EXPECT_EQ(setup.errorTxt->text(), game::UIMain::ONLY_FREE_FOR_ALL);
    setup.modeDropdown->SetValue(0);
    setup.Play();
    EXPECT_TRUE(setup.loadingWindow->activeSelf());
    // A new attempt must also take down the error left by the refused one.
    EXPECT_FALSE(setup.errorWindow->activeSelf());
    Seconds(9.5);
    EXPECT_TRUE(setup.loadingWindow->activeSelf());
    Seconds(1);
    EXPECT_FALSE(setup.loadingWindow->activeSelf());
    EXPECT_EQ(setup.errorTxt->text(), game::Constants::CONNECTION_FAILED_MESSAGE);
}

TEST(Profile, KillsPerDeathInTheGeneralFormat) {
    struct Case {
        int kills, deaths;
        const char* shown;
    } cases[] = {{7, 0, "7"}, {0, 0, "0"}, {4, 3, "1.333333"}, {10, 4, "2.5"}};
    // With no deaths the kills are shown as they are, so 7 and 0 give "7" without dividing.
    // Otherwise up to seven significant digits remain and trailing zeros are dropped: 4/3 gives
    // 1.333333 and 10/4 gives 2.5.
    for (auto c : cases) EXPECT_EQ(game::UserInforPanel::KdRatio(c.kills, c.deaths), c.shown) << c.kills;
}

TEST(TokenCounter, TheSmoothingReachesTheBalanceWithoutOvershoot) {
    float value = 0, velocity = 0, highest = 0;
    int frames = 0;
    // Value and velocity live outside the loop because each step continues from the last. The cap
    // of 600 frames ends the loop if the target is never reached; the test itself demands fewer
    // than 180, or 3 s at 60 frames a second.
    while (std::round(value) != 1000 && frames < 600) {
        value = game::TokenBar::SmoothDamp(value, 1000, velocity, 0.35f, 1.f / 60);
        highest = std::max(highest, value);
        ++frames;
    }
    EXPECT_EQ(std::round(value), 1000);
    EXPECT_LE(highest, 1000);
    EXPECT_LT(frames, 180) << "about a second";
}

TEST_F(MainMenu, SettingsAreStoredAtOnceAndTheNetworkSwitchFlipsBack) {
    game::AudioManager::Create(*app);
    Frames(1);
    ASSERT_TRUE(gametest::Press(*app, "menu.settings"));
    Frames(30);
    auto& s = *menu->settingPanel;
    ASSERT_TRUE(s.IsOpen());
    // What the mixer puts out, once the click of the button has died away.
    auto loudest = [&] {
        Frames(1);
        // Two floats for each of 4096 stereo frames. The buffer is reused for twelve mixes and the
        // peak is read after the last, by which time the click is over.
        std::vector<float> out(2 * 4096);
        auto& mixer = engine::AudioSystem::Of(*app).mixer();
        for (int i = 0; i < 12; ++i) mixer.Mix(out.data(), 4096);
        float peak = 0;
        for (float v : out) peak = std::max(peak, std::abs(v));
        return peak;
    };
    game::AudioManager::GetInstance()->PlayMusic(0);
    const float atDefault = loudest();
    ASSERT_GT(atDefault, 0.f) << "the menu music plays at the stored 0.4";
    s.musicSlider->SetValue(0);
    EXPECT_EQ(game::GameData::Of(*app).MusicVolume(), 0);
    EXPECT_EQ(game::AudioManager::GetInstance()->musicSource->volume, 0) << "the music source is silenced";
    EXPECT_EQ(loudest(), 0.f) << "nothing reaches the output";
    s.musicSlider->SetValue(1);
    // From 0.4 to 1 is a factor of 2.5; asking for more than 2 leaves room for the music being at
    // a different passage.
    EXPECT_GT(loudest(), atDefault * 2) << "full volume is louder than 0.4 at once";
    s.cameraHeight->SetValue(1);
    EXPECT_EQ(game::GameData::Of(*app).CameraHeight(), 1);
    // The setting is 0 or 1, so 1 - before is the flipped value whichever one the test starts
    // with.
    int before = game::GameData::Of(*app).DisplayNetworkInformation();
    ASSERT_TRUE(gametest::Press(*app, "settings.network"));
    Frames(1);
    EXPECT_EQ(game::GameData::Of(*app).DisplayNetworkInformation(), 1 - before);
    ASSERT_TRUE(gametest::Press(*app, "settings.network"));
    Frames(1);
    EXPECT_EQ(game::GameData::Of(*app).DisplayNetworkInformation(), before);
    EXPECT_EQ(s.signInTxt->text(), "Sign In") << "a guest";
    EXPECT_TRUE(gametest::Shown(*app, "settings.rate"));
    app->prefs().SetInt(game::ReviewController::KEY_USER_REVIEW, 1);
    // The review is stored while the panel is open, so it is closed and reopened to let it decide
    // afresh whether to offer the link.
    s.Close();
    Frames(30);
    s.Open();
    Frames(2);
    EXPECT_FALSE(gametest::Shown(*app, "settings.rate")) << "no rating link once reviewed";
}

}  // namespace
