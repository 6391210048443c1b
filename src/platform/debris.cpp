/*
 * Runs loose boxes in a Bullet world that each scene gets on first use, and ties scene objects to
 * them. A component adds its box when enabled and keeps the id, and later calls look the body up
 * by that id, with unknown ids doing nothing or giving a neutral value. On update, the first
 * component to ask in a frame steps the world. Each then copies a pose one way: object to body
 * while kinematic, body to object while dynamic. Disabling removes the box, and the world goes
 * once it holds none.
 */
#include "platform/debris.h"

#include <algorithm>
#include <unordered_map>

#include <btBulletDynamicsCommon.h>

#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

namespace {
btVector3 bt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
btQuaternion bt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// glm's constructor takes w first while Bullet's takes it last, so the order must differ between
// the two quaternion helpers.
glm::quat gl(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
}  // namespace

// Bullet keeps raw pointers between these parts, so the declaration order matters: members are
// destroyed in reverse, which lets the world go before the solver, broadphase, dispatcher and
// configuration it uses.
struct DebrisWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    std::unique_ptr<btRigidBody> ground;

    struct Body {
        // Declared before the body that points at it, so that it is destroyed after it.
        std::unique_ptr<btBoxShape> shape;
        std::unique_ptr<btRigidBody> body;
        float mass = 1;
        bool dynamic = false;
        bool touched = false;
    };
    std::unordered_map<BodyId, Body> bodies;
    // Ids count up from 1, as 0 stands for no body.
    BodyId next = 1;

    Body* find(BodyId id) {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : &it->second;
    }
    const Body* find(BodyId id) const {
        auto it = bodies.find(id);
        return it == bodies.end() ? nullptr : &it->second;
    }
};

DebrisWorld::DebrisWorld(float groundHeight) : impl_(std::make_unique<Impl>()) {
    impl_->world.setGravity(btVector3(0, -9.81f, 0));
    // Mass 0 makes the ground a static body, which gravity and impacts never move.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &impl_->groundShape);
    info.m_startWorldTransform.setIdentity();
    info.m_startWorldTransform.setOrigin(btVector3(0, groundHeight, 0));
    info.m_friction = 0.8f;
    impl_->ground = std::make_unique<btRigidBody>(info);
    impl_->world.addRigidBody(impl_->ground.get());
}

// The bodies are members declared after the world and so are destroyed before it; they must leave
// it first, or it would hold dangling pointers.
DebrisWorld::~DebrisWorld() {
    for (auto& [id, b] : impl_->bodies) impl_->world.removeRigidBody(b.body.get());
    impl_->world.removeRigidBody(impl_->ground.get());
}

