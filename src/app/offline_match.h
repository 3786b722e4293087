#pragma once
// Starts a match against bots with no server: the stored network mode becomes Offline, and the
// match starts as --play starts one (start-up, then matchmaking, which runs locally offline).

namespace engine {
class App;
}

namespace app {

class QuickPlay;

// Returns the starter, whose exit code is the run's; installs the network system and its managers when the
// App has none.
QuickPlay* StartOfflineMatch(engine::App& app, int map);

}  // namespace app
