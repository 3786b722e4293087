#pragma once
// Wiring of the client: the content kinds of every folder and the engine systems of an App.
// Used by the client's main and by tests that load the shipped content.

namespace engine {
class App;
}

namespace app {

// Registers every content kind the shipped content uses, and the game's layers, meshes, sounds
// and sprites; safe to call more than once.
void RegisterAllKinds();
// Adds physics and navigation to an App (the systems every scene relies on).
void InstallSimulation(engine::App& app);
// Adds the multiplayer client (relay addresses per region and the application id from the
// settings "net.regions.<code>" and "net.app_id") and the long-lived objects of a run: the
// matchmaking manager, the UI service, the sign-in service and the audio manager.
void InstallNetwork(engine::App& app);

}  // namespace app
