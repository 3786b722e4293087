/*
 * Wraps a Bullet dynamics world behind handles made of a slot index and a generation. A slot keeps
 * the engine's description of a body next to the Bullet objects built from it. Setters change the
 * description and then reapply it, re-registering the body where Bullet reads a value only on
 * insertion. A step first turns requested moves of dynamic bodies into velocities, simulates,
 * restores their own velocities and then collects trigger overlaps from the contacts. Queries
 * filter by layer and trigger flag and turn Bullet's objects back into handles.
 */
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/trigger_pairs.h"

namespace engine {
namespace {

// Bullet still finds contacts for an object with this flag but applies no forces from them, which
// is what a trigger needs.
constexpr int kNoResponse = btCollisionObject::CF_NO_CONTACT_RESPONSE;

// Sizes are raised to at least 0.0001, so a flat or negative scale still gives a usable shape:
// half extents (0, 1, 1) become (0.0001, 1, 1).
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDesc& s) {
    if (s.kind == ShapeDesc::Kind::Sphere) return std::make_unique<btSphereShape>(std::max(s.radius, 1e-4f));
    return std::make_unique<btBoxShape>(ToBt(glm::max(s.halfExtents, glm::vec3(1e-4f))));
}

// Layer 3 becomes 8. Layer 31 lands on the sign bit of Bullet's int, so Accepts casts back to
// unsigned before testing. The layer must be within 0 to 31 for the shift.
int Group(int layer) {
    return static_cast<int>(1u << layer);
}

bool IsTriggerObject(const btCollisionObject* o) {
    return (o->getCollisionFlags() & kNoResponse) != 0;
}

// Accepts bodies whose layer is in the mask, leaving out triggers when asked to.
bool Accepts(const btBroadphaseProxy* proxy, LayerMask mask, QueryTriggers triggers) {
    if ((static_cast<LayerMask>(proxy->m_collisionFilterGroup) & mask) == 0) return false;
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return triggers == QueryTriggers::Collide || !IsTriggerObject(obj);
}

// Replaces Bullet's own group test with the query's mask and trigger rule; the base class keeps
// the nearest hit.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& a, const btVector3& b, LayerMask m, QueryTriggers t)
        : ClosestRayResultCallback(a, b), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
    LayerMask mask;
    QueryTriggers triggers;
};

// The same filter for a swept shape.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& a, const btVector3& b, LayerMask m, QueryTriggers t)
        : ClosestConvexResultCallback(a, b), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
    LayerMask mask;
    QueryTriggers triggers;
};

// Gathers the bodies touching the query object. Bullet reports contact points, so one body can
// arrive several times; seen drops the repeats and found keeps the order of arrival.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const btCollisionObject* q, LayerMask m, QueryTriggers t)
        : query(q), mask(m), triggers(t) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return Accepts(proxy, mask, triggers); }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // A positive distance is a gap: Bullet may report points that are merely close. Exact
        // touching counts as overlap.
        if (cp.getDistance() > 0.0f) return 0;
        // The query object can be on either side of the pair.
        const btCollisionObject* other =
            w0->getCollisionObject() == query ? w1->getCollisionObject() : w0->getCollisionObject();
        if (seen.insert(other).second) found.push_back(other);
        return 0;
    }
    const btCollisionObject* query;
    LayerMask mask;
    QueryTriggers triggers;
    std::unordered_set<const btCollisionObject*> seen;
    std::vector<const btCollisionObject*> found;
};

}  // namespace

Bounds ShapeBounds(const ShapeDesc& shape, glm::vec3 position, glm::quat rotation) {
    glm::vec3 extent;
    if (shape.kind == ShapeDesc::Kind::Sphere) {
        extent = glm::vec3(shape.radius);
    } else {
        // The columns of r are the box's axes in world space. Summing their absolute parts,
        // weighted by the half extents, gives the reach along each world axis: (2, 1, 1) turned 90
        // degrees about Y gives (1, 1, 2).
        glm::mat3 r = glm::mat3_cast(rotation);
        for (int i = 0; i < 3; ++i)
            extent[i] = std::abs(r[0][i]) * shape.halfExtents.x + std::abs(r[1][i]) * shape.halfExtents.y +
                        std::abs(r[2][i]) * shape.halfExtents.z;
    }
    return {position - extent, position + extent};
}

