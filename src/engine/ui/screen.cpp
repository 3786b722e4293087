/*
 * Reports the device's screen size and reads the safe area from a setting, falling back to the
 * whole screen.
 */
#include "engine/ui/screen.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/app.h"

namespace engine {

glm::vec2 Screen::Size(App& app) {
    return {static_cast<float>(app.device().screenWidth()), static_cast<float>(app.device().screenHeight())};
}

glm::vec4 Screen::SafeArea(App& app) {
    glm::vec2 size = Size(app);
    std::string text = app.settings().GetString("ui.safe_area", "");
    float x, y, w, h;
    char tail;
    // The extra %c catches trailing characters: "0,0,10,10x" gives five matches and is refused.
    if (text.empty() || std::sscanf(text.c_str(), "%f,%f,%f,%f%c", &x, &y, &w, &h, &tail) != 4 || w <= 0 ||
        h <= 0)
        return {0, 0, size.x, size.y};
    x = std::clamp(x, 0.0f, size.x);
    y = std::clamp(y, 0.0f, size.y);
    return {x, y, std::min(w, size.x - x), std::min(h, size.y - y)};
}

}  // namespace engine
