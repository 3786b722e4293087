#pragma once
// The kill feed in a corner of the match screen: "killer [weapon] victim", newest on top, at most
// four lines, each for 4 s of real time.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace engine {
class Image;
class Label;
}  // namespace engine

namespace game {

class KillFeed : public engine::Behaviour<KillFeed> {
  public:
    static constexpr int MAX_LINES = 4;
    static constexpr double LINE_SECONDS = 4;

    struct Entry {
        std::string killer, icon, victim;
        double until = 0;  // unscaled time at which the line goes
        engine::GameObject* row = nullptr;
    };

    // Builds the feed (empty) under a canvas element.
    static KillFeed* Create(engine::Transform& parent);

    // One line: the killer in its colour (empty for a fall), the weapon's sprite, the victim.
    void Add(const std::string& killer, engine::Color killerColor, const std::string& icon,
             const std::string& victim, engine::Color victimColor);
    // Lines shown now, newest first.
    const std::vector<Entry>& lines() const { return lines_; }

    void Update() override;

  private:
    engine::GameObject* NewRow();
    std::vector<Entry> lines_;
    std::vector<engine::GameObject*> spare_;
};

}  // namespace game