// Holds the Bullet world and the slots. Bullet keeps raw pointers into what is owned here, so the
// order of members and of removal matters.
struct PhysicsWorld::Impl {
    // Storage for one body, reused after removal. The shape and motion state are declared before
    // the body so that they outlive it on destruction.
    struct Slot {
        // Raised by each Add, so a live slot is at 1 or more and a default handle with generation
        // 0 matches none.
        std::uint32_t generation = 0;
        bool alive = false;
        bool enabled = true;
        // Whether Bullet holds the body now, as opposed to enabled, which says whether it should.
        bool inWorld = false;
        BodyDesc desc;
        std::unique_ptr<btCollisionShape> shape;
        std::unique_ptr<btDefaultMotionState> motion;
        std::unique_ptr<btRigidBody> body;
        bool pendingMove = false;  // dynamic bodies: pose reached during the next step
        btTransform pendingPose;
        bool moving = false;  // in a step that drives it to pendingPose
        btVector3 velocityBeforeMove;
    };

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Built from pointers to the four members above, which therefore have to be declared first.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    CollisionMatrix matrix;
    glm::vec3 gravity{0.0f, -9.81f, 0.0f};
    // Growing the vector moves the slots, but the Bullet objects sit behind unique_ptr and keep
    // their addresses.
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeSlots;
    std::size_t count = 0;
    TriggerPairs pairs;
    std::vector<TriggerEvent> events;

    Impl() { world.setGravity(ToBt(gravity)); }

    // The slots are destroyed before the world, being declared after it, so the bodies must leave
    // the world first or it would be left with dangling pointers.
    ~Impl() {
        for (auto& s : slots)
            if (s.inWorld) world.removeRigidBody(s.body.get());
    }

    // The checked way from a handle to its slot; a stale or unknown handle throws.
    Slot& Get(BodyId id) {
        if (id.index >= slots.size() || !slots[id.index].alive || slots[id.index].generation != id.generation)
            throw std::invalid_argument("physics: unknown or removed body");
        return slots[id.index];
    }

    // Reads back the index and generation that Add stored on the Bullet object.
    BodyId IdOf(const btCollisionObject* o) const {
        return {static_cast<std::uint32_t>(o->getUserIndex()),
                static_cast<std::uint32_t>(o->getUserIndex2())};
    }

    // Applies type, trigger flag, mass and gravity from the slot's description to its body.
    void Configure(Slot& s) {
        btRigidBody& b = *s.body;
        // Clears the three flags managed here and keeps the rest, so a change of type or trigger
        // state leaves nothing old behind.
        int flags = b.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT |
                                              btCollisionObject::CF_KINEMATIC_OBJECT | kNoResponse);
        // Stays zero for static and kinematic bodies, which Bullet treats as immovable by forces.
        float mass = 0.0f;
        btVector3 inertia(0, 0, 0);
        switch (s.desc.type) {
            case BodyType::Static:
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                break;
            case BodyType::Kinematic:
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                break;
            case BodyType::Dynamic:
                mass = std::max(s.desc.mass, 1e-4f);
                s.shape->calculateLocalInertia(mass, inertia);
                break;
        }
        if (s.desc.isTrigger) flags |= kNoResponse;
        b.setMassProps(mass, inertia);  // marks every massless body static: flags go after it
        b.setCollisionFlags(flags);
        b.updateInertiaTensor();
        // Stops Bullet from giving the body the world's gravity, so useGravity can differ per
        // body. It also means that a new world gravity has to be applied through here.
        b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.setGravity(s.desc.useGravity && s.desc.type == BodyType::Dynamic ? ToBt(gravity)
                                                                           : btVector3(0, 0, 0));
        // A factor of zero cancels the effect of torques and contacts on the body's spin.
        b.setAngularFactor(s.desc.freezeRotation ? 0.0f : 1.0f);
        if (s.desc.type == BodyType::Static) {
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
        }
        // Non-static bodies are kept from falling asleep, so they go on reacting to changes made
        // from outside.
        b.forceActivationState(s.desc.type == BodyType::Static ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
    }

