#pragma once
// Content may describe what is seen as data blocks ("MeshRenderer", "Camera", "Light",
// "TextLabel", "WorldBar", "ParticleSystem"); the binder gives each such block its real
// component: a mesh renderer of a unit primitive scaled to the block's size, a camera, the
// sun of the render system, a label or bar on a small world canvas that faces the camera,
// a particle effect. Scene objects are bound when their scene has loaded, instantiated
// templates at the next frame phase, or at once through Bind.
#include <unordered_set>

#include "engine/core/system.h"

namespace engine {

class App;
class DataBlock;
class GameObject;

class BlockBinder final : public System {
  public:
    static BlockBinder& Of(App& app);
    explicit BlockBinder(App& app);
    ~BlockBinder() override;

    // Binds the blocks of an object and its children (templates just instantiated).
    void Bind(GameObject& root);
    // Binds every unbound block of the App's objects.
    void BindAll();

    void OnPhase(Phase phase) override;
    void OnDestroyed(GameObject& object) override;

  private:
    void BindBlock(DataBlock& block);
    App& app_;
    std::unordered_set<const DataBlock*> bound_;
    unsigned long sceneHandler_ = 0;
};

}  // namespace engine
