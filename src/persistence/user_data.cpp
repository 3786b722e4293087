/*
 * Passes numbers through Scramble and most texts through BitShifting on the way in, and undoes it
 * in the getters; Username and LevelToken stay plain. Balances and their unreported differences
 * are separate members, and of the setters SetToken alone updates both. SaveGameManager reads the
 * differences for a report and then zeroes them through the setters.
 */
#include "persistence/user_data.h"

#include "crypto/bit_shifting.h"
#include "persistence/player_save_data.h"

namespace game {

// Writes the balances directly, not through SetToken, so both differences start at zero.
UserData::UserData(const std::string& userID, std::string username, std::int32_t token, std::int32_t heart,
                   std::int32_t supporterLevel, const std::string& tierExpired)
    : Username(std::move(username)),
      _userID(BitShifting::ShiftString(userID)),
      _token(Scramble(token)),
      _heart(Scramble(heart)),
      _difToken(Scramble(std::int32_t{0})),
      _difHeart(Scramble(std::int32_t{0})),
      _supporterLevel(Scramble(supporterLevel)),
      _tierExpired(tierExpired.empty() ? std::vector<std::uint8_t>{}
                                       : BitShifting::ShiftString(tierExpired)) {}

std::string UserData::UserID() const {
    return BitShifting::UnShiftString(_userID);
}
void UserData::SetUserID(const std::string& id) {
    _userID = BitShifting::ShiftString(id);
}
std::int32_t UserData::Token() const {
    return Unscramble(_token);
}
void UserData::SetToken(std::int32_t value) {
    // Must run before _token is overwritten, as it needs the old balance. From 100, SetToken(130)
    // and then SetToken(120) leave DifToken at 30 and then 20.
    SetDifToken(DifToken() + (value - Token()));
    _token = Scramble(value);
}
std::int32_t UserData::Heart() const {
    return Unscramble(_heart);
}
void UserData::SetHeart(std::int32_t value) {
    _heart = Scramble(value);
}
std::string UserData::Memo() const {
    // A memo that was never set has no bytes to unscramble.
    return _memo.empty() ? std::string() : BitShifting::UnShiftString(_memo);
}
void UserData::SetMemo(const std::string& memo) {
    _memo = BitShifting::ShiftString(memo);
}
std::int32_t UserData::DifToken() const {
    return Unscramble(_difToken);
}
void UserData::SetDifToken(std::int32_t value) {
    _difToken = Scramble(value);
}
std::int32_t UserData::DifHeart() const {
    return Unscramble(_difHeart);
}
void UserData::SetDifHeart(std::int32_t value) {
    _difHeart = Scramble(value);
}
std::int32_t UserData::SupporterLevel() const {
    return Unscramble(_supporterLevel);
}
std::string UserData::TierExpired() const {
    return _tierExpired.empty() ? std::string() : BitShifting::UnShiftString(_tierExpired);
}

}  // namespace game