    void AddToWorld(Slot& s) {
        if (s.inWorld || !s.enabled) return;
        Configure(s);  // Bullet sorts bodies by their flags when they are added
        // The layer's bit is the group and its matrix row the mask. Bullet reads both on
        // insertion, so a later change of either needs Refresh.
        world.addRigidBody(s.body.get(), Group(s.desc.layer), static_cast<int>(matrix.Row(s.desc.layer)));
        Configure(s);  // adding resets activation and gravity
        s.inWorld = true;
    }

    void RemoveFromWorld(Slot& s) {
        if (!s.inWorld) return;
        world.removeRigidBody(s.body.get());
        s.inWorld = false;
    }

    // Re-registers a body so that Bullet picks up changed flags, filters or shapes.
    void Refresh(Slot& s) {
        // A body outside the world needs only its settings; its filters are read when it is next
        // added.
        if (s.inWorld) {
            RemoveFromWorld(s);
            AddToWorld(s);
        } else {
            Configure(s);
        }
    }

    // Puts a body at a pose at once. The interpolation pose is set too, so Bullet does not derive
    // a velocity from the jump, and the motion state too, because kinematic bodies are read from
    // it at the step. An earlier MoveTo is dropped, and the bounds are refreshed so that queries
    // before the next step find the body here. Velocities are left as they are.
    void Place(Slot& s, const btTransform& t) {
        s.body->setWorldTransform(t);
        s.body->setInterpolationWorldTransform(t);
        s.motion->setWorldTransform(t);
        s.pendingMove = false;
        if (s.inWorld) world.updateSingleAabb(s.body.get());
    }

    // Lists the trigger pairs touching after the step, from the contact manifolds Bullet has kept.
    void CollectTriggerOverlaps() {
        std::vector<std::pair<BodyId, BodyId>> overlaps;
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* b = m->getBody1();
            if (!IsTriggerObject(a) && !IsTriggerObject(b)) continue;
            for (int p = 0; p < m->getNumContacts(); ++p) {
                // A manifold can hold points that are still apart, so at least one must touch or
                // penetrate. One is enough, and the break lists the manifold's pair once.
                if (m->getContactPoint(p).getDistance() <= 0.0f) {
                    overlaps.emplace_back(IdOf(a), IdOf(b));
                    break;
                }
            }
        }
        events = pairs.Update(overlaps);
    }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::SetGravity(glm::vec3 g) {
    impl_->gravity = g;
    impl_->world.setGravity(ToBt(g));
    // Bodies ignore the world's own gravity setting, so the live ones are configured again,
    // disabled ones included.
    for (auto& s : impl_->slots)
        if (s.alive) impl_->Configure(s);
}
glm::vec3 PhysicsWorld::gravity() const {
    return impl_->gravity;
}
const CollisionMatrix& PhysicsWorld::matrix() const {
    return impl_->matrix;
}

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    impl_->matrix.Set(a, b, collide);
    // The masks were copied into Bullet on insertion, so bodies on either layer are added again.
    // Those outside the world pick up the new row when they enter.
    for (auto& s : impl_->slots)
        if (s.alive && s.inWorld && (s.desc.layer == a || s.desc.layer == b)) impl_->Refresh(s);
}

// Creates an enabled body and puts it into the world; a layer outside 0 to 31 throws before a slot
// is taken.
BodyId PhysicsWorld::Add(const BodyDesc& desc) {
    if (desc.layer < 0 || desc.layer >= kLayerCount)
        throw std::invalid_argument("physics: layer out of range");
    std::uint32_t index;
    if (!impl_->freeSlots.empty()) {
        index = impl_->freeSlots.back();
        impl_->freeSlots.pop_back();
    } else {
        index = static_cast<std::uint32_t>(impl_->slots.size());
        impl_->slots.emplace_back();
    }
    auto& s = impl_->slots[index];
    // Makes handles to the slot's former body invalid: after {4, 1} is removed, the next body in
    // slot 4 is {4, 2}.
    s.generation += 1;
    s.alive = true;
    s.enabled = true;
    s.desc = desc;
    s.shape = MakeShape(desc.shape);
    s.motion = std::make_unique<btDefaultMotionState>(ToBt(desc.position, desc.rotation));
    // Zero mass is a placeholder; AddToWorld applies the real mass and inertia through Configure.
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, s.motion.get(), s.shape.get());
    s.body = std::make_unique<btRigidBody>(info);
    // Must be set before the body can appear in a query or contact, since IdOf builds the handle
    // from these two.
    s.body->setUserIndex(static_cast<int>(index));
    s.body->setUserIndex2(static_cast<int>(s.generation));
    s.body->setUserPointer(desc.user);
    // Contacts neither brake nor bounce a body; they just stop it from entering another.
    s.body->setFriction(0.0f);
    s.body->setRestitution(0.0f);
    impl_->AddToWorld(s);
    ++impl_->count;
    return {index, s.generation};
}

