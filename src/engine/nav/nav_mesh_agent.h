#pragma once
// Walks its object over the App's navigation mesh towards a destination. Can be added at run
// time; while no mesh exists it waits and keeps its requests.
#include <optional>

#include "engine/core/component.h"
#include "engine/nav/nav_crowd.h"

namespace engine {

class NavSystem;

class NavMeshAgent : public Behaviour<NavMeshAgent> {
  public:
    NavMeshAgent() = default;
    NavMeshAgent(const NavMeshAgent& o)
        : Behaviour(o),
          speed(o.speed),
          acceleration(o.acceleration),
          angularSpeed(o.angularSpeed),
          stoppingDistance(o.stoppingDistance),
          radius(o.radius),
          height(o.height),
          updateRotation(o.updateRotation) {}

    float speed = 3.5f;
    float acceleration = 8.0f;
    float angularSpeed = 120.0f;  // degrees per second, when it turns the object
    float stoppingDistance = 0.0f;
    float radius = 0.5f;
    float height = 2.0f;
    bool updateRotation = true;

    // False when no mesh point is near the target (nothing changes then).
    bool SetDestination(glm::vec3 target);
    glm::vec3 destination() const { return destination_; }
    bool hasPath() const;
    // Path length still to go (0 without a destination).
    float remainingDistance() const;
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped);
    void Stop() { SetStopped(true); }
    void Resume() { SetStopped(false); }
    void ResetPath();
    // Jumps to the nearest mesh point at once, dropping the path; false when off the mesh.
    bool Warp(glm::vec3 position);
    bool isOnNavMesh() const;
    glm::vec3 velocity() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class NavSystem;
    NavAgentParams Params() const;
    NavCrowd* Crowd() const;
    NavSystem* system_ = nullptr;
    int id_ = -1;
    bool stopped_ = false;
    bool hasDestination_ = false;
    glm::vec3 destination_{0.0f};
};

}  // namespace engine
