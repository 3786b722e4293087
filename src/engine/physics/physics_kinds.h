#pragma once
// Content kinds of the physics components, and installing physics into an App.
namespace engine {

class App;
class PhysicsSystem;

// "BoxCollider", "SphereCollider", "Rigidbody"; safe to call more than once.
void RegisterPhysicsKinds();
// Adds the physics system to the App (once) before any scene with colliders is built.
PhysicsSystem& InstallPhysics(App& app);

}  // namespace engine