DebrisWorld::BodyId DebrisWorld::addBox(const glm::vec3& halfExtents, const glm::vec3& position,
                                        const glm::quat& rotation, float mass) {
    Impl::Body b;
    // The floor of 0.01 per half extent keeps a flat or zero-scaled object from giving a box
    // without volume.
    b.shape = std::make_unique<btBoxShape>(bt(glm::max(halfExtents, glm::vec3(0.01f))));
    // Bullet treats mass 0 as immovable, so a mass of zero or less becomes 1 and the box can still
    // fall once made dynamic.
    b.mass = mass > 0 ? mass : 1.0f;
    btVector3 inertia(0, 0, 0);
    b.shape->calculateLocalInertia(b.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.shape.get(), inertia);
    info.m_startWorldTransform = btTransform(bt(rotation), bt(position));
    info.m_friction = 0.6f;
    info.m_restitution = 0.2f;
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setCollisionFlags(b.body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    impl_->world.addRigidBody(b.body.get());
    const BodyId id = impl_->next++;
    // Lets step() get from a Bullet contact back to the entry in the map.
    b.body->setUserIndex(int(id));
    impl_->bodies.emplace(id, std::move(b));
    return id;
}

void DebrisWorld::remove(BodyId id) {
    auto it = impl_->bodies.find(id);
    if (it == impl_->bodies.end()) return;
    impl_->world.removeRigidBody(it->second.body.get());
    impl_->bodies.erase(it);
}

void DebrisWorld::setDynamic(BodyId id, bool dynamic) {
    Impl::Body* b = impl_->find(id);
    if (!b || b->dynamic == dynamic) return;
    btRigidBody& r = *b->body;
    // flags and mass may only change while the body is out of the world
    impl_->world.removeRigidBody(&r);
    btVector3 inertia(0, 0, 0);
    if (dynamic) {
        r.setCollisionFlags(r.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        b->shape->calculateLocalInertia(b->mass, inertia);
        r.setMassProps(b->mass, inertia);
        r.setActivationState(ACTIVE_TAG);
    } else {
        r.setCollisionFlags(r.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        r.setMassProps(0, inertia);
        r.setActivationState(DISABLE_DEACTIVATION);
    }
    // Either switch starts from rest, so no speed or force from the former state carries over.
    r.setLinearVelocity(btVector3(0, 0, 0));
    r.setAngularVelocity(btVector3(0, 0, 0));
    r.clearForces();
    r.updateInertiaTensor();
    // Adding the body again also makes Bullet choose its collision group and set its gravity by
    // the new flags; a body added as kinematic was given none.
    impl_->world.addRigidBody(&r);
    b->dynamic = dynamic;
}

bool DebrisWorld::isDynamic(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b && b->dynamic;
}

void DebrisWorld::setPose(BodyId id, const glm::vec3& position, const glm::quat& rotation) {
    Impl::Body* b = impl_->find(id);
    if (!b) return;
    const btTransform t(bt(rotation), bt(position));
    b->body->setWorldTransform(t);
    if (b->body->getMotionState()) b->body->getMotionState()->setWorldTransform(t);
    // Bullet works out a kinematic body's velocity from the gap between this transform and the
    // world transform. Setting both alike makes a move a jump at rest, which does not fling the
    // pieces it meets.
    b->body->setInterpolationWorldTransform(t);
    b->body->setLinearVelocity(btVector3(0, 0, 0));
    b->body->setAngularVelocity(btVector3(0, 0, 0));
    b->touched = false;
}

void DebrisWorld::applyImpulse(BodyId id, const glm::vec3& impulse, const glm::vec3& offset) {
    Impl::Body* b = impl_->find(id);
    if (!b || !b->dynamic) return;
    // A piece that has settled may be asleep, and Bullet would not move it until woken.
    b->body->activate(true);
    b->body->applyImpulse(bt(impulse), bt(offset));
}

// The push falls off linearly to zero at the radius and acts through the centre of mass, so it
// adds no spin. With force 600, radius 4 and distance 1 the impulse is 600 / 60 * 0.75 = 7.5.
void DebrisWorld::applyExplosion(BodyId id, const glm::vec3& centre, float force, float radius) {
    Impl::Body* b = impl_->find(id);
    if (!b || !b->dynamic || radius <= 0) return;
    const glm::vec3 p = gl(b->body->getWorldTransform().getOrigin());
    glm::vec3 d = p - centre;
    const float dist = glm::length(d);
    if (dist > radius) return;
    d = dist > 1e-4f ? d / dist : glm::vec3(0, 1, 0);
    // a force held for one fixed step, as an impulse
    applyImpulse(id, d * (force * kFixedStep * (1.0f - dist / radius)));
}

void DebrisWorld::step(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(dt > 0)) return;
    carry_ = std::min(carry_ + dt, kFixedStep * 8);  // a long stall skips time, it never piles up
    // From an empty carry, a dt of 0.04 s runs two steps and leaves about 0.0067 s; the cap of
    // 8/60 s allows at most eight steps per call.
    while (carry_ >= kFixedStep) {
        carry_ -= kFixedStep;
        impl_->world.stepSimulation(kFixedStep, 1, kFixedStep);
        ++steps_;
        const int n = impl_->dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            btPersistentManifold* m = impl_->dispatcher.getManifoldByIndexInternal(i);
            if (m->getNumContacts() == 0) continue;
            const btCollisionObject* a = m->getBody0();
            const btCollisionObject* c = m->getBody1();
            // The ground may be either body of a contact pair, so both are tested; contact between
            // two pieces gives null and does not count. The mark then stays, even if the piece
            // bounces off, until setPose clears it.
            const btCollisionObject* other = a == impl_->ground.get() ? c : c == impl_->ground.get() ? a : nullptr;
            if (!other) continue;
            if (Impl::Body* b = impl_->find(BodyId(other->getUserIndex())); b && b->dynamic) b->touched = true;
        }
    }
}

glm::vec3 DebrisWorld::position(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b ? gl(b->body->getWorldTransform().getOrigin()) : glm::vec3(0);
}

glm::quat DebrisWorld::rotation(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b ? gl(b->body->getWorldTransform().getRotation()) : glm::quat(1, 0, 0, 0);
}

glm::vec3 DebrisWorld::velocity(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b ? gl(b->body->getLinearVelocity()) : glm::vec3(0);
}

bool DebrisWorld::touchedGround(BodyId id) const {
    const Impl::Body* b = impl_->find(id);
    return b && b->touched;
}

size_t DebrisWorld::bodyCount() const { return impl_->bodies.size(); }

namespace {
std::unordered_map<const Scene*, std::unique_ptr<DebrisWorld>>& worlds() {
    static std::unordered_map<const Scene*, std::unique_ptr<DebrisWorld>> w;
    return w;
}
}  // namespace

// The reference holds until release() drops the world, so callers fetch it afresh instead of
// storing it.
DebrisWorld& DebrisWorld::of(Scene& scene) {
    auto& w = worlds()[&scene];
    if (!w) w = std::make_unique<DebrisWorld>();
    return *w;
}

void DebrisWorld::release(Scene& scene) {
    auto it = worlds().find(&scene);
    if (it != worlds().end() && it->second->bodyCount() == 0) worlds().erase(it);
}

// ---- RigidBody ----

void RigidBody::onEnable() {
    DebrisWorld& w = DebrisWorld::of(scene());
    // Size is a full edge length: 0.5 at scale 2 gives a half extent of 0.5. The absolute value
    // copes with mirrored scales.
    const glm::vec3 half = glm::abs(size * object().lossyScale()) * 0.5f;
    _id = w.addBox(half, object().position(), object().rotation(), mass);
    if (_dynamic) w.setDynamic(_id, true);
}

void RigidBody::onDisable() {
    // Destruction also comes through here, so a second call must stop before of() would create a
    // new, empty world.
    if (!_id) return;
    DebrisWorld::of(scene()).remove(_id);
    _id = 0;
    DebrisWorld::release(scene());
}

void RigidBody::SetDynamic(bool dynamic) {
    _dynamic = dynamic;
    if (!_id) return;
    DebrisWorld& w = DebrisWorld::of(scene());
    // The pose is set before the switch so that the piece starts where its object is now. Calling
    // this on a piece already dynamic puts it back to rest there.
    if (dynamic) w.setPose(_id, object().position(), object().rotation());
    w.setDynamic(_id, dynamic);
}

void RigidBody::AddExplosionForce(float force, const glm::vec3& centre, float radius) {
    if (_id) DebrisWorld::of(scene()).applyExplosion(_id, centre, force, radius);
}

void RigidBody::AddImpulse(const glm::vec3& impulse, const glm::vec3& offset) {
    if (_id) DebrisWorld::of(scene()).applyImpulse(_id, impulse, offset);
}

void RigidBody::Stop() {
    _dynamic = false;
    if (!_id) return;
    DebrisWorld& w = DebrisWorld::of(scene());
    w.setDynamic(_id, false);
    // Posing also clears the ground mark, so TouchedGround() is false after a stop.
    w.setPose(_id, object().position(), object().rotation());
}

bool RigidBody::TouchedGround() const { return _id && DebrisWorld::of(scene()).touchedGround(_id); }

glm::vec3 RigidBody::Velocity() const { return _id ? DebrisWorld::of(scene()).velocity(_id) : glm::vec3(0); }

void RigidBody::update() {
    if (!_id) return;
    DebrisWorld& w = DebrisWorld::of(scene());
    // Comes before any pose is read, so dynamic objects show this frame's result; a kinematic pose
    // set below takes effect in the next step.
    w.stepForFrame(scene().frameCount(), scene().dt());
    if (!_dynamic) {
        w.setPose(_id, object().position(), object().rotation());
        return;
    }
    object().setPosition(w.position(_id));
    object().setRotation(w.rotation(_id));
}

}  // namespace pa
