#include "persistence/game_data.h"

#include "crypto/bit_shifting.h"
#include "engine/core/app.h"
#include "persistence/save_game_manager.h"

namespace game {
namespace {

// The progress record of a new player, keys in their stored order, every number scrambled.
nlohmann::ordered_json NewSaveData() {
    auto i = [](int32_t v) { return BitShifting::ShiftInt(v); };
    auto l = [](int64_t v) { return BitShifting::ShiftLong(v); };
    nlohmann::ordered_json d;
    d["_activeTank"] = i(0);
    d["_skinUnlocked"] = nlohmann::ordered_json::array({i(0)});
    d["_playerLevel"] = i(1);
    d["_playerExp"] = i(0);
    d["_nextLifeTime"] = l(0);
    d["_freeSpinRemain"] = i(0);
    d["_nextFreeSpin"] = l(0);
    d["_freeWatchAdsSpinRemain"] = i(0);
    d["_nextFreeToken"] = l(0);
    d["_totalKill"] = i(0);
    d["_totalDeath"] = i(0);
    d["_totalMVP"] = i(0);
    d["_totalWin"] = i(0);
    d["_totalPlay"] = i(0);
    d["_totalPentakill"] = i(0);
    d["_amountPowerUpShield"] = i(3);
    d["_amountPowerUpBounceBullet"] = i(3);
    d["_amountPowerUpPowerBullet"] = i(3);
    return d;
}

}  // namespace

GameData::GameData(engine::App& app) : app_(app) {
    Load();
}

GameData& GameData::Of(engine::App& app) {
    if (auto* d = app.Service<GameData>()) return *d;
    return *app.SetService(std::make_unique<GameData>(app));
}

GameData& GameData::Instance() {
    return Of(*engine::App::Current());
}

void GameData::SetStartTime(TimePoint start) {
    _startTime = start;
    _cacheRealtimeSession = app_.time().realtimeSinceStartup;
}

GameData::TimePoint GameData::UTCNow() const {
    const double elapsed = app_.time().realtimeSinceStartup - _cacheRealtimeSession;
    return _startTime + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(elapsed));
}

void GameData::Load() {
    pack_ = nlohmann::ordered_json::object();
    pack_["SaveData"] = NewSaveData();
    auto& prefs = app_.prefs();
    if (!prefs.HasKey(KEY_GUEST_SAVE)) {
        Save();
        return;
    }
    auto stored = nlohmann::ordered_json::parse(prefs.GetString(KEY_GUEST_SAVE), nullptr, false);
    if (stored.is_discarded() || !stored.is_object() || !stored.contains("SaveData") ||
        !stored["SaveData"].is_object()) {
        // Kept as it is: a record that cannot be read is never overwritten by a new one.
        app_.log().Error("Saved progress cannot be read; playing with a new record that is not saved");
        unreadable_ = true;
        return;
    }
    // Stored fields replace the defaults; fields of newer versions are kept as they are.
    for (auto& [k, v] : stored["SaveData"].items()) pack_["SaveData"][k] = v;
}

void GameData::Save() {
    if (unreadable_) return;
    app_.prefs().SetString(KEY_GUEST_SAVE, pack_.dump());
}

int32_t GameData::Field(const char* key) const {
    const auto& d = pack_["SaveData"];
    auto it = d.find(key);
    return it != d.end() && it->is_number_integer() ? BitShifting::UnShiftInt(it->get<int32_t>()) : 0;
}

void GameData::SetField(const char* key, int32_t v) {
    pack_["SaveData"][key] = BitShifting::ShiftInt(v);
    Save();
    engine::AppScope scope(app_);
    SaveGameManager::Instance().OnRequestSaveGame();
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

void GameData::OnJoinRoomCompleted() {
    TokenInGame = 0;
    KillInGame = 0;
    DeathInGame = 0;
    SetTotalPlay(TotalPlay() + 1);
}

}  // namespace game
