/*
 * Steers agents by pairing each Detour crowd slot with a record of what was asked of it. The
 * crowd's agent index is the public id and also the index into agents_, so both sides must be
 * added, removed and reset together. Destinations are snapped to the mesh and sent as move
 * targets, while stopping and arriving replace the target with a zero velocity. Update decides who
 * has arrived before it lets the crowd move anyone.
 */
#include "engine/nav/nav_crowd.h"

#include <recastnavigation/DetourCommon.h>
#include <recastnavigation/DetourCrowd.h>
#include <recastnavigation/DetourNavMeshQuery.h>

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {

// The crowd is initialised for agents up to this radius, so ToDetour caps larger ones to it.
constexpr float kMaxAgentRadius = 2.0f;
// Half-sizes of the search box: a destination may lie up to 4 units from the mesh along each axis.
const glm::vec3 kDestinationExtents(4.0f, 4.0f, 4.0f);

dtCrowdAgentParams ToDetour(const NavAgentParams& p) {
    dtCrowdAgentParams d{};
    d.radius = std::min(p.radius, kMaxAgentRadius);
    d.height = p.height;
    d.maxAcceleration = p.acceleration;
    d.maxSpeed = p.speed;
    // Both ranges scale with the capped radius: 0.5 gives 6 for neighbours and 15 for path
    // shortcuts.
    d.collisionQueryRange = d.radius * 12.0f;
    d.pathOptimizationRange = d.radius * 30.0f;
    d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE;
    d.obstacleAvoidanceType = 3;
    // The separation flag is not among those set above, so agents avoid each other without being
    // pushed apart.
    d.separationWeight = 0.0f;
    return d;
}

glm::vec3 Vec(const float* v) {
    return {v[0], v[1], v[2]};
}

}  // namespace

NavCrowd::NavCrowd(const NavMesh& mesh, int maxAgents) : mesh_(mesh), crowd_(dtAllocCrowd()) {
    if (!crowd_ || !crowd_->init(maxAgents, kMaxAgentRadius, mesh.detourMesh())) {
        // The destructor does not run when a constructor throws, so the crowd is freed here.
        dtFreeCrowd(crowd_);
        throw std::runtime_error("navmesh: cannot create the agent crowd");
    }
    // Agents use filter 0, since ToDetour leaves the filter type zero. All flag bits are included,
    // so a polygon needs at least one flag set to be usable.
    crowd_->getEditableFilter(0)->setIncludeFlags(0xFFFF);
    agents_.resize(static_cast<std::size_t>(maxAgents));
}

NavCrowd::~NavCrowd() {
    dtFreeCrowd(crowd_);
}

NavCrowd::Agent& NavCrowd::Get(int id) {
    if (!Contains(id)) throw std::invalid_argument("navmesh: unknown agent");
    return agents_[id];
}
const NavCrowd::Agent& NavCrowd::Get(int id) const {
    if (!Contains(id)) throw std::invalid_argument("navmesh: unknown agent");
    return agents_[id];
}
bool NavCrowd::Contains(int id) const {
    return id >= 0 && id < static_cast<int>(agents_.size()) && agents_[id].used;
}

int NavCrowd::Add(glm::vec3 position, const NavAgentParams& params) {
    dtCrowdAgentParams p = ToDetour(params);
    int id = crowd_->addAgent(&position.x, &p);
    if (id < 0) return -1;
    // A fresh record clears any stop, hold or destination left from the slot's previous user.
    agents_[id] = Agent{true, params};
    return id;
}

void NavCrowd::Remove(int id) {
    if (!Contains(id)) return;
    crowd_->removeAgent(id);
    agents_[id] = Agent{};
}

void NavCrowd::SetParams(int id, const NavAgentParams& params) {
    // Get throws on an unknown id before the crowd is touched.
    Get(id).params = params;
    dtCrowdAgentParams p = ToDetour(params);
    crowd_->updateAgentParameters(id, &p);
}
const NavAgentParams& NavCrowd::Params(int id) const {
    return Get(id).params;
}

// Does not check the id; callers have done so. Clearing the hold mark makes Update judge arrival
// afresh.
void NavCrowd::RequestMove(int id) {
    Agent& a = agents_[id];
    glm::vec3 nearest;
    dtPolyRef ref = mesh_.NearestPoly(a.destination, kDestinationExtents, &nearest);
    if (ref) crowd_->requestMoveTarget(id, ref, &nearest.x);
    a.holding = false;
}

// A velocity request replaces the crowd's move target, so an agent held this way needs RequestMove
// to travel again. The destination in our record is untouched.
void NavCrowd::Hold(int id) {
    const float zero[3] = {0, 0, 0};
    crowd_->requestMoveVelocity(id, zero);
}

