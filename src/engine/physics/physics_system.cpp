/*
 * Keeps one body in the physics world for each registered collider and carries state both ways
 * around the simulation. In the fixed step, collider settings and moved transforms go into the
 * world, the world steps, and the resulting poses return to the transforms. The last description
 * sent is kept on the collider, which is how a change made by game code is told from the
 * simulation's own result. Trigger events go out in the later phase, after the transforms are up
 * to date.
 */
#include "engine/physics/physics_system.h"

#include <algorithm>

#include "engine/core/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

namespace engine {
namespace {

// The tolerance keeps rounding, as from a pose written to a transform and read back, from counting
// as a move by game code.
bool Near(glm::vec3 a, glm::vec3 b) {
    return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(1e-5f)));
}
bool Near(glm::quat a, glm::quat b) {
    // q and -q are the same rotation, so the sign of the dot product is dropped; equal unit
    // quaternions give 1.
    return std::abs(glm::dot(a, b)) > 1.0f - 1e-7f;
}
bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    return a.kind == b.kind &&
           (a.kind == ShapeDesc::Kind::Box ? a.halfExtents == b.halfExtents : a.radius == b.radius);
}

// Where the body of a collider sits for its object's pose.
glm::vec3 BodyPosition(const Collider& c, glm::vec3 objectPos, glm::quat objectRot) {
    // The centre is scaled, then rotated, then added. An unrotated object at (5, 0, 0) with scale
    // 2 and centre (0, 1, 0) has its body at (5, 2, 0). WriteBack undoes exactly this.
    return objectPos + objectRot * (c.center * c.transform().lossyScale());
}

}  // namespace

PhysicsSystem::PhysicsSystem() = default;

PhysicsSystem* PhysicsSystem::Of(App& app) {
    return app.GetSystem<PhysicsSystem>();
}

Collider* PhysicsSystem::ColliderOf(BodyId id) const {
    // Contains must come first, since IsEnabled throws for a removed body.
    if (!world_.Contains(id) || !world_.IsEnabled(id)) return nullptr;
    return static_cast<Collider*>(world_.User(id));
}

// Builds the description the body should have now, from the collider, its transform and its
// Rigidbody, without touching the world.
BodyDesc PhysicsSystem::Evaluate(Collider& c) const {
    BodyDesc d;
    const Transform& t = c.transform();
    d.shape = c.WorldShape(t.lossyScale());
    d.isTrigger = c.isTrigger;
    // The world throws for a layer outside 0 to 31, so it is clamped here.
    d.layer = std::clamp(c.gameObject().layer(), 0, kLayerCount - 1);
    d.rotation = t.rotation();
    d.position = BodyPosition(c, t.position(), d.rotation);
    d.user = &c;
    Rigidbody* own = c.gameObject().GetComponent<Rigidbody>();
    if (own) {
        // The first collider simulates the object; further ones follow it.
        bool first = c.gameObject().GetComponent<Collider>() == &c;
        d.type = !own->isKinematic && first ? BodyType::Dynamic : BodyType::Kinematic;
        d.mass = own->mass;
        d.useGravity = own->useGravity;
        d.freezeRotation = own->freezeRotation;
    } else {
        // A collider governed by a Rigidbody on another object is moved by its transform, so it is
        // kinematic; with none it is static.
        d.type = c.attachedRigidbody() ? BodyType::Kinematic : BodyType::Static;
    }
    return d;
}

// Takes a collider into the simulation, creating its body the first time and waking the kept one
// afterwards.
void PhysicsSystem::Register(Collider& c) {
    BodyDesc d = Evaluate(c);
    if (!c.body_.valid() || !world_.Contains(c.body_)) {
        c.body_ = world_.Add(d);
        c.last_ = d;
    } else {
        // A body that comes back starts at rest where its object is now.
        world_.SetEnabled(c.body_, true);
        world_.Teleport(c.body_, d.position, d.rotation);
        world_.SetLinearVelocity(c.body_, glm::vec3(0.0f));
        world_.SetAngularVelocity(c.body_, glm::vec3(0.0f));
        // Only the pose is updated in last_. The older settings stay, so that the Sync below sees
        // what changed while the collider was out and sends it.
        c.last_.position = d.position;
        c.last_.rotation = d.rotation;
    }
    c.system_ = this;
    c.slot_ = static_cast<long>(colliders_.size());
    colliders_.push_back(&c);
    Sync(c);  // applies what differs from a reused body
    // driver_ is set by Sync, so this must follow it. The stored velocities are cleared once
    // handed over, so they are not applied again at a later registration.
    if (Rigidbody* rb = c.gameObject().GetComponent<Rigidbody>(); rb && c.driver_) {
        // Velocities set before the body existed.
        world_.SetLinearVelocity(c.body_, rb->velocity_);
        world_.SetAngularVelocity(c.body_, rb->angularVelocity_);
        rb->velocity_ = rb->angularVelocity_ = glm::vec3(0.0f);
    }
}

// Disables the body but keeps it for reuse. The last collider fills the gap: removing A from [A,
// B, C] leaves [C, B] and C takes slot 0. slot_ is set to -1 at the end, which also covers c being
// the last one itself. A second call returns at once.
void PhysicsSystem::Unregister(Collider& c) {
    if (c.slot_ < 0) return;
    if (world_.Contains(c.body_)) world_.SetEnabled(c.body_, false);
    Collider* last = colliders_.back();
    colliders_[static_cast<std::size_t>(c.slot_)] = last;
    last->slot_ = c.slot_;
    colliders_.pop_back();
    c.slot_ = -1;
}

