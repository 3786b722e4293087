#pragma once
// The full scoreboard held up with Tab on the desktop: every player of the room with rank, name
// in the team colour, score and ping, highest score first; offline, the bots with them.

#include <string>
#include <vector>

#include "engine/core/app.h"

namespace engine {
class Label;
}

namespace game {

class FullScoreboard : public engine::Behaviour<FullScoreboard> {
  public:
    static constexpr int MAX_ROWS = 6;

    struct Row {
        std::string name;
        int team = 0;
        int score = 0;
        int ping = 0;  // ms; -1 for an offline bot
    };

    // Builds the board (hidden) under a canvas element.
    static FullScoreboard* Create(engine::Transform& parent);

    // Shows the board with the room's players as they are now.
    void Show();
    void Hide();
    bool shown() const { return gameObject().activeSelf(); }
    // The rows of the last refresh, in display order.
    const std::vector<Row>& rows() const { return rows_; }
    // Re-reads the room (every frame while shown).
    void Refresh();

    void Update() override;

  private:
    std::vector<Row> rows_;
    std::vector<engine::GameObject*> rowObjects_;
};

}  // namespace game
