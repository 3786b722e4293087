#pragma once
// Builds ready-made UI elements from code: canvases, panels, labels, buttons, sliders,
// toggles, drop-downs, text fields and scroll lists, each an object on the UI layer with a
// rectangle (centred, of the given size) that callers then place.
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/color.h"
#include "engine/ui/canvas.h"

namespace engine {

class App;
class Button;
class Dropdown;
class GameObject;
class Image;
class Label;
class RectTransform;
class ScrollList;
class Slider;
class TextField;
class Toggle;
class Transform;

GameObject* CreateCanvas(App& app, const std::string& name,
                         Canvas::RenderMode mode = Canvas::RenderMode::Screen,
                         glm::vec2 referenceResolution = {1920, 1080});
GameObject* CreateUiObject(Transform& parent, const std::string& name, glm::vec2 size = {100, 100});
RectTransform& RectOf(GameObject& object);
Image* CreatePanel(Transform& parent, const std::string& name, glm::vec2 size, Color color,
                   float cornerRadius = 24);
Image* CreateImage(Transform& parent, const std::string& name, const std::string& sprite, glm::vec2 size,
                   Color color = {1, 1, 1, 1});
Label* CreateLabel(Transform& parent, const std::string& name, const std::string& text, float fontSize,
                   glm::vec2 size, Color color = {0.15f, 0.18f, 0.25f, 1});
Button* CreateButton(Transform& parent, const std::string& name, const std::string& text, glm::vec2 size,
                     Color color = {0.2f, 0.55f, 1, 1});
Slider* CreateSlider(Transform& parent, const std::string& name, glm::vec2 size, Color fill,
                     bool handle = true);
Toggle* CreateToggle(Transform& parent, const std::string& name, const std::string& text, glm::vec2 size);
Dropdown* CreateDropdown(Transform& parent, const std::string& name, std::vector<std::string> options,
                         glm::vec2 size);
TextField* CreateTextField(Transform& parent, const std::string& name, const std::string& placeholder,
                           glm::vec2 size, bool password = false);
// A clipped viewport whose content column grows with its children.
ScrollList* CreateScrollList(Transform& parent, const std::string& name, glm::vec2 size);

}  // namespace engine
