#pragma once
// Loose pieces under gravity (shattered ice, rubble): rigid boxes that fly apart and settle on
// a ground plane. A world of its own beside the trigger and query grids: pieces never trigger
// or block walkers. Steps are fixed, so a headless run replays exactly for a seed.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/object.h"

namespace pa {

class DebrisWorld {
public:
    using BodyId = uint32_t;  // 0 = none
    static constexpr float kFixedStep = 1.0f / 60.0f;

    explicit DebrisWorld(float groundHeight = 0.0f);
    ~DebrisWorld();
    DebrisWorld(const DebrisWorld&) = delete;
    DebrisWorld& operator=(const DebrisWorld&) = delete;

    // A box that starts kinematic: it stays where it is put until made dynamic.
    BodyId addBox(const glm::vec3& halfExtents, const glm::vec3& position, const glm::quat& rotation, float mass);
    void remove(BodyId id);
    void setDynamic(BodyId id, bool dynamic);
    bool isDynamic(BodyId id) const;
    // Puts the body at a pose at rest, and forgets that it touched the ground.
    void setPose(BodyId id, const glm::vec3& position, const glm::quat& rotation);
    // A push away from centre, weaker with distance, none beyond radius (at the centre: up).
    void applyExplosion(BodyId id, const glm::vec3& centre, float force, float radius);
    void applyImpulse(BodyId id, const glm::vec3& impulse, const glm::vec3& offset = glm::vec3(0));

    // Advances by whole fixed steps; the rest of dt is carried to the next call.
    void step(float dt);
    uint64_t steps() const { return steps_; }
    // Steps once for a frame however many bodies ask.
    void stepForFrame(uint64_t frame, float dt) {
        if (frame == frame_) return;
        frame_ = frame;
        step(dt);
    }

    glm::vec3 position(BodyId id) const;
    glm::quat rotation(BodyId id) const;
    glm::vec3 velocity(BodyId id) const;
    // Has lain on the ground plane since it was last posed.
    bool touchedGround(BodyId id) const;
    size_t bodyCount() const;

    // One world per scene, made on first use and dropped with the last body.
    static DebrisWorld& of(Scene& scene);
    static void release(Scene& scene);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float carry_ = 0;
    uint64_t steps_ = 0;
    uint64_t frame_ = ~0ull;
};

// A scene object's rigid body in the scene's debris world: while dynamic the body moves the
// object; while kinematic the object moves the body.
class RigidBody : public Component {
public:
    glm::vec3 size{0.5f};  // box, before the object's scale
    float mass = 1.0f;

    template <class V>
    void fields(V& v) {
        v("size", size);
        v("mass", mass);
    }

    void SetDynamic(bool dynamic);
    bool IsDynamic() const { return _dynamic; }
    void AddExplosionForce(float force, const glm::vec3& centre, float radius);
    void AddImpulse(const glm::vec3& impulse, const glm::vec3& offset = glm::vec3(0));
    // Velocity zero, kinematic, at the object's pose.
    void Stop();
    bool TouchedGround() const;
    glm::vec3 Velocity() const;

protected:
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override { onDisable(); }  // never leave a body behind in the world
    void update() override;

private:
    DebrisWorld::BodyId _id = 0;
    bool _dynamic = false;
};

}  // namespace pa
