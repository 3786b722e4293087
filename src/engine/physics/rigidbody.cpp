/*
 * Velocity goes to the world's body when the object's first collider holds one, and to stored
 * fields otherwise. Moves are only recorded as pending poses, which position() and rotation()
 * prefer over the transform's.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/game_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"

namespace engine {

// A collider counts only with both a system and a slot of 0 or more; null sends callers to the
// stored velocities.
Collider* Rigidbody::Driver() const {
    Collider* c = gameObject().GetComponent<Collider>();
    return c && c->system_ && c->slot_ >= 0 ? c : nullptr;
}

// A later call replaces a move that is still pending; the two do not add up.
void Rigidbody::MovePosition(glm::vec3 p) {
    pendingPosition_ = p;
}
void Rigidbody::MoveRotation(glm::quat r) {
    pendingRotation_ = r;
}
glm::vec3 Rigidbody::position() const {
    return pendingPosition_.value_or(transform().position());
}
glm::quat Rigidbody::rotation() const {
    return pendingRotation_.value_or(transform().rotation());
}

glm::vec3 Rigidbody::velocity() const {
    Collider* c = Driver();
    return c ? c->system_->world().LinearVelocity(c->body()) : velocity_;
}

void Rigidbody::SetVelocity(glm::vec3 v) {
    Collider* c = Driver();
    if (!c) {
        velocity_ = v;  // given to the body when it comes
        return;
    }
    c->system_->Sync(*c);  // the body takes velocity only once it is dynamic
    c->system_->world().SetLinearVelocity(c->body(), v);
}

glm::vec3 Rigidbody::angularVelocity() const {
    Collider* c = Driver();
    return c ? c->system_->world().AngularVelocity(c->body()) : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(glm::vec3 w) {
    Collider* c = Driver();
    if (!c) {
        angularVelocity_ = w;
        return;
    }
    c->system_->Sync(*c);
    c->system_->world().SetAngularVelocity(c->body(), w);
}

}  // namespace engine