// Unknown or already removed handles are ignored here, unlike in the setters. The body leaves the
// world and the trigger pairs before its memory is freed, and the slot is then offered for reuse.
void PhysicsWorld::Remove(BodyId id) {
    if (!Contains(id)) return;
    auto& s = impl_->slots[id.index];
    impl_->RemoveFromWorld(s);
    impl_->pairs.Forget(id);
    s.body.reset();
    s.motion.reset();
    s.shape.reset();
    s.alive = false;
    impl_->freeSlots.push_back(id.index);
    --impl_->count;
}

bool PhysicsWorld::Contains(BodyId id) const {
    return id.valid() && id.index < impl_->slots.size() && impl_->slots[id.index].alive &&
           impl_->slots[id.index].generation == id.generation;
}
std::size_t PhysicsWorld::bodyCount() const {
    return impl_->count;
}

// Disabling takes the body out of the world but keeps its objects, so the handle stays valid and
// enabling is cheap. Its trigger pairs are forgotten too.
void PhysicsWorld::SetEnabled(BodyId id, bool enabled) {
    auto& s = impl_->Get(id);
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    if (enabled) {
        impl_->AddToWorld(s);
    } else {
        impl_->RemoveFromWorld(s);
        impl_->pairs.Forget(id);
    }
}
bool PhysicsWorld::IsEnabled(BodyId id) const {
    return impl_->Get(id).enabled;
}

void PhysicsWorld::SetType(BodyId id, BodyType type) {
    auto& s = impl_->Get(id);
    if (s.desc.type == type) return;
    s.desc.type = type;
    // Bullet sorts and filters bodies by their flags on insertion, so changing them on a body
    // already inside is not enough.
    impl_->Refresh(s);
}
BodyType PhysicsWorld::Type(BodyId id) const {
    return impl_->Get(id).desc.type;
}

void PhysicsWorld::SetTrigger(BodyId id, bool isTrigger) {
    auto& s = impl_->Get(id);
    if (s.desc.isTrigger == isTrigger) return;
    s.desc.isTrigger = isTrigger;
    impl_->Refresh(s);
}
bool PhysicsWorld::IsTrigger(BodyId id) const {
    return impl_->Get(id).desc.isTrigger;
}

void PhysicsWorld::SetLayer(BodyId id, int layer) {
    if (layer < 0 || layer >= kLayerCount) throw std::invalid_argument("physics: layer out of range");
    auto& s = impl_->Get(id);
    if (s.desc.layer == layer) return;
    s.desc.layer = layer;
    impl_->Refresh(s);
}
int PhysicsWorld::Layer(BodyId id) const {
    return impl_->Get(id).desc.layer;
}

void PhysicsWorld::SetShape(BodyId id, const ShapeDesc& shape) {
    auto& s = impl_->Get(id);
    auto fresh = MakeShape(shape);
    // The body gets the new shape before the old one is freed by the move below, so it does not
    // point at freed memory. Refresh then also recomputes the inertia from the new shape.
    s.body->setCollisionShape(fresh.get());
    s.shape = std::move(fresh);
    s.desc.shape = shape;
    impl_->Refresh(s);  // drops the cached pairs that still point at the old shape
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    auto& s = impl_->Get(id);
    s.desc.mass = mass;
    // Mass, gravity use and rotation freeze play no part in Bullet's insertion, so these setters
    // configure in place and keep the contacts.
    impl_->Configure(s);
}
void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    auto& s = impl_->Get(id);
    s.desc.useGravity = useGravity;
    impl_->Configure(s);
}
void PhysicsWorld::SetFreezeRotation(BodyId id, bool freeze) {
    auto& s = impl_->Get(id);
    s.desc.freezeRotation = freeze;
    impl_->Configure(s);
}
void* PhysicsWorld::User(BodyId id) const {
    return impl_->Get(id).desc.user;
}

