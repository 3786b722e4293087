#pragma once
// The code of the private room the player is in, shown at the top of the arena so it can be
// passed on to friends. One per App, kept across scene loads; hidden outside private rooms.

#include "engine/core/component.h"

namespace engine {
class App;
class GameObject;
class Label;
}  // namespace engine

namespace game {

class RoomCodeBadge : public engine::Behaviour<RoomCodeBadge> {
  public:
    // The App's badge, made on first use.
    static RoomCodeBadge& Ensure(engine::App& app);

    void Awake() override;
    void OnDestroy() override;
    void Update() override;

  private:
    engine::GameObject* box_ = nullptr;
    engine::Label* text_ = nullptr;
};

}  // namespace game
