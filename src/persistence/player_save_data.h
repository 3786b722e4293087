#pragma once
// The player's progress record. Every value is kept scrambled (BitShifting) in memory and in the
// stored JSON; the properties read and write the plain value.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// (stored key, property, type, default) of every scalar field, in stored order after the skins.
#define RF_SAVE_FIELDS_HEAD(X) X(_activeTank, ActiveTank, std::int32_t, 0)
#define RF_SAVE_FIELDS_TAIL(X)                                                \
    X(_playerLevel, PlayerLevel, std::int32_t, 1)                             \
    X(_playerExp, PlayerExp, std::int32_t, 0)                                 \
    X(_nextLifeTime, NextLifeTime, std::int64_t, 0)                           \
    X(_freeSpinRemain, FreeSpinRemain, std::int32_t, 0)                       \
    X(_nextFreeSpin, NextFreeSpin, std::int64_t, 0)                           \
    X(_freeWatchAdsSpinRemain, FreeWatchAdsSpinRemain, std::int32_t, 0)       \
    X(_nextFreeToken, NextFreeToken, std::int64_t, 0)                         \
    X(_totalKill, TotalKill, std::int32_t, 0)                                 \
    X(_totalDeath, TotalDeath, std::int32_t, 0)                               \
    X(_totalMVP, TotalMVP, std::int32_t, 0)                                   \
    X(_totalWin, TotalWin, std::int32_t, 0)                                   \
    X(_totalPlay, TotalPlay, std::int32_t, 0)                                 \
    X(_totalPentakill, TotalPentakill, std::int32_t, 0)                       \
    X(_amountPowerUpShield, AmountPowerUpShield, std::int32_t, 3)             \
    X(_amountPowerUpBounceBullet, AmountPowerUpBounceBullet, std::int32_t, 3) \
    X(_amountPowerUpPowerBullet, AmountPowerUpPowerBullet, std::int32_t, 3)

class PlayerSavePack;

std::int32_t Scramble(std::int32_t v);
std::int64_t Scramble(std::int64_t v);
std::int32_t Unscramble(std::int32_t v);
std::int64_t Unscramble(std::int64_t v);

class PlayerSaveData {
  public:
#define RF_SAVE_PROPERTY(key, Prop, T, def) \
    T Prop() const {                        \
        return Unscramble(key);             \
    }                                       \
    void Set##Prop(T v) {                   \
        key = Scramble(v);                  \
    }
    RF_SAVE_FIELDS_HEAD(RF_SAVE_PROPERTY)
    RF_SAVE_FIELDS_TAIL(RF_SAVE_PROPERTY)
#undef RF_SAVE_PROPERTY

    bool HadSkin(std::int32_t id) const;
    // Appends without checking for a duplicate.
    void AddNewSkin(std::int32_t id);
    // The owned skin ids, plain, in order of acquisition.
    std::vector<std::int32_t> SkinUnlocked() const;

  private:
    friend std::string ToJson(const PlayerSavePack&);
    friend PlayerSavePack ParsePlayerSavePack(std::string_view);
#define RF_SAVE_MEMBER(key, Prop, T, def) T key = Scramble(T{def});
    RF_SAVE_FIELDS_HEAD(RF_SAVE_MEMBER)
    std::vector<std::int32_t> _skinUnlocked{Scramble(std::int32_t{0})};
    RF_SAVE_FIELDS_TAIL(RF_SAVE_MEMBER)
#undef RF_SAVE_MEMBER
};

class PlayerSavePack {
  public:
    PlayerSaveData SaveData;
};

class SavePackError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// {"SaveData":{...}} with the keys in stored order and every value scrambled.
std::string ToJson(const PlayerSavePack& pack);
// Reads a stored record: unknown keys are ignored, missing ones keep their defaults; a text that
// is not such a record throws SavePackError.
PlayerSavePack ParsePlayerSavePack(std::string_view json);

}  // namespace game
