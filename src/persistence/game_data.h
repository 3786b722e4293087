#pragma once
// The one place where game code reads and changes the player's values: each property goes to
// the progress record or the account values of the save manager (and asks for a save), to the
// settings of the preference store, or to the per-match counters kept here. It also keeps the
// game's network-synchronised clock: the time taken at start-up plus the real time elapsed since,
// unaffected by later changes of the device clock. One instance per App, created on first use.

#include <chrono>
#include <cstdint>
#include <string>

#include "engine/core/event.h"
#include "persistence/pref_keys.h"

namespace engine {
class App;
}

namespace game {

class SaveGameManager;
class PlayerSaveData;

class GameData {
  public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr const char* KEY_GUEST_SAVE = PrefKeys::KEY_GUEST_SAVE;
    static constexpr const char* KEY_MUSIC_VOLUME = PrefKeys::MUSIC_VOLUME;
    static constexpr const char* KEY_SOUND_VOLUME = PrefKeys::SOUND_VOLUME;
    static constexpr const char* KEY_CAMERA_HEIGHT = PrefKeys::CAMERA_HEIGHT;
    static constexpr const char* KEY_CAMERA_DISTANCE = PrefKeys::CAMERA_DISTANCE;
    static constexpr const char* KEY_DISPLAY_NETWORK_INFORMATION = PrefKeys::DISPLAY_NETWORK_INFORMATION;

    explicit GameData(engine::App& app);
    // The instance of the App running now (created on first use).
    static GameData& Instance();
    static GameData& Of(engine::App& app);

    // Takes `start` as the time now.
    void SetStartTime(TimePoint start);
    TimePoint UTCNow() const;

    // Progress record: each setter stores the value and asks for a save.
#define RF_GAME_DATA_FIELD(Prop) \
    std::int32_t Prop() const;   \
    void Set##Prop(std::int32_t value);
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
    // Experience that finishes the current level: L + 2500 L (L - 1).
    std::int32_t PlayerMaxExp() const;

    // Account values.
    std::int32_t Token() const;
    // Stores the balance (the change is added to the unreported token change), asks for a save.
    void SetToken(std::int32_t value);
    std::int32_t Heart() const;
    // Adds the change to the unreported heart change, stores the balance, asks for a save.
    void SetHeart(std::int32_t value);
    // Raised after every change of the token or heart balance (also after the account's values
    // are taken from the server), so that every counter on screen follows the balance.
    engine::Event<> onBalanceChanged;
    // The name other players see: the one the player chose in the profile, else the account's
    // (for a guest "Temp_Name", drawn anew at each start until one is chosen).
    std::string NickName() const;
    void SetNickName(const std::string& name);
    std::string PlayerID() const;
    std::string UserID() const {
        return PlayerID();
    }
    // Replaces the account id of the values in use (for a run whose account is set up in code).
    void SetUserID(const std::string& id);
    std::int32_t DifToken() const;
    std::int32_t DifHeart() const;
    // Why the token balance changes (sent with the next report).
    std::string TokenMemo() const;
    void SetTokenMemo(const std::string& memo);

    // Settings of the preference store (writing does not ask for a save).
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

    // The player has joined a match room: the match counters start over, one more match is
    // counted, a signed-in player pays one heart, and the round start is tracked.
    void OnJoinRoomCompleted();

    // Counters of the current match.
    std::int32_t TokenInGame = 0;
    std::int32_t KillInGame = 0;
    std::int32_t DeathInGame = 0;
    bool IsForceUpdatedToken = false;
    // Hearts held outside the balance, added to a guest's stored count.
    std::int32_t InventoryHeart = 0;

  private:
    PlayerSaveData& Save() const;
    SaveGameManager& Manager() const;

    engine::App& app_;
    TimePoint _startTime;
    double _cacheRealtimeSession = 0;
};

}  // namespace game
