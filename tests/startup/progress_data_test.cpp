// The progress record, the account values, hearts, the network-time header and the device-key
// seal as data, plus a client killed while it saves.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "account/lives_system.h"
#include "crypto/bit_shifting.h"
#include "engine/core/app.h"
#include "engine/core/prefs.h"
#include "engine/temp_dir.h"
#include "persistence/game_data.h"
#include "persistence/player_save_data.h"
#include "persistence/save_game_manager.h"
#include "platform/secure_key_storage.h"
#include "startup/network_time.h"

namespace {

using namespace game;

// An App keeping its preference file in `dataDir`.
engine::AppOptions InDataDir(const std::string& dataDir) {
    engine::AppOptions o;
    o.dataDir = dataDir;
    return o;
}

// Gives each TEST_F an App driven by a manual clock, with log echo off and an AppScope held open
// for the whole test. Calls that name no App, such as LivesSystem::Instance(), rely on that scope.
struct AppFixture : ::testing::Test {
    explicit AppFixture(const std::string& dataDir = "") {
        engine::AppOptions o;
        o.clock = clock;
        o.dataDir = dataDir;
        app = std::make_unique<engine::App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<engine::AppScope>(*app);
    }
    // Order matters here. The clock's initializer runs before the constructor body hands it to the
    // options, and members are destroyed in reverse, so the scope ends before the App it refers
    // to.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
    std::unique_ptr<engine::App> app;
    std::unique_ptr<engine::AppScope> scope;
};

TEST(ProgressRecord, ANewRecordHasTheDefaultsScrambledInStoredKeyOrderAndReadsBack) {
    PlayerSavePack pack;
    // ordered_json keeps the keys as they stand in the text. Plain nlohmann::json would sort them
    // by name and the order check below would prove nothing.
    const auto j = nlohmann::ordered_json::parse(ToJson(pack));
    const auto& d = j["SaveData"];
    const std::vector<std::string> order = {"_activeTank",
                                            "_skinUnlocked",
                                            "_playerLevel",
                                            "_playerExp",
                                            "_nextLifeTime",
                                            "_freeSpinRemain",
                                            "_nextFreeSpin",
                                            "_freeWatchAdsSpinRemain",
                                            "_nextFreeToken",
                                            "_totalKill",
                                            "_totalDeath",
                                            "_totalMVP",
                                            "_totalWin",
                                            "_totalPlay",
                                            "_totalPentakill",
                                            "_amountPowerUpShield",
                                            "_amountPowerUpBounceBullet",
                                            "_amountPowerUpPowerBullet"};
    std::vector<std::string> keys;
    for (auto it = d.begin(); it != d.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, order);
    EXPECT_EQ(d["_playerLevel"], BitShifting::ShiftInt(1));
    EXPECT_NE(d["_playerLevel"], 1) << "kept scrambled";
    EXPECT_EQ(d["_amountPowerUpShield"], BitShifting::ShiftInt(3));
    EXPECT_EQ(d["_skinUnlocked"], nlohmann::ordered_json::array({BitShifting::ShiftInt(0)}));

    pack.SaveData.SetTotalKill(41);
    pack.SaveData.AddNewSkin(2);
    pack.SaveData.AddNewSkin(2);
    // Too large for 32 bits, so the round trip also shows that this field stays 64-bit all the
    // way.
    pack.SaveData.SetNextFreeSpin(638000000000000000LL);
    const PlayerSavePack back = ParsePlayerSavePack(ToJson(pack));
    EXPECT_EQ(back.SaveData.TotalKill(), 41);
    // The defaults already hold skin 0, so parsing has to replace the list. Appending to it would
    // give 0, 0, 2, 2.
    EXPECT_EQ(back.SaveData.SkinUnlocked(), (std::vector<int32_t>{0, 2, 2})) << "no duplicate check";
    EXPECT_TRUE(back.SaveData.HadSkin(2));
    EXPECT_FALSE(back.SaveData.HadSkin(1));
    EXPECT_EQ(back.SaveData.NextFreeSpin(), 638000000000000000LL);

    // An unknown key such as _newerField is skipped without an error, and the stored 8 unscrambles
    // to 4.
    const PlayerSavePack partial = ParsePlayerSavePack(R"({"SaveData":{"_totalWin":8,"_newerField":1}})");
    EXPECT_EQ(partial.SaveData.TotalWin(), 4) << "stored values are scrambled";
    EXPECT_EQ(partial.SaveData.AmountPowerUpShield(), 3) << "missing keys keep their defaults";
    // Broken syntax, a wrong type at any depth, a number above the int32 maximum of 2147483647 and
    // a fraction in an integer list must all surface as SavePackError, so a caller has one type to
    // catch.
    for (const char* bad :
         {"", "{not json", "[]", R"({"SaveData":1})", R"({"SaveData":{"_totalKill":"x"}})",
          R"({"SaveData":{"_totalKill":99999999999}})", R"({"SaveData":{"_skinUnlocked":[0.5]}})"}) {
        EXPECT_THROW(ParsePlayerSavePack(bad), SavePackError) << bad;
    }
}

TEST_F(AppFixture, BalanceChangesInOneFrameAddUpAndAskForOneSave) {
    GameData& d = GameData::Of(*app);
    SaveGameManager& saves = SaveGameManager::Of(*app);
    EXPECT_EQ(d.Heart(), 10) << "a guest's default";
    // The differences accumulate until a save: 10 to 9 to 14 hearts is -1 + 5 = 4, and two token
    // gains of 90 make 180. Keeping just the last change would give 5 and 90.
    d.SetHeart(9);
    d.SetHeart(14);
    d.SetToken(d.Token() + 90);
    d.SetToken(d.Token() + 90);
    EXPECT_EQ(d.DifHeart(), 4);
    EXPECT_EQ(d.DifToken(), 180) << "two kills in one frame both count";
    EXPECT_TRUE(saves.isRequestSave);
    // No frame runs in this test, so the late update is called by hand. It carries out the
    // requested save, which clears the request and both differences and stores the full balances,
    // not the differences.
    saves.OnLateUpdate();
    EXPECT_FALSE(saves.isRequestSave);
    EXPECT_EQ(d.DifToken(), 0);
    EXPECT_EQ(d.DifHeart(), 0);
    EXPECT_EQ(app->prefs().GetInt("Player's Token"), 180);
    EXPECT_EQ(app->prefs().GetInt("Player's Heart"), 14);
    EXPECT_TRUE(app->prefs().HasKey("KEY_GUEST_SAVE"));
    EXPECT_TRUE(saves.pendingUpdates().empty()) << "a guest reports nothing to the server";
    struct Level {
        int level, exp;
    };
    // The expected values follow 2500 * level * (level - 1) + level: level 3 gives 15000 + 3 and
    // level 10 gives 225000 + 10.
    for (Level l : {Level{1, 1}, {2, 5002}, {3, 15003}, {4, 30004}, {10, 225010}}) {
        d.SetPlayerLevel(l.level);
        EXPECT_EQ(d.PlayerMaxExp(), l.exp) << "level " << l.level;
    }
    d.OnJoinRoomCompleted();
    EXPECT_EQ(d.TotalPlay(), 1);
    EXPECT_EQ(d.Heart(), 14) << "a guest pays no heart to enter";
}

TEST_F(AppFixture, HeartsHaveAFloorButNoCapAndEverySubscriberHearsEachChangeInOrder) {
    LivesSystem& lives = LivesSystem::Instance();
    std::vector<std::string> heard;
    lives.Subscribe(nullptr, [&](int32_t n) { heard.push_back("a" + std::to_string(n)); });
    lives.Subscribe(nullptr, [&](int32_t n) { heard.push_back("b" + std::to_string(n)); });
    app->SetPaused(true);
    app->SetPaused(false);
    EXPECT_TRUE(heard.empty()) << "resuming before Init says nothing";
    // SetHeart on the game data changes what Lives() returns but tells no subscriber, which is why
    // no "a12" appears in the list below. RemoveLife at zero stays at zero and still reports it.
    GameData::Of(*app).SetHeart(0);
    lives.RemoveLife();
    EXPECT_EQ(lives.Lives(), 0);
    GameData::Of(*app).SetHeart(12);
    lives.AddLife(5);
    EXPECT_EQ(lives.Lives(), 17);
    lives.Init();
    app->SetPaused(true);
    app->SetPaused(false);
    // AddLife accounts for the first 17. Init and the pause and resume after it account for the
    // other two, although the count did not change.
    EXPECT_EQ(heard, (std::vector<std::string>{"a0", "b0", "a17", "b17", "a17", "b17", "a17", "b17"}));
}

TEST(NetworkTime, TheDateHeaderGivesUtcAndTextAfterGmtIsIgnored) {
    const auto expected = std::chrono::system_clock::from_time_t(784111777);  // 1994-11-06 08:49:37 UTC
    // An empty optional never equals a time point, so a failed parse fails these checks too.
    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), expected);
    EXPECT_EQ(ParseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT+0000 (extra)"), expected);
    // Dates must exist: 31 Feb is refused, not rolled over to 3 March. The older dashed form, a
    // missing GMT and an unknown weekday name are refused as well.
    for (const char* bad : {"", "Sunday, 06-Nov-94 08:49:37 GMT", "Sun, 31 Feb 1994 08:49:37 GMT",
                            "Sun, 06 Nov 1994 08:49:37", "Xyz, 06 Nov 1994 08:49:37 GMT"}) {
        EXPECT_FALSE(ParseHttpDate(bad).has_value()) << bad;
    }
}

