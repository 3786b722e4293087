#pragma once
// The look shared by the game's panels and dialogs: a dimmed full-screen panel root, a white
// rounded frame, text in the ink colour and named action buttons.

#include <string>

#include <glm/vec2.hpp>

#include "engine/core/color.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Label;
class Transform;
}  // namespace engine

namespace game::style {

inline constexpr engine::Color kInk{0.15f, 0.18f, 0.25f, 1};
inline constexpr engine::Color kGreen{0.18f, 0.72f, 0.4f, 1};
inline constexpr engine::Color kBlue{0.2f, 0.55f, 1, 1};
inline constexpr engine::Color kRed{0.9f, 0.3f, 0.3f, 1};
inline constexpr engine::Color kGrey{0.55f, 0.6f, 0.68f, 1};
inline constexpr engine::Color kDark{0.1f, 0.12f, 0.18f, 0.92f};
// Canvas order of dialogs: above the HUD, its panels and the toast.
inline constexpr int kDialogSortingOrder = 100;

// A full-screen panel object under `parent` that dims what lies behind and takes its taps, with
// a group alpha for the fades; `overlay` makes it draw above every other layer (dialogs).
engine::GameObject* PanelRoot(engine::Transform& parent, const std::string& name, bool overlay,
                              float dim = 0.55f);
// A rounded white frame centred in its parent.
engine::Image* Frame(engine::Transform& parent, const std::string& name, glm::vec2 size,
                     engine::Color color = {1, 1, 1, 1});
// A label placed at `at` from the parent's centre.
engine::Label* Text(engine::Transform& parent, const std::string& name, const std::string& text, float size,
                    glm::vec2 box, glm::vec2 at, engine::Color color = kInk);
// A button with its stable element name, placed at `at` from the parent's centre.
engine::Button* Action(engine::Transform& parent, const std::string& element, const std::string& text,
                       glm::vec2 size, glm::vec2 at, engine::Color color = kGreen);

}  // namespace game::style
