/*
 * Owns the current mesh and the crowd built on it, and keeps registered agents in step with both.
 * Agents join when enabled, get a crowd id as soon as a mesh exists, and have their objects moved
 * from the crowd's results at each fixed step. An id below 0 means the agent has no place in the
 * crowd.
 */
#include "engine/nav/nav_system.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/nav/nav_mesh_agent.h"

namespace engine {

NavSystem* NavSystem::Of(App& app) {
    return app.GetSystem<NavSystem>();
}

void NavSystem::SetMesh(std::unique_ptr<NavMesh> mesh) {
    // Ids belong to the old crowd, so they are cleared first; Attach skips agents that still have
    // one. The crowd refers to its mesh and must be gone before the mesh is replaced.
    for (auto* a : agents_) a->id_ = -1;
    crowd_.reset();
    mesh_ = std::move(mesh);
    if (mesh_) crowd_ = std::make_unique<NavCrowd>(*mesh_);
    for (auto* a : agents_) Attach(*a);
}

std::optional<glm::vec3> NavSystem::SamplePosition(glm::vec3 point, float maxDistance) const {
    return mesh_ ? mesh_->SamplePosition(point, maxDistance) : std::nullopt;
}

std::optional<NavPath> NavSystem::CalculatePath(glm::vec3 from, glm::vec3 to) const {
    return mesh_ ? mesh_->CalculatePath(from, to) : std::nullopt;
}

void NavSystem::Attach(NavMeshAgent& a) {
    if (!crowd_ || a.id_ >= 0) return;
    a.id_ = crowd_->Add(a.transform().position(), a.Params());
    if (a.id_ < 0) {
        a.app().log().Warning("NavMeshAgent: no room for another agent on " + a.gameObject().name());
        return;
    }
    // Replays what was asked while there was no crowd, or what the previous crowd was doing.
    if (a.hasDestination_) crowd_->SetDestination(a.id_, a.destination_);
    if (a.stopped_) crowd_->Stop(a.id_);
}

void NavSystem::Register(NavMeshAgent& a) {
    a.system_ = this;
    if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.push_back(&a);
    Attach(a);
}

void NavSystem::Unregister(NavMeshAgent& a) {
    std::erase(agents_, &a);
    if (crowd_ && a.id_ >= 0) crowd_->Remove(a.id_);
    a.id_ = -1;
}

void NavSystem::Simulate(float dt) {
    if (!crowd_) return;
    for (auto* a : agents_) {
        if (a->id_ < 0) continue;
        // Public agent fields may change at any time, so differences are pushed before the update.
        NavAgentParams p = a->Params();
        const NavAgentParams& q = crowd_->Params(a->id_);
        if (p.speed != q.speed || p.acceleration != q.acceleration ||
            p.stoppingDistance != q.stoppingDistance || p.radius != q.radius || p.height != q.height)
            crowd_->SetParams(a->id_, p);
    }
    crowd_->Update(dt);
    for (auto* a : agents_) {
        if (a->id_ < 0 || !crowd_->IsOnMesh(a->id_)) continue;
        Transform& t = a->transform();
        t.SetPosition(crowd_->Position(a->id_));
        glm::vec3 v = crowd_->Velocity(a->id_);
        // Dropping the vertical part keeps the object upright on slopes, and the length check
        // keeps normalize away from zero.
        v.y = 0.0f;
        if (a->updateRotation && glm::length(v) > 0.05f) {
            // Turn towards the direction of travel, at most angularSpeed per second.
            glm::quat want = glm::quatLookAtLH(glm::normalize(v), glm::vec3(0, 1, 0));
            glm::quat now = t.rotation();
            float angle = glm::angle(glm::inverse(now) * want);
            float step = glm::radians(a->angularSpeed) * dt;
            // At 120 degrees per second and a dt of 0.02 the step is 2.4 degrees, so a 90 degree
            // turn uses a slerp factor of about 0.027. An angle of 0 takes the first branch and
            // avoids the division.
            t.SetRotation(angle <= step ? want : glm::slerp(now, want, step / angle));
        }
    }
}

void NavSystem::OnPhase(Phase phase) {
    App* app = App::Current();
    if (phase == Phase::FixedStep && app) Simulate(app->time().fixedDeltaTime);
}

}  // namespace engine
