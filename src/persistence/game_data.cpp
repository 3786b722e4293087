/*
 * Passes the player's values between game code and three stores, holding only the clock and the
 * match counters itself. Progress properties go through Save() to the record in the save manager's
 * pack, account values through Manager().User(), and settings straight to the preference store.
 * Setters for progress and balances also ask the save manager for a save, while balance setters
 * raise onBalanceChanged last, so listeners read the new amount. Account values and record are
 * fetched anew on each call because a load replaces them.
 */
#include "persistence/game_data.h"

#include <ctime>

#include "account/lives_system.h"
#include "account/login_service.h"
#include "engine/core/app.h"
#include "persistence/save_game_manager.h"
#include "services/tracking_manager.h"

namespace game {

GameData::GameData(engine::App& app) : app_(app), _startTime(app.wallClock().UtcNow()) {}

GameData& GameData::Of(engine::App& app) {
    if (auto* d = app.Service<GameData>()) return *d;
    return *app.SetService(std::make_unique<GameData>(app));
}

GameData& GameData::Instance() {
    return Of(*engine::App::Current());
}

SaveGameManager& GameData::Manager() const {
    return SaveGameManager::Of(app_);
}

PlayerSaveData& GameData::Save() const {
    return Manager().SavedPack().SaveData;
}

// Pairs `start` with the real time of this moment; UTCNow measures from that pair, so both fields
// must change together. With start 12:00:00 taken at 40 s of real time, UTCNow at 100 s gives
// 12:01:00.
void GameData::SetStartTime(TimePoint start) {
    const std::time_t t = std::chrono::system_clock::to_time_t(start);
    char text[32];
    std::tm tm{};
    gmtime_r(&t, &tm);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &tm);
    app_.log().Info(std::string("Start time: ") + text);
    _startTime = start;
    _cacheRealtimeSession = app_.time().realtimeSinceStartup;
}

GameData::TimePoint GameData::UTCNow() const {
    const double elapsed = app_.time().realtimeSinceStartup - _cacheRealtimeSession;
    return _startTime + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(elapsed));
}

// Each name must exist as a property of PlayerSaveData and in the header's matching list.
// TotalKill, for example, becomes TotalKill() and SetTotalKill(), which unscramble and scramble
// through the record.
#define RF_GAME_DATA_FIELD(Prop)                   \
    std::int32_t GameData::Prop() const {          \
        return Save().Prop();                      \
    }                                              \
    void GameData::Set##Prop(std::int32_t value) { \
        Save().Set##Prop(value);                   \
        Manager().OnRequestSaveGame();             \
    }
RF_GAME_DATA_FIELD(PlayerLevel)
RF_GAME_DATA_FIELD(PlayerExp)
RF_GAME_DATA_FIELD(TotalKill)
RF_GAME_DATA_FIELD(TotalDeath)
RF_GAME_DATA_FIELD(TotalMVP)
RF_GAME_DATA_FIELD(TotalPlay)
RF_GAME_DATA_FIELD(TotalPentakill)
RF_GAME_DATA_FIELD(TotalWin)
RF_GAME_DATA_FIELD(AmountPowerUpShield)
RF_GAME_DATA_FIELD(AmountPowerUpBounceBullet)
RF_GAME_DATA_FIELD(AmountPowerUpPowerBullet)
RF_GAME_DATA_FIELD(ActiveTank)
#undef RF_GAME_DATA_FIELD

std::int32_t GameData::PlayerMaxExp() const {
    // Level 1 gives 1, level 2 gives 2 + 2500 * 2 * 1 = 5002, and level 3 gives 15003. The result
    // fits 32 bits up to level 927.
    const std::int32_t level = PlayerLevel();
    return level + 2500 * level * (level - 1);
}

std::int32_t GameData::Token() const {
    return Manager().User().Token();
}

// The save manager also calls this with the balance it has just loaded, to notify listeners and
// request a save.
void GameData::SetToken(std::int32_t value) {
    Manager().User().SetToken(value);
    Manager().OnRequestSaveGame();
    onBalanceChanged.Raise();
}