// Final removal: the body is destroyed and its handle cleared, so a later Register would create a
// new one.
void PhysicsSystem::Forget(Collider& c) {
    Unregister(c);
    world_.Remove(c.body_);
    c.body_ = {};
    c.system_ = nullptr;
}

// Sends differences only, because several of these setters take the body out of the world and add
// it again. The type goes in before the pose, as MoveTo acts by type.
void PhysicsSystem::Sync(Collider& c) {
    BodyDesc d = Evaluate(c);
    BodyDesc& l = c.last_;
    const BodyId id = c.body_;
    if (d.layer != world_.Layer(id)) world_.SetLayer(id, d.layer);
    if (d.isTrigger != world_.IsTrigger(id)) world_.SetTrigger(id, d.isTrigger);
    if (!SameShape(d.shape, l.shape)) world_.SetShape(id, d.shape);
    if (d.type != world_.Type(id)) world_.SetType(id, d.type);
    if (d.mass != l.mass) world_.SetMass(id, d.mass);
    if (d.useGravity != l.useGravity) world_.SetUseGravity(id, d.useGravity);
    if (d.freezeRotation != l.freezeRotation) world_.SetFreezeRotation(id, d.freezeRotation);
    Rigidbody* own = c.gameObject().GetComponent<Rigidbody>();
    c.driver_ = own && c.gameObject().GetComponent<Collider>() == &c;
    if (c.driver_ && (own->pendingPosition_ || own->pendingRotation_)) {
        glm::quat r = own->pendingRotation_.value_or(d.rotation);
        // A requested position is that of the object, so it is converted with the target rotation,
        // which also turns the centre offset. Whichever half was not requested comes from the
        // transform.
        glm::vec3 p = own->pendingPosition_ ? BodyPosition(c, *own->pendingPosition_, r) : d.position;
        world_.MoveTo(id, p, r);
        d.position = p;
        d.rotation = r;
    } else if (!Near(d.position, l.position) || !Near(d.rotation, l.rotation)) {
        // Moved by game code since the last step.
        if (d.type == BodyType::Kinematic)
            world_.MoveTo(id, d.position, d.rotation);
        else
            world_.Teleport(id, d.position, d.rotation);
    }
    l = d;
}

void PhysicsSystem::SyncToWorld() {
    for (std::size_t i = 0; i < colliders_.size(); ++i) Sync(*colliders_[i]);
}

void PhysicsSystem::WriteBack(Collider& c) {
    if (!c.driver_) return;
    Rigidbody* rb = c.gameObject().GetComponent<Rigidbody>();
    // Remembered before the requests are cleared, since a kinematic body is written back only when
    // it was asked to move.
    bool moved = rb && (rb->pendingPosition_ || rb->pendingRotation_);
    if (rb) {
        rb->pendingPosition_.reset();
        rb->pendingRotation_.reset();
    }
    if (world_.Type(c.body_) != BodyType::Dynamic && !moved) return;
    glm::quat r = world_.Rotation(c.body_);
    glm::vec3 p = world_.Position(c.body_);
    Transform& t = c.transform();
    t.SetRotation(r);
    // The inverse of BodyPosition, using the new rotation: a body at (5, 2, 0) with offset (0, 2,
    // 0) puts the object back at (5, 0, 0).
    t.SetPosition(p - r * (c.center * t.lossyScale()));
    // Records the simulated pose as already known, so the next Sync does not take it for a move by
    // game code.
    c.last_.position = p;
    c.last_.rotation = r;
}

void PhysicsSystem::Simulate(float dt) {
    SyncToWorld();
    world_.Step(dt);
    for (std::size_t i = 0; i < colliders_.size(); ++i) WriteBack(*colliders_[i]);
}

namespace {

void Deliver(Collider& self, Collider& other, TriggerEvent::Kind kind) {
    GameObject& go = self.gameObject();
    if (go.IsDestroyed() || !go.activeInHierarchy()) return;
    // Callbacks may add components and so change the object's list; the loop runs over a copy of
    // the pointers and checks again before each call.
    std::vector<Component*> targets;
    for (auto& c : go.components()) targets.push_back(c.get());
    for (Component* c : targets) {
        if (c->IsDestroyed() || !go.activeInHierarchy()) continue;
        switch (kind) {
            case TriggerEvent::Kind::Enter:
                c->OnTriggerEnter(&other);
                break;
            case TriggerEvent::Kind::Stay:
                c->OnTriggerStay(&other);
                break;
            case TriggerEvent::Kind::Exit:
                c->OnTriggerExit(&other);
                break;
        }
    }
}

}  // namespace

void PhysicsSystem::DispatchTriggers() {
    // Copied because a callback that steps the world would replace the list during the loop.
    std::vector<TriggerEvent> events = world_.triggerEvents();
    for (const auto& e : events) {
        // A callback may have disabled either collider: such a pair is over.
        Collider* a = ColliderOf(e.a);
        Collider* b = ColliderOf(e.b);
        if (!a || !b) continue;
        Deliver(*a, *b, e.kind);
        // The first delivery may have disabled or removed either collider, so both are looked up
        // again before the other side is told.
        if (ColliderOf(e.b) == b && ColliderOf(e.a) == a) Deliver(*b, *a, e.kind);
    }
}

void PhysicsSystem::OnPhase(Phase phase) {
    App* app = App::Current();
    if (phase == Phase::FixedStep && app)
        Simulate(app->time().fixedDeltaTime);
    else if (phase == Phase::AfterFixedStep)
        DispatchTriggers();
}

}  // namespace engine
