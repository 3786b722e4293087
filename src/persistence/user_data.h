#pragma once
// The account values of the current player: id, name, token and heart balances with the changes
// not yet reported to the server, the memo of the next token report and the supporter tier.
// Numbers and texts are kept scrambled in memory.

#include <cstdint>
#include <string>
#include <vector>

namespace game {

class UserData {
  public:
    UserData() = default;
    UserData(const std::string& userID, std::string username, std::int32_t token, std::int32_t heart,
             std::int32_t supporterLevel, const std::string& tierExpired);

    std::int32_t LevelToken = 0;  // tokens granted at a level-up since the last report
    std::string Username;

    std::string UserID() const;
    void SetUserID(const std::string& id);
    std::int32_t Token() const;
    // Stores the balance and adds the change to DifToken (changes add up until reported).
    void SetToken(std::int32_t value);
    std::int32_t Heart() const;
    // Stores the balance only; GameData adds the change to DifHeart.
    void SetHeart(std::int32_t value);
    std::string Memo() const;
    void SetMemo(const std::string& memo);
    std::int32_t DifToken() const;
    void SetDifToken(std::int32_t value);
    std::int32_t DifHeart() const;
    void SetDifHeart(std::int32_t value);
    std::int32_t SupporterLevel() const;
    std::string TierExpired() const;

  private:
    std::vector<std::uint8_t> _userID;
    std::int32_t _token = 0, _heart = 0, _difToken = 0, _difHeart = 0, _supporterLevel = 0;
    std::vector<std::uint8_t> _memo, _tierExpired;
};

}  // namespace game