bool NavCrowd::SetDestination(int id, glm::vec3 target) {
    Agent& a = Get(id);
    glm::vec3 nearest;
    if (!mesh_.NearestPoly(target, kDestinationExtents, &nearest)) return false;
    // The snapped point is stored, so remaining distance is measured to a place on the mesh.
    a.destination = nearest;
    a.hasDestination = true;
    // A stopped agent only remembers the new destination; Resume sends it.
    if (a.stopped)
        Hold(id);
    else
        RequestMove(id);
    return true;
}

// Leaves the stopped flag alone: a stopped agent stays stopped for its next destination.
void NavCrowd::ResetPath(int id) {
    Agent& a = Get(id);
    a.hasDestination = false;
    a.holding = false;
    crowd_->resetMoveTarget(id);
}

glm::vec3 NavCrowd::Destination(int id) const {
    return Get(id).destination;
}
bool NavCrowd::HasPath(int id) const {
    return Get(id).hasDestination;
}

// Computes a new path on each call and adds up its legs. From (0,0,0) with corners (3,0,0) and
// (3,0,4) the result is 3 + 4 = 7. Without a path it falls back to the straight-line distance.
float NavCrowd::RemainingDistance(int id) const {
    const Agent& a = Get(id);
    if (!a.hasDestination) return 0.0f;
    auto path = mesh_.CalculatePath(Position(id), a.destination);
    if (!path || path->corners.empty()) return glm::distance(Position(id), a.destination);
    float total = glm::distance(Position(id), path->corners.front());
    for (std::size_t i = 1; i < path->corners.size(); ++i)
        total += glm::distance(path->corners[i - 1], path->corners[i]);
    return total;
}

void NavCrowd::Stop(int id) {
    Get(id).stopped = true;
    Hold(id);
}

void NavCrowd::Resume(int id) {
    Agent& a = Get(id);
    a.stopped = false;
    if (a.hasDestination) RequestMove(id);
}
bool NavCrowd::IsStopped(int id) const {
    return Get(id).stopped;
}

bool NavCrowd::Warp(int id, glm::vec3 position) {
    Agent& a = Get(id);
    glm::vec3 nearest;
    // Searches with the crowd's own query box, which is smaller or larger than the destination box
    // depending on the crowd's radius limit.
    dtPolyRef ref = mesh_.NearestPoly(position, Vec(crowd_->getQueryHalfExtents()), &nearest);
    if (!ref) return false;
    // The same reset the crowd performs when it adds an agent.
    dtCrowdAgent* ag = crowd_->getEditableAgent(id);
    // The corridor must start at the polygon under the new position, or the next update would plan
    // from the old place.
    ag->corridor.reset(ref, &nearest.x);
    ag->boundary.reset();
    ag->partial = false;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    ag->nneis = 0;
    ag->ncorners = 0;
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    dtVset(ag->vel, 0, 0, 0);
    dtVcopy(ag->npos, &nearest.x);
    ag->desiredSpeed = 0;
    // Walking state also revives an agent that was added off the mesh and was invalid until now.
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->targetState = DT_CROWDAGENT_TARGET_NONE;
    a.hasDestination = false;
    a.holding = false;
    return true;
}

bool NavCrowd::IsOnMesh(int id) const {
    // Called only for its check: it throws on an unknown id.
    Get(id);
    return crowd_->getAgent(id)->state != DT_CROWDAGENT_STATE_INVALID;
}
glm::vec3 NavCrowd::Position(int id) const {
    Get(id);
    return Vec(crowd_->getAgent(id)->npos);
}
glm::vec3 NavCrowd::Velocity(int id) const {
    Get(id);
    return Vec(crowd_->getAgent(id)->vel);
}

// Arrival is tested on positions from the previous step, so holds and new requests take effect in
// the crowd update below. Each travelling agent costs one path calculation per call.
void NavCrowd::Update(float dt) {
    for (int id = 0; id < static_cast<int>(agents_.size()); ++id) {
        Agent& a = agents_[id];
        if (!a.used || !a.hasDestination || a.stopped) continue;
        // The crowd slows down towards a goal without ever quite reaching it: allow a few cm.
        bool within = RemainingDistance(id) <= std::max(a.params.stoppingDistance, 0.05f);
        // With a stopping distance of 0 the limit is 0.05. The holding mark makes the hold happen
        // once on arrival rather than on every frame.
        if (within && !a.holding) {
            Hold(id);
            dtCrowdAgent* ag = crowd_->getEditableAgent(id);  // arrive without sliding past
            dtVset(ag->vel, 0, 0, 0);
            dtVset(ag->dvel, 0, 0, 0);
            a.holding = true;
        } else if (!within && a.holding) {
            // The agent was pushed away or its stopping distance shrank, so it sets off again.
            RequestMove(id);
        }
    }
    crowd_->update(dt, nullptr);
}

}  // namespace engine
