/*
 * Passes movement requests to the crowd while the agent has a place in it, and otherwise remembers
 * them in its own fields. NavSystem sets the agent's system and id, and replays the remembered
 * destination and stop when a mesh arrives.
 */
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/app.h"
#include "engine/nav/nav_system.h"

namespace engine {

NavAgentParams NavMeshAgent::Params() const {
    return NavAgentParams{radius, height, speed, acceleration, stoppingDistance};
}

// Fetch it anew for each use: NavSystem::SetMesh replaces the crowd.
NavCrowd* NavMeshAgent::Crowd() const {
    return system_ && id_ >= 0 ? system_->crowd() : nullptr;
}

bool NavMeshAgent::SetDestination(glm::vec3 target) {
    if (NavCrowd* c = Crowd()) {
        if (!c->SetDestination(id_, target)) return false;
        // Reads back the destination the crowd holds, which need not equal `target`.
        destination_ = c->Destination(id_);
    } else {
        destination_ = target;  // kept until a mesh exists
    }
    hasDestination_ = true;
    return true;
}

bool NavMeshAgent::hasPath() const {
    return hasDestination_;
}

float NavMeshAgent::remainingDistance() const {
    if (NavCrowd* c = Crowd()) return c->RemainingDistance(id_);
    // Without a crowd there is no path to measure, so this is the straight-line distance.
    return hasDestination_ ? glm::distance(transform().position(), destination_) : 0.0f;
}

void NavMeshAgent::SetStopped(bool stopped) {
    stopped_ = stopped;
    if (NavCrowd* c = Crowd()) stopped ? c->Stop(id_) : c->Resume(id_);
}

void NavMeshAgent::ResetPath() {
    hasDestination_ = false;
    if (NavCrowd* c = Crowd()) c->ResetPath(id_);
}

bool NavMeshAgent::Warp(glm::vec3 position) {
    NavCrowd* c = Crowd();
    if (!c || !c->Warp(id_, position)) return false;
    hasDestination_ = false;
    // Moves the object now instead of at the next Simulate.
    transform().SetPosition(c->Position(id_));
    return true;
}

bool NavMeshAgent::isOnNavMesh() const {
    NavCrowd* c = Crowd();
    return c && c->IsOnMesh(id_);
}

glm::vec3 NavMeshAgent::velocity() const {
    NavCrowd* c = Crowd();
    return c ? c->Velocity(id_) : glm::vec3(0.0f);
}

void NavMeshAgent::OnEnable() {
    NavSystem* ns = system_ ? system_ : NavSystem::Of(app());
    if (ns) ns->Register(*this);
}

void NavMeshAgent::OnDisable() {
    // The system holds raw pointers to its agents, so a disabled one must leave the list.
    if (system_) system_->Unregister(*this);
}

}  // namespace engine
