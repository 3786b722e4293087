#pragma once
// Shown when the game API reports that this version is too old: the update button signs the
// player out and opens the game's page in the store app. Kept across scene loads with the
// shared UI service, which opens it.

#include <glm/vec3.hpp>

#include "engine/core/ref.h"
#include "menus/base_panel.h"

namespace engine {
class GameObject;
class Transform;
}  // namespace engine

namespace game {

class UpdatePopup : public engine::Behaviour<UpdatePopup, BasePanel> {
  public:
    static constexpr const char* DEFAULT_DEEP_LINK = "market://details?id=";

    engine::Ref<engine::GameObject> popup;

    // Builds the pop-up (closed): "update.panel" and its button "update.ok".
    static UpdatePopup* Create(engine::Transform& parent);

    void Open() override;
    void OnUpdateTap();
    // The store app's page of this game: the deep link followed by the store id (settings).
    static std::string StoreLink(engine::App& app);

  private:
    glm::vec3 restScale_{1};
};

}  // namespace game
