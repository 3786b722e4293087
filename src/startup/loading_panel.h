#pragma once
// The small loading overlay with a message, shown over any screen.

#include <string>

#include "engine/core/component.h"

namespace engine {
class Label;
class Transform;
}  // namespace engine

namespace game {

class LoadingPanel : public engine::Component {
  public:
    // Builds the overlay (hidden) under `parent`.
    static LoadingPanel* Create(engine::Transform& parent);

    void Show(const std::string& text);
    void Hide();
    void SetText(const std::string& text);
    bool visible() const;

    engine::Label* messageTxt = nullptr;
};

}  // namespace game
