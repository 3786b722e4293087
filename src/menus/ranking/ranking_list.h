#pragma once
// One row of the ranking: a medal for the first three or the rank number, the name and the
// score ("-" for no rank or no score). Flag, icon and best turn are shown as built.

#include <cstdint>
#include <string>

#include "engine/core/component.h"

namespace engine {
class Image;
class Label;
class Transform;
}  // namespace engine

namespace game {

class RankingList : public engine::Behaviour<RankingList> {
  public:
    engine::Image* medal[3] = {nullptr, nullptr, nullptr};  // ranks 1, 2, 3
    engine::Label* textRank = nullptr;
    engine::Image* imageFlag = nullptr;
    engine::Image* imageIcon = nullptr;
    engine::Label* textName = nullptr;
    engine::Label* textScore = nullptr;
    engine::Label* textTurn = nullptr;

    // Builds a row of `width` under `parent`; `highlight` gives the player's own row its colour.
    static RankingList* Create(engine::Transform& parent, const std::string& name, float width,
                               bool highlight);

    // Fills the row and shows it (flag and bestTurn are accepted and ignored).
    void SetList(std::int64_t rank, const std::string& flag, const std::string& name, std::int64_t score,
                 std::int64_t bestTurn);
    void RemapReferences(const engine::CloneMap& map) override;
};

}  // namespace game
