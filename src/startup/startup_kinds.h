#pragma once
// Scene component kinds of the start-up scene and the long-lived services it creates.

namespace game {

void RegisterStartupKinds();

}  // namespace game
