#pragma once
// The live scoreboard of the free-for-all: one row per player slot, sorted by score with medals
// for the first three places that have scored.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace engine {
struct Sprite;
}

namespace game {

class RankingTab;

class LeaderboardUI : public engine::Behaviour<LeaderboardUI> {
  public:
    std::vector<RankingTab*> _rankingTabs;       // row i shows slot (team index) i
    const engine::Sprite* medarSprites[3] = {};  // places 1, 2, 3

    // Builds a scoreboard with `rows` rows in a column under a canvas element.
    static LeaderboardUI* Create(engine::Transform& parent, int rows);

    void ActiveUser(int id, const std::string& userName, engine::Color playerColor);
    bool IsUserActived(int id) const;
    void DeactiveUser(int id);
    void UpdateScore(int playerID, int newScore);

    // Shown rows in display order.
    const std::vector<RankingTab*>& shown() const { return _showedRankingTab; }

    void Awake() override;
    void RemapReferences(const engine::CloneMap& map) override;

  private:
    void ReSortList();
    std::vector<RankingTab*> _showedRankingTab;
};

}  // namespace game
