#pragma once
// Content kinds of the navigation components, and installing navigation into an App.
namespace engine {

class App;
class NavSystem;

// "NavMeshSurface", "NavMeshModifier", "NavMeshAgent"; safe to call more than once.
void RegisterNavKinds();
// Adds the navigation system (once); physics must be installed too for the bake to see colliders.
NavSystem& InstallNavigation(App& app);

}  // namespace engine