void PhysicsWorld::Teleport(BodyId id, glm::vec3 position, glm::quat rotation) {
    impl_->Place(impl_->Get(id), ToBt(position, rotation));
}

// Asks for a pose to be reached by the next step; a static body, which does not travel, is placed
// at once. For the other two types Position still gives the old place until then.
void PhysicsWorld::MoveTo(BodyId id, glm::vec3 position, glm::quat rotation) {
    auto& s = impl_->Get(id);
    btTransform t = ToBt(position, rotation);
    switch (s.desc.type) {
        case BodyType::Static:
            impl_->Place(s, t);
            break;
        case BodyType::Kinematic:
            s.motion->setWorldTransform(t);
            break;  // read by Bullet at the step
        case BodyType::Dynamic:
            s.pendingMove = true;
            s.pendingPose = t;
            break;
    }
}

glm::vec3 PhysicsWorld::Position(BodyId id) const {
    return ToGlm(impl_->Get(id).body->getWorldTransform().getOrigin());
}
glm::quat PhysicsWorld::Rotation(BodyId id) const {
    return ToGlm(impl_->Get(id).body->getWorldTransform().getRotation());
}
void PhysicsWorld::SetLinearVelocity(BodyId id, glm::vec3 v) {
    auto& s = impl_->Get(id);
    // Ignored for static and kinematic bodies, whose motion does not come from the solver.
    if (s.desc.type == BodyType::Dynamic) s.body->setLinearVelocity(ToBt(v));
}
glm::vec3 PhysicsWorld::LinearVelocity(BodyId id) const {
    return ToGlm(impl_->Get(id).body->getLinearVelocity());
}
void PhysicsWorld::SetAngularVelocity(BodyId id, glm::vec3 w) {
    auto& s = impl_->Get(id);
    if (s.desc.type == BodyType::Dynamic) s.body->setAngularVelocity(ToBt(w));
}
glm::vec3 PhysicsWorld::AngularVelocity(BodyId id) const {
    return ToGlm(impl_->Get(id).body->getAngularVelocity());
}

// Computed from the description and the current pose, not from Bullet's bounds, which may be
// enlarged by margins.
Bounds PhysicsWorld::GetBounds(BodyId id) const {
    auto& s = impl_->Get(id);
    const btTransform& t = s.body->getWorldTransform();
    return ShapeBounds(s.desc.shape, ToGlm(t.getOrigin()), ToGlm(t.getRotation()));
}

void PhysicsWorld::Step(float dt) {
    // A dynamic body asked to move is driven there by the velocity that covers the distance in
    // this step, so the solver stops it at walls instead of pushing it out of them afterwards;
    // its own velocity comes back after the step.
    for (auto& s : impl_->slots) {
        if (!s.alive || !s.pendingMove) continue;
        s.pendingMove = false;
        btRigidBody& b = *s.body;
        // With no time to travel in, or no world to collide in, the body is simply placed at the
        // target.
        if (dt <= 0.0f || !s.inWorld) {
            impl_->Place(s, s.pendingPose);
            continue;
        }
        btTransform t = b.getWorldTransform();
        // The rotation is taken over at once; only the position is reached through velocity.
        t.setRotation(s.pendingPose.getRotation());
        b.setWorldTransform(t);
        b.setInterpolationWorldTransform(t);
        s.velocityBeforeMove = b.getLinearVelocity();
        // Distance over time: 0.5 units in a step of 0.02 s needs 25 units per second.
        btVector3 v = (s.pendingPose.getOrigin() - t.getOrigin()) / dt;
        // Keep what gravity has built up when the move itself is level.
        if (std::abs(v.y()) < 1e-6f) v.setY(s.velocityBeforeMove.y());
        b.setLinearVelocity(v);
        s.moving = true;
    }
    // Zero substeps makes Bullet advance by exactly dt in one step, without its own fixed-step
    // splitting or interpolation.
    if (dt > 0.0f) impl_->world.stepSimulation(dt, 0);
    for (auto& s : impl_->slots) {
        if (!s.alive || !s.moving) continue;
        s.moving = false;
        btVector3 v = s.velocityBeforeMove;
        // Sideways the old velocity returns, while the vertical part comes from the step, so
        // falling and landing carry on through the move.
        v.setY(s.body->getLinearVelocity().y());
        s.body->setLinearVelocity(v);
    }
    impl_->CollectTriggerOverlaps();
}

