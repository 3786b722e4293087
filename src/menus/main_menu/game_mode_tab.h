#pragma once
// One mode tab of the game-mode panel: the mode's name and the tokens a kill earns; a tap hands
// the tab's mode to the callback the panel gave it (tabs without one do nothing).

#include <functional>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "match/match_types.h"

namespace engine {
class GameObject;
class Label;
class Transform;
}  // namespace engine

namespace game {

class GameModeTab : public engine::Behaviour<GameModeTab> {
  public:
    static constexpr const char* TITLE_TEXT = "+{0} <sprite=\"{1}\" index=0>  Per kill";

    GameMode mode = GameMode::INFINITY_WAR;
    engine::GameObject* lockObject = nullptr;
    engine::GameObject* comingSoonObject = nullptr;
    engine::GameObject* descriptionObject = nullptr;
    engine::Label* nameTxt = nullptr;
    engine::Label* descriptionTxt = nullptr;

    // A tab with its button (the element `element`), placed at `at` in its parent.
    static GameModeTab* Create(engine::Transform& parent, GameMode mode, const char* name,
                               const char* element, glm::vec2 at, bool comingSoon);
    // The per-kill text for a tax and the player's kind.
    static std::string DescriptionText(float tax, bool isGuest);

    void Init(std::function<void(GameMode)> onClick) { _onClick = std::move(onClick); }
    void OnClick();
    void Start() override;

  private:
    std::function<void(GameMode)> _onClick;
};

}  // namespace game
