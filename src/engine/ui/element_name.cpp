/*
 * Attaches names to objects and looks them up by scanning all objects of the app, skipping
 * destroyed ones. Names may repeat, so the lookup ranks the matches and the listing drops
 * duplicates.
 */
#include "engine/ui/element_name.h"

#include <algorithm>

#include "engine/core/app.h"

namespace engine {

void NameElement(GameObject& element, std::string name) {
    auto* n = element.GetComponent<ElementName>();
    if (!n) n = element.AddComponent<ElementName>();
    n->name = std::move(name);
}

GameObject* FindElement(App& app, std::string_view name) {
    GameObject* inactive = nullptr;
    for (GameObject* o : app.AllObjects()) {
        auto* n = o->GetComponent<ElementName>();
        if (!n || n->name != name || o->IsDestroyed()) continue;
        if (o->activeInHierarchy()) return o;
        // Only the first inactive match is kept, while the scan goes on for an active one.
        if (!inactive) inactive = o;
    }
    return inactive;
}

std::vector<std::string> ActiveElementNames(App& app) {
    std::vector<std::string> names;
    for (GameObject* o : app.AllObjects())
        if (auto* n = o->GetComponent<ElementName>(); n && o->activeInHierarchy() && !o->IsDestroyed())
            names.push_back(n->name);
    std::sort(names.begin(), names.end());
    // unique drops only neighbouring duplicates, so the sort must come first.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

}  // namespace engine
