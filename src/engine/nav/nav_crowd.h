#pragma once
// Agents moving over one navigation mesh (Detour crowd): destination, speed, stopping
// distance, remaining distance, stop and resume, warp.
#include <memory>
#include <vector>

#include "engine/nav/nav_mesh.h"

class dtCrowd;

namespace engine {

struct NavAgentParams {
    float radius = 0.5f;
    float height = 2.0f;
    float speed = 3.5f;
    float acceleration = 8.0f;
    float stoppingDistance = 0.0f;
};

class NavCrowd {
  public:
    explicit NavCrowd(const NavMesh& mesh, int maxAgents = 64);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // Returns the agent's id, or -1 when the crowd is full. An agent placed off the mesh
    // stays put until it is warped onto it.
    int Add(glm::vec3 position, const NavAgentParams& params);
    void Remove(int id);
    bool Contains(int id) const;
    void SetParams(int id, const NavAgentParams& params);
    const NavAgentParams& Params(int id) const;

    // Moves onto the nearest mesh point of `target`; false (and no change) when none is near.
    bool SetDestination(int id, glm::vec3 target);
    void ResetPath(int id);
    glm::vec3 Destination(int id) const;
    bool HasPath(int id) const;
    // Path length still to go; 0 without a destination.
    float RemainingDistance(int id) const;
    void Stop(int id);
    void Resume(int id);
    bool IsStopped(int id) const;
    // Places the agent at the nearest mesh point at once, dropping its path; false when off the mesh.
    bool Warp(int id, glm::vec3 position);
    bool IsOnMesh(int id) const;
    glm::vec3 Position(int id) const;
    glm::vec3 Velocity(int id) const;

    void Update(float dt);
    const NavMesh& mesh() const { return mesh_; }

  private:
    struct Agent {
        bool used = false;
        NavAgentParams params;
        bool hasDestination = false;
        bool stopped = false;
        bool holding = false;  // within the stopping distance: held still
        glm::vec3 destination{0.0f};
    };
    Agent& Get(int id);
    const Agent& Get(int id) const;
    void RequestMove(int id);
    void Hold(int id);

    const NavMesh& mesh_;
    dtCrowd* crowd_ = nullptr;
    std::vector<Agent> agents_;
};

}  // namespace engine
