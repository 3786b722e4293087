#pragma once
// Content kinds of the main menu scene.

namespace game {
void RegisterMainMenuKinds();
}
