#pragma once
// Starts a match against bots with no server: the multiplayer client in offline mode, a room of
// its own, the arena of the chosen map, and the player's tank once the arena has started.

namespace engine {
class App;
}

namespace app {

// Installs a network system when the App has none; the match starts over the next frames.
void StartOfflineMatch(engine::App& app, int map);

}  // namespace app