std::int32_t GameData::Heart() const {
    return Manager().User().Heart();
}

void GameData::SetHeart(std::int32_t value) {
    UserData& user = Manager().User();
    // The difference needs the old balance, so it is taken before SetHeart overwrites it. From 10
    // hearts with nothing unreported, setting 9 and then 7 leaves -3 to report.
    user.SetDifHeart(user.DifHeart() + (value - user.Heart()));
    user.SetHeart(value);
    Manager().OnRequestSaveGame();
    onBalanceChanged.Raise();
}

namespace {
// A signed-in player's chosen name is kept per account on this device.
std::string NickNameKey(const std::string& userId) {
    return "nickname." + userId;
}
}  // namespace

std::string GameData::NickName() const {
    if (!LoginService::IsGuestUser()) {
        const std::string key = NickNameKey(Manager().User().UserID());
        if (app_.prefs().HasKey(key)) return app_.prefs().GetString(key);
    }
    return Manager().User().Username;
}

void GameData::SetNickName(const std::string& name) {
    if (LoginService::IsGuestUser())
        app_.prefs().SetString(PrefKeys::TEMP_NAME, name);
    else
        app_.prefs().SetString(NickNameKey(Manager().User().UserID()), name);
    // Updated for both kinds of player, so a guest's NickName() changes at once; the stored
    // TEMP_NAME serves later loads.
    Manager().User().Username = name;
}
std::string GameData::PlayerID() const {
    return Manager().User().UserID();
}
void GameData::SetUserID(const std::string& id) {
    // NickName() builds its key from this id, so a signed-in player's stored name is looked up
    // under the new id from here on.
    Manager().User().SetUserID(id);
}
std::int32_t GameData::DifToken() const {
    return Manager().User().DifToken();
}
std::int32_t GameData::DifHeart() const {
    return Manager().User().DifHeart();
}
std::string GameData::TokenMemo() const {
    return Manager().User().Memo();
}
// Asks for no save by itself. The save manager's OnLateUpdate clears the memo whether or not it
// sends a report, so set it before that call, together with the token change it explains.
void GameData::SetTokenMemo(const std::string& memo) {
    Manager().User().SetMemo(memo);
}

void GameData::OnJoinRoomCompleted() {
    TokenInGame = 0;
    KillInGame = 0;
    DeathInGame = 0;
    SetTotalPlay(TotalPlay() + 1);
    // The calls below take no App argument, so app_ is put in scope before them.
    engine::AppScope scope(app_);
    if (!LoginService::IsGuestUser()) LivesSystem::Instance().RemoveLife();
    TrackingManager::Instance().TrackEvent(TrackingEventID::START_ROUND, {});
}

float GameData::MusicVolume() const {
    return app_.prefs().GetFloat(KEY_MUSIC_VOLUME, 0.4f);
}
void GameData::SetMusicVolume(float v) {
    app_.prefs().SetFloat(KEY_MUSIC_VOLUME, v);
}
float GameData::SoundVolume() const {
    return app_.prefs().GetFloat(KEY_SOUND_VOLUME, 1.0f);
}
void GameData::SetSoundVolume(float v) {
    app_.prefs().SetFloat(KEY_SOUND_VOLUME, v);
}
float GameData::CameraHeight() const {
    return app_.prefs().GetFloat(KEY_CAMERA_HEIGHT, 0.5f);
}
void GameData::SetCameraHeight(float v) {
    app_.prefs().SetFloat(KEY_CAMERA_HEIGHT, v);
}
float GameData::CameraDistance() const {
    return app_.prefs().GetFloat(KEY_CAMERA_DISTANCE, 0.5f);
}
void GameData::SetCameraDistance(float v) {
    app_.prefs().SetFloat(KEY_CAMERA_DISTANCE, v);
}
int GameData::DisplayNetworkInformation() const {
    return app_.prefs().GetInt(KEY_DISPLAY_NETWORK_INFORMATION, 1);
}
void GameData::SetDisplayNetworkInformation(int v) {
    app_.prefs().SetInt(KEY_DISPLAY_NETWORK_INFORMATION, v);
}

}  // namespace game
