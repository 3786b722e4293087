#pragma once
// The App's navigation: the mesh of the loaded arena and the agents that walk on it, moved at
// every fixed step.
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/system.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class App;
class NavMeshAgent;

class NavSystem : public System {
  public:
    static NavSystem* Of(App& app);

    // Replaces the mesh (nullptr: none); agents move over to the new one where they stand.
    void SetMesh(std::unique_ptr<NavMesh> mesh);
    const NavMesh* mesh() const { return mesh_.get(); }
    NavCrowd* crowd() { return crowd_.get(); }

    // Nearest mesh point within `maxDistance`, over all areas; nullopt without a mesh.
    std::optional<glm::vec3> SamplePosition(glm::vec3 point, float maxDistance) const;
    std::optional<NavPath> CalculatePath(glm::vec3 from, glm::vec3 to) const;

    // Moves the agents by `dt` and places their objects.
    void Simulate(float dt);
    void OnPhase(Phase phase) override;

  private:
    friend class NavMeshAgent;
    void Register(NavMeshAgent& a);
    void Unregister(NavMeshAgent& a);
    void Attach(NavMeshAgent& a);

    std::unique_ptr<NavMesh> mesh_;
    std::unique_ptr<NavCrowd> crowd_;  // after mesh_: destroyed before the mesh it walks on
    std::vector<NavMeshAgent*> agents_;
};

}  // namespace engine
