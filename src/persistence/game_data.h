#pragma once
// The one place where game code reads and changes the player's values: the saved progress
// (power-up stock and the other counters), the settings of the preference store, the
// per-match counters, and the game's network-synchronised clock (the network time taken at
// start-up plus the real time elapsed since, unaffected by later changes of the device clock).
// One instance per App, created on first use.

#include <chrono>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {
class App;
}

namespace game {

class GameData {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Preference keys.
    static constexpr const char* KEY_GUEST_SAVE = "KEY_GUEST_SAVE";
    static constexpr const char* KEY_MUSIC_VOLUME = "Music_volume";
    static constexpr const char* KEY_SOUND_VOLUME = "Sound_volume";
    static constexpr const char* KEY_CAMERA_HEIGHT = "camera_height";
    static constexpr const char* KEY_CAMERA_DISTANCE = "camera_distance";
    static constexpr const char* KEY_DISPLAY_NETWORK_INFORMATION = "display_network_information";

    explicit GameData(engine::App& app);
    // The instance of the App running now (created on first use).
    static GameData& Instance();
    static GameData& Of(engine::App& app);

    // Takes `start` as the time now.
    void SetStartTime(TimePoint start);
    TimePoint UTCNow() const;

    // Saved progress: each setter stores the value and saves the progress record.
    int32_t AmountPowerUpShield() const { return Field("_amountPowerUpShield"); }
    void SetAmountPowerUpShield(int32_t v) { SetField("_amountPowerUpShield", v); }
    int32_t AmountPowerUpBounceBullet() const { return Field("_amountPowerUpBounceBullet"); }
    void SetAmountPowerUpBounceBullet(int32_t v) { SetField("_amountPowerUpBounceBullet", v); }
    int32_t AmountPowerUpPowerBullet() const { return Field("_amountPowerUpPowerBullet"); }
    void SetAmountPowerUpPowerBullet(int32_t v) { SetField("_amountPowerUpPowerBullet", v); }
    int32_t ActiveTank() const { return Field("_activeTank"); }
    void SetActiveTank(int32_t v) { SetField("_activeTank", v); }
    int32_t TotalKill() const { return Field("_totalKill"); }
    void SetTotalKill(int32_t v) { SetField("_totalKill", v); }
    int32_t TotalDeath() const { return Field("_totalDeath"); }
    void SetTotalDeath(int32_t v) { SetField("_totalDeath", v); }

    // Settings of the preference store (not part of the progress record).
    float MusicVolume() const;
    void SetMusicVolume(float v);
    float SoundVolume() const;
    void SetSoundVolume(float v);
    float CameraHeight() const;
    void SetCameraHeight(float v);
    float CameraDistance() const;
    void SetCameraDistance(float v);
    int DisplayNetworkInformation() const;
    void SetDisplayNetworkInformation(int v);

    // Account values: the balances with the changes not yet posted, the memo of the next token
    // post, and the signed-in user's id. Kept in memory until progress saving
    // takes them over.
    const std::string& UserID() const { return userId_; }
    void SetUserID(std::string id) { userId_ = std::move(id); }
    int32_t Token() const { return token_; }
    void SetToken(int32_t v) {
        difToken_ += v - token_;
        token_ = v;
    }
    int32_t Heart() const { return heart_; }
    void SetHeart(int32_t v) {
        difHeart_ += v - heart_;
        heart_ = v;
    }
    int32_t DifToken() const { return difToken_; }
    int32_t DifHeart() const { return difHeart_; }
    const std::string& TokenMemo() const { return tokenMemo_; }
    void SetTokenMemo(std::string memo) { tokenMemo_ = std::move(memo); }

    int32_t TotalPlay() const { return Field("_totalPlay"); }
    void SetTotalPlay(int32_t v) { SetField("_totalPlay", v); }
    // The player's name in rooms: the account's user name, "Guest" until one is known.
    const std::string& NickName() const { return nickName_; }
    void SetNickName(std::string name) { nickName_ = std::move(name); }
    // A match room was joined: fresh match counters and one more match played. The entry heart of
    // a signed-in player and the tracked start of a round follow it in the matchmaking manager,
    // because the heart and tracking services build on this class.
    void OnJoinRoomCompleted();

    // Counters of the current match.
    int32_t TokenInGame = 0;
    int32_t KillInGame = 0;
    int32_t DeathInGame = 0;

    // The progress record as stored: {"SaveData": {...}}, every number scrambled.
    const nlohmann::ordered_json& savedPack() const { return pack_; }

  private:
    int32_t Field(const char* key) const;
    void SetField(const char* key, int32_t v);
    void Load();
    void Save();

    engine::App& app_;
    std::string userId_, tokenMemo_, nickName_ = "Guest";
    int32_t token_ = 0, heart_ = 0, difToken_ = 0, difHeart_ = 0;
    TimePoint _startTime = std::chrono::system_clock::now();
    double _cacheRealtimeSession = 0;
    nlohmann::ordered_json pack_;
    bool unreadable_ = false;  // the stored record did not parse: left untouched
};

}  // namespace game
