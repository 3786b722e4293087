// Start-up through the real screens of scene 0, without any server: a guest's first start, a
// restart that keeps what the guest earned, and a signed-in start that cannot reach the network.

#include <gtest/gtest.h>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/core/prefs.h"
#include "engine/temp_dir.h"
#include "engine/ui/label.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "startup/startup_client.h"
#include "startup/ui_loading.h"

namespace rftest {
namespace {

using game::GameData;

// No network at all: the device reports no reachability and nothing listens at the API's address.
std::vector<std::pair<std::string, std::string>> Offline() {
    return {{"api.server_host_url", "http://127.0.0.1:9/"},
            {"api.key", "0123456789abcdef0123456789abcdef"},
            {"log.level", "info"}};
}

// Shared by both tests. A failed ASSERT in here only leaves this helper, so the calling test
// carries on with its own checks.
void TapToStartIntoTheMenu(StartupClient& c) {
    ASSERT_TRUE(c.WaitFor("loading.tap_to_start"));
    c.Tap("loading.tap_to_start");
    std::string lastPercent;
    // Until calls this before each frame, so lastPercent ends up as the last text seen while the
    // bar was active. The Active check also guards the lookup, whose result is dereferenced
    // without a null test.
    ASSERT_TRUE(c.Until([&] {
        if (c.Active("loading.percent"))
            lastPercent =
                engine::FindElement(*c.app, "loading.percent")->GetComponent<engine::Label>()->text();
        return c.Scene() == 1;
    }));
    EXPECT_EQ(lastPercent, "100%") << "the held activation shows the full bar";
}

TEST(StartupFlow, AGuestsFirstStartWithoutNetworkReachesTheMenuWithTheDefaultsAndARestartKeepsTheirProgress) {
    // Declared outside both blocks so the folder outlives the first client and the second one
    // starts on what it left there.
    enginetest::TempDir data;
    {
        StartupClient c(data.path(), Offline());
        // Set before Start loads scene 0, so the start-up sequence is offline from its first
        // frame.
        c.app->device().SetForcedOffline(true);
        c.Start();
        ASSERT_TRUE(c.WaitFor("loading.guest")) << "a first start offers the choice";
        EXPECT_TRUE(c.Active("loading.login"));
        EXPECT_FALSE(c.Active("loading.tap_to_start"));
        {
            // The bar's label rounds to whole percent.
            engine::AppScope s(*c.app);
            auto* view = c.app->FindObjectOfType<game::UILoading>();
            ASSERT_NE(view, nullptr);
            // As floats, 0.45 and 0.9 are stored slightly low (about 0.44999999 and 0.89999998),
            // so cutting off the decimals of the exact product would give 44% and 89%.
            view->OnUpdateLoadingProgress(0.45f);
            EXPECT_EQ(view->loadingPercentTxt->text(), "45%");
            view->OnUpdateLoadingProgress(0.9f);
            EXPECT_EQ(view->loadingPercentTxt->text(), "90%");
        }
        c.Tap("loading.guest");
        EXPECT_FALSE(c.Active("loading.guest"));
        TapToStartIntoTheMenu(c);
        engine::AppScope s(*c.app);
        GameData& d = GameData::Of(*c.app);
        EXPECT_EQ(d.Heart(), 10);
        EXPECT_EQ(d.Token(), 0);
        EXPECT_EQ(d.PlayerLevel(), 1);
        EXPECT_EQ(d.AmountPowerUpShield(), 3);
        EXPECT_EQ(d.AmountPowerUpBounceBullet(), 3);
        EXPECT_EQ(d.AmountPowerUpPowerBullet(), 3);
        EXPECT_EQ(game::SaveGameManager::Of(*c.app).SavedPack().SaveData.SkinUnlocked(),
                  std::vector<int32_t>{0});
        EXPECT_TRUE(game::LivesSystem::Instance().isInit());
        // Event returns null when nothing of that name was recorded, so the pointer is asserted
        // before it is dereferenced.
        ASSERT_NE(c.Event("signed_in"), nullptr);
        EXPECT_EQ((*c.Event("signed_in"))["guest"], true);
        EXPECT_EQ((*c.Event("signed_in"))["kind"], "GUEST");
        ASSERT_NE(c.Event("progress_loaded"), nullptr);
        EXPECT_EQ((*c.Event("progress_loaded"))["heart"], 10);
        // What the guest earns in the menu and in matches.
        d.SetToken(d.Token() + 90);
        game::LivesSystem::Instance().RemoveLife();
        d.SetTotalKill(d.TotalKill() + 1);
        // Runs one frame with the changes in place before the block ends and the client's
        // destructor raises onQuit. The restart then expects 0 + 90 = 90 tokens, 10 - 1 = 9 hearts
        // and 0 + 1 = 1 kill.
        c.Frame();
    }
    {
        StartupClient c(data.path(), Offline());
        c.app->device().SetForcedOffline(true);
        c.Start();
        // Nothing taps loading.guest in this run, so getting to tap to start already shows that
        // the saved guest was accepted without asking again.
        TapToStartIntoTheMenu(c);
        EXPECT_FALSE(c.Active("loading.guest")) << "a guest with a save goes straight on";
        engine::AppScope s(*c.app);
        GameData& d = GameData::Of(*c.app);
        EXPECT_EQ(d.Token(), 90);
        EXPECT_EQ(d.Heart(), 9);
        EXPECT_EQ(d.TotalKill(), 1);
        // logText is collected per client, so this covers the second start alone.
        EXPECT_EQ(c.logText.find("Network error!"), std::string::npos)
            << "a guest never waits for the network";
    }
}

TEST(StartupFlow, ASignedInStartWithoutNetworkWaitsAndOffersToPlayOnAsAGuest) {
    enginetest::TempDir data;
    {
        // The block destroys this store before the client opens the same prefs.json, so the client
        // starts with a stored sign-in whose token is in plain text.
        engine::PreferenceStore prefs(data.path() + "/prefs.json");
        prefs.SetString("KEY_LOGIN_DATA",
                        R"({"LoginType":3,"AccessToken":"plain-token-of-an-older-version"})");
        ASSERT_TRUE(prefs.Save());
    }
    auto settings = Offline();
    settings.push_back({"log.level", "info"});
    StartupClient c(data.path(), settings);
    c.app->device().SetForcedOffline(true);
    c.Start();
    ASSERT_TRUE(c.Until([&] { return c.Active("loading.spinner"); }));
    // This is game time: 10 s is 600 frames of 1/60 s, still short of the 15 s mark. The wait
    // below allows at least 10 s more, which takes it past that mark.
    c.Frames(10);
    EXPECT_FALSE(c.Active("loading.play_offline")) << "not before 15 s";
    EXPECT_FALSE(c.Active("loading.tap_to_start"));
    EXPECT_NE(c.logText.find("Network error!"), std::string::npos);
    ASSERT_TRUE(c.WaitFor("loading.play_offline", 10));
    c.Tap("loading.play_offline");
    TapToStartIntoTheMenu(c);
    engine::AppScope s(*c.app);
    EXPECT_TRUE(game::LoginService::IsGuestUser());
    EXPECT_EQ(GameData::Of(*c.app).Heart(), 10);
    // The sign-in is kept (and was rewritten sealed): the next start tries it again.
    const std::string stored = c.app->prefs().GetString("KEY_LOGIN_DATA");
    // The raw preference must no longer contain the token, yet LoadData below must return it
    // unchanged, so the two checks together cover sealing and reading back. LoginType stays
    // readable in the stored text.
    EXPECT_EQ(stored.find("plain-token-of-an-older-version"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"LoginType\":3"), std::string::npos);
    auto* login = game::LoginService::Instance();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->LoadData().AccessToken, "plain-token-of-an-older-version");
}

}  // namespace
}  // namespace rftest
