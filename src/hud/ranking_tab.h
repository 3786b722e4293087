#pragma once
// One row of the live scoreboard: the slot it shows, the player's name in the team colour, the
// score, and a medal or a rank number.

#include <string>

#include "engine/core/app.h"

namespace engine {
class Image;
class Label;
struct Sprite;
}  // namespace engine

namespace game {

class RankingTab : public engine::Behaviour<RankingTab> {
  public:
    bool IsActive = false;
    int PlayerID = -1;
    int CurScore = -1;  // -1 while hidden
    engine::Image* medarImage = nullptr;
    engine::Image* tankIcon = nullptr;
    engine::Label* rankingTxt = nullptr;
    engine::Label* scoreTxt = nullptr;
    engine::Label* userNameTxt = nullptr;

    // Builds a row (hidden) under the scoreboard's column.
    static RankingTab* Create(engine::Transform& parent, int index);

    void ActiveUser(int playerID, const std::string& userName, engine::Color playerColor);
    void SetScore(int score);
    void Deactive();
    void SetRank(int rank);
    void SetRank(const engine::Sprite* medar);
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
