#pragma once
// Registers the content kinds of the HUD folder.

namespace game {

void RegisterHudKinds();

}  // namespace game