const std::vector<TriggerEvent>& PhysicsWorld::triggerEvents() const {
    return impl_->events;
}

// The direction need not be normalised. A zero direction, or a distance that is zero, negative or
// NaN, gives no hit.
std::optional<RaycastHit> PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) const {
    float len = glm::length(direction);
    if (len < 1e-6f || !(maxDistance > 0.0f)) return std::nullopt;
    maxDistance = std::min(maxDistance, kUnlimited);
    btVector3 from = ToBt(origin), to = ToBt(origin + direction / len * maxDistance);
    RayCallback cb(from, to, mask, triggers);
    impl_->world.rayTest(from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.body = impl_->IdOf(cb.m_collisionObject);
    hit.user = cb.m_collisionObject->getUserPointer();
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    // Bullet gives the hit as a fraction of the ray: 0.25 of a 20 unit ray is 5 units.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

std::optional<RaycastHit> PhysicsWorld::Linecast(glm::vec3 from, glm::vec3 to, LayerMask mask,
                                                 QueryTriggers triggers) const {
    // Two equal points give zero length, which Raycast answers with no hit.
    return Raycast(from, to - from, glm::length(to - from), mask, triggers);
}

// Sweeps a sphere along the direction under the same input rules as Raycast, and also refuses a
// radius that is not above zero.
std::optional<RaycastHit> PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                                                   float maxDistance, LayerMask mask,
                                                   QueryTriggers triggers) const {
    float len = glm::length(direction);
    if (len < 1e-6f || !(maxDistance > 0.0f) || !(radius > 0.0f)) return std::nullopt;
    maxDistance = std::min(maxDistance, kUnlimited);
    btSphereShape sphere(radius);
    btTransform from = ToBt(origin, glm::quat(1, 0, 0, 0));
    btTransform to = ToBt(origin + direction / len * maxDistance, glm::quat(1, 0, 0, 0));
    SweepCallback cb(from.getOrigin(), to.getOrigin(), mask, triggers);
    impl_->world.convexSweepTest(&sphere, from, to, cb);
    if (!cb.hasHit()) return std::nullopt;
    RaycastHit hit;
    hit.body = impl_->IdOf(cb.m_hitCollisionObject);
    hit.user = cb.m_hitCollisionObject->getUserPointer();
    hit.point = ToGlm(cb.m_hitPointWorld);
    hit.normal = glm::normalize(ToGlm(cb.m_hitNormalWorld));
    // How far the sphere's centre travelled before touching, whereas point is where the surfaces
    // met.
    hit.distance = cb.m_closestHitFraction * maxDistance;
    return hit;
}

std::vector<BodyId> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, LayerMask mask,
                                                QueryTriggers triggers) const {
    std::vector<BodyId> out;
    if (!(radius > 0.0f)) return out;
    btSphereShape sphere(radius);
    // A temporary object that is not added to the world. It tests the exact shapes, so a body is
    // not reported merely because its bounding box reaches into the sphere.
    btCollisionObject query;
    query.setCollisionShape(&sphere);
    query.setWorldTransform(ToBt(center, glm::quat(1, 0, 0, 0)));
    OverlapCallback cb(&query, mask, triggers);
    impl_->world.contactTest(&query, cb);
    out.reserve(cb.found.size());
    for (auto* o : cb.found) out.push_back(impl_->IdOf(o));
    return out;
}

}  // namespace engine