TEST(DeviceKey, SecretsAreSealedUnderAKeyFileOnlyTheOwnerReads) {
    enginetest::TempDir data;
    std::string sealed;
    {
        // This App ends with the block, so the one opened later on the same directory has to get
        // the key from disk, not from memory.
        engine::App app(InDataDir(data.path()));
        auto& storage = platform::SecureKeyStorage::Of(app);
        sealed = storage.Seal("the-secret-token", "purpose");
        EXPECT_EQ(sealed.find("the-secret-token"), std::string::npos);
        EXPECT_NE(storage.Seal("the-secret-token", "purpose"), sealed) << "a fresh nonce every time";
        EXPECT_EQ(storage.Open(sealed, "purpose"), "the-secret-token");
        EXPECT_FALSE(storage.Open(sealed, "another purpose"));
        std::string tampered = sealed;
        // The choice of letter guarantees a real change even if the character was already 'A'.
        // Length and base64 alphabet stay valid, so the refusal has to come from the seal's own
        // check.
        tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == 'A' ? 'B' : 'A';
        EXPECT_FALSE(storage.Open(tampered, "purpose"));
        EXPECT_FALSE(storage.Open("not base64!", "purpose"));
    }
    struct stat st {};
    ASSERT_EQ(::stat((data.path() + "/device.key").c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    engine::App again(InDataDir(data.path()));
    EXPECT_EQ(platform::SecureKeyStorage::Of(again).Open(sealed, "purpose"), "the-secret-token")
        << "the key is kept";
    enginetest::TempDir other;
    // A different data directory plays the other device, since the key lives in the directory.
    engine::App elsewhere(InDataDir(other.path()));
    EXPECT_FALSE(platform::SecureKeyStorage::Of(elsewhere).Open(sealed, "purpose")) << "bound to this device";
}

// A guest earning and saving without pause is killed at random moments: the progress on the
// device is always one whole save, never a mix or a broken file.
TEST(ProgressOnTheDevice, AKillDuringASaveLeavesTheOldOrTheNewProgress) {
    enginetest::TempDir data;
    std::mt19937 rng(7);
    int lastKills = 0;
    for (int round = 0; round < 8; ++round) {
        // The child builds its own App after the fork and never leaves its loop, so it cannot run
        // on into the parent's checks.
        const pid_t child = fork();
        if (child == 0) {
            engine::App app(InDataDir(data.path()));
            engine::AppScope scope(app);
            app.log().SetEcho(false);
            GameData& d = GameData::Of(app);
            while (true) {
                // Tokens and kills move in step before each save, so any complete save satisfies
                // tokens = 100 * kills, for example 700 with 7. Later rounds continue from the
                // stored progress and keep the ratio.
                d.SetToken(d.Token() + 100);
                d.SetTotalKill(d.TotalKill() + 1);
                SaveGameManager::Of(app).ForceSaveGame();
            }
        }
        // Waits from 20 ms to just under 80 ms. The fixed seed repeats the delays, but where the
        // kill lands still depends on scheduling.
        usleep(20000 + rng() % 60000);
        kill(child, SIGKILL);
        int status = 0;
        // Reaps the child before the file is read, so no writer is left and the next round starts
        // alone.
        waitpid(child, &status, 0);
        engine::PreferenceStore prefs(data.path() + "/prefs.json");
        ASSERT_TRUE(prefs.loadError().empty()) << prefs.loadError();
        // A child killed before its first save leaves no record, and the fallback then parses to
        // the defaults.
        const PlayerSavePack pack =
            ParsePlayerSavePack(prefs.GetString("KEY_GUEST_SAVE", R"({"SaveData":{}})"));
        const int kills = pack.SaveData.TotalKill();
        EXPECT_EQ(prefs.GetInt("Player's Token"), 100 * kills) << "balance and record come from one save";
        EXPECT_GE(kills, lastKills) << "never older than a save that was done";
        lastKills = kills;
    }
    // Without at least one finished save, the checks in the loop could all pass on zeros.
    EXPECT_GT(lastKills, 0);
}

}  // namespace
