#pragma once
// A stable name of a UI element ("screen.element" in lower case, such as "hud.home") by which
// scripts, tests and outside tools find it. The names in use are listed in docs/elements.md.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class App;
class GameObject;

class ElementName final : public Behaviour<ElementName> {
  public:
    std::string name;
};

// Gives an element its stable name (replacing an earlier one).
void NameElement(GameObject& element, std::string name);
// The element of that name: an active one if any, else an inactive one, else nullptr.
GameObject* FindElement(App& app, std::string_view name);
// The names of the elements active now, sorted (for error messages and listings).
std::vector<std::string> ActiveElementNames(App& app);

}  // namespace engine
