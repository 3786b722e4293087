// The pieces the match calls outside its folder: saved power-up stock and settings, the idle
// clock, the HUD's countdown bar, aim indicator and end-panel order, and the button sound.

#include <gtest/gtest.h>

#include "crypto/bit_shifting.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/app.h"
#include "engine/ui/label.h"
#include "engine/ui/slider.h"
#include "hud/skill_button_ui.h"
#include "hud/ui_game.h"
#include "match/idle_check.h"
#include "persistence/constants.h"
#include "persistence/game_data.h"
#include "persistence/save_game_manager.h"
#include "util/audio_manager.h"

using namespace engine;
using namespace game;

namespace {

// One App on a hand-driven clock. Calling Open again stands for a restart: the App is new, while
// the clock is shared and keeps its time. The scope is declared last so that it is destroyed
// before the App it refers to.
struct Fixture : ::testing::Test {
    Fixture() { Open(); }
    void Open() {
        // The scope refers to the old App, so it has to end before the assignment below destroys
        // that App.
        scope.reset();
        AppOptions o;
        o.clock = clock;
        app = std::make_unique<App>(o);
        app->log().SetEcho(false);
        scope = std::make_unique<AppScope>(*app);
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<App> app;
    std::unique_ptr<AppScope> scope;
};

}  // namespace

TEST_F(Fixture, GuestProgressKeepsThePowerUpStockAndSettingsHaveTheirDefaults) {
    GameData& d = GameData::Of(*app);
    EXPECT_EQ(d.AmountPowerUpShield(), 3);
    EXPECT_EQ(d.AmountPowerUpBounceBullet(), 3);
    EXPECT_EQ(d.AmountPowerUpPowerBullet(), 3);
    EXPECT_FLOAT_EQ(d.CameraHeight(), 0.5f);
    EXPECT_FLOAT_EQ(d.CameraDistance(), 0.5f);
    EXPECT_FLOAT_EQ(d.MusicVolume(), 0.4f);
    EXPECT_FLOAT_EQ(d.SoundVolume(), 1.0f);
    EXPECT_EQ(d.DisplayNetworkInformation(), 1);
    SaveGameManager::Of(*app).OnLateUpdate();  // the per-frame save step
    ASSERT_TRUE(app->prefs().HasKey(GameData::KEY_GUEST_SAVE)) << "a new record is saved at the next step";

    d.SetAmountPowerUpPowerBullet(1);
    d.SetCameraHeight(0.25f);
    SaveGameManager::Of(*app).OnLateUpdate();
    auto stored = nlohmann::ordered_json::parse(app->prefs().GetString(GameData::KEY_GUEST_SAVE));
    const auto& save = stored["SaveData"];
    // Pins the number of fields in the record, so adding or removing one means changing this count
    // too.
    ASSERT_EQ(save.size(), 18u);
    EXPECT_EQ(save.begin().key(), "_activeTank") << "the record's own key order";
    EXPECT_EQ(save["_skinUnlocked"], nlohmann::ordered_json::array({BitShifting::ShiftInt(0)}));
    EXPECT_EQ(save["_playerLevel"], BitShifting::ShiftInt(1)) << "numbers are kept scrambled";
    // Without this check the scrambling could return its input and the comparisons around it would
    // still pass.
    EXPECT_NE(BitShifting::ShiftInt(1), 1);
    EXPECT_EQ(save["_amountPowerUpPowerBullet"], BitShifting::ShiftInt(1));
    // The camera height is a plain preference under its own key, outside the scrambled record.
    EXPECT_EQ(app->prefs().GetFloat("camera_height"), 0.25f);

    // A second App over the same store (a restart) reads them back.
    PrefMap values = app->prefs().values();
    // This destroys the old App along with its preferences, which is why the values were copied
    // first. The reference d belongs to that App too, so the checks below fetch GameData again.
    Open();
    for (auto& [k, v] : values)
        std::visit(
            [&](auto& x) {
                using T = std::decay_t<decltype(x)>;
                // The branch is picked at compile time for each stored type, so every value goes
                // back through the setter of its own type; what is neither int nor float is a
                // string.
                if constexpr (std::is_same_v<T, int>)
                    app->prefs().SetInt(k, x);
                else if constexpr (std::is_same_v<T, float>)
                    app->prefs().SetFloat(k, x);
                else
                    app->prefs().SetString(k, x);
            },
            v);
    EXPECT_EQ(GameData::Of(*app).AmountPowerUpPowerBullet(), 1);
    EXPECT_EQ(GameData::Of(*app).AmountPowerUpShield(), 3);
    EXPECT_FLOAT_EQ(GameData::Of(*app).CameraHeight(), 0.25f);
}

// Changes to the stock still work in memory during the session, but the save step must leave the
// stored text as it was, even though the data has changed.
TEST_F(Fixture, AnUnreadableProgressRecordIsNeverOverwritten) {
    app->prefs().SetString(GameData::KEY_GUEST_SAVE, "{not json");
    GameData& d = GameData::Of(*app);
    EXPECT_EQ(d.AmountPowerUpShield(), 3) << "plays on with a new record";
    d.SetAmountPowerUpShield(2);
    SaveGameManager::Of(*app).OnLateUpdate();
    EXPECT_EQ(d.AmountPowerUpShield(), 2);
    EXPECT_EQ(app->prefs().GetString(GameData::KEY_GUEST_SAVE), "{not json");
}

TEST_F(Fixture, IdleAfterMoreThanTheTimeoutWithoutAnAction) {
    // Ten seconds pass before the action, so a timeout counted from the start of the App would
    // already stand at 310 s at the first check and fail it.
    app->StepFrames(40, 0.25);
    IdleCheck::ReportAction();
    // 1200 steps of 0.25 s make exactly 300 s. A quarter is exact in binary, so no rounding blurs
    // the limit, and one more step gives 300.25 s.
    app->StepFrames(1200, 0.25);
    EXPECT_FALSE(IdleCheck::IsIdle()) << "exactly 300 s is not more than the timeout";
    app->StepFrames(1, 0.25);
    EXPECT_TRUE(IdleCheck::IsIdle());
    IdleCheck::ReportAction();
    EXPECT_FALSE(IdleCheck::IsIdle());
}

TEST_F(Fixture, HudCountdownAimAndEndPanelOrder) {
    UIGame* ui = app->CreateObject("HUD")->AddComponent<UIGame>();
    ui->respawnTime = 4;
    EXPECT_FALSE(ui->spawnDelaySlider->gameObject().activeSelf()) << "hidden while alive";
    ui->SetSpawnDelay(3);
    EXPECT_TRUE(ui->spawnDelaySlider->gameObject().activeSelf());
    // The bar shows the share of the respawn time still to wait: 3 of 4 seconds is 0.75.
    EXPECT_FLOAT_EQ(ui->spawnDelaySlider->value(), 0.75f);
    ui->DisableDeath();
    EXPECT_FALSE(ui->spawnDelaySlider->gameObject().activeSelf());

    EXPECT_EQ(ui->shieldButtonUI->keyTxt->text(), "1");
    EXPECT_EQ(ui->bounceBulletButtonUI->keyTxt->text(), "2");
    EXPECT_EQ(ui->powerBulletdButtonUI->keyTxt->text(), "3");
    EXPECT_EQ(ui->shieldButtonUI->amountTxt->text(), "3");

    GameObject* aimTemplate = app->CreateObject("Aim");
    aimTemplate->SetActive(false);
    ui->aimIndicator = aimTemplate;
    GameObject* muzzle = app->CreateObject("ShotPos");
    ui->SetAim(&muzzle->transform());
    ASSERT_EQ(muzzle->transform().childCount(), 1);
    // The indicator hangs under the muzzle, 3 units along its forward axis, and so turns with it.
    EXPECT_EQ(muzzle->transform().GetChild(0)->localPosition, glm::vec3(0, 0, 3));

    // The result lists team indices, best score first. Teams 1 and 2 tie at 9 and the higher index
    // comes first, giving 2, 1, 0, 3.
    EXPECT_EQ(SortTeamsByScore({5, 9, 9, 2}), (std::vector<int>{2, 1, 0, 3}));
    EXPECT_EQ(SortTeamsByScore({}), std::vector<int>{});
    EXPECT_EQ(Constants::KillReward(), 90);
}

TEST_F(Fixture, ButtonSoundFollowsTheSoundVolume) {
    AudioManager* audio = AudioManager::Create(*app);
    ASSERT_EQ(AudioManager::GetInstance(), audio);
    Mixer& mixer = AudioSystem::Of(*app).mixer();
    GameData::Of(*app).SetSoundVolume(0);
    audio->Play2D(audio->playButtonSFX);
    // At volume 0 no voice is started at all, rather than a silent one that would take up the
    // mixer.
    EXPECT_EQ(mixer.voiceCount(), 0u);
    GameData::Of(*app).SetSoundVolume(0.5f);
    audio->Play2D(audio->playButtonSFX);
    // The volume is taken over when a sound is played, so the new setting shows only after this
    // second call.
    EXPECT_FLOAT_EQ(audio->audioSource->volume, 0.5f);
    EXPECT_EQ(mixer.voiceCount(), 1u);
}
