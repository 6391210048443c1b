/*
 * Checks the physics of loose pieces, first on a bare DebrisWorld and then through the RigidBody
 * component in a ticking scene. Bodies start out kinematic and hold their pose; only after being
 * made dynamic do they fall, land and answer explosions. The world is driven by step, while a
 * RigidBody is driven by advancing the services' clock and then ticking the scene.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/debris.h"
#include "platform/prefs.h"
#include "platform/scene.h"

using namespace pa;

namespace {

TEST(DebrisWorld, KinematicStaysDynamicFallsAndLands) {
    DebrisWorld w;
    const auto still = w.addBox(glm::vec3(0.2f), glm::vec3(0, 2, 0), glm::quat(1, 0, 0, 0), 1);
    const auto loose = w.addBox(glm::vec3(0.2f), glm::vec3(3, 2, 0), glm::quat(1, 0, 0, 0), 1);
    w.setDynamic(loose, true);
    for (int i = 0; i < 180; ++i) w.step(1.0f / 60);
    EXPECT_FLOAT_EQ(w.position(still).y, 2.0f);
    EXPECT_FALSE(w.touchedGround(still));
    // The centre comes to rest 0.2 above the ground, so the size given to addBox is the half
    // extent, not the full edge.
    EXPECT_NEAR(w.position(loose).y, 0.2f, 0.05f);  // resting on the ground plane
    EXPECT_TRUE(w.touchedGround(loose));
    // Placing a body anew also forgets its landing, so a piece can be reused without reporting an
    // old touch.
    w.setPose(loose, glm::vec3(3, 2, 0), glm::quat(1, 0, 0, 0));
    EXPECT_FALSE(w.touchedGround(loose));
}

TEST(DebrisWorld, ExplosionPushesAwayAndFadesWithDistance) {
    DebrisWorld w;
    const auto near = w.addBox(glm::vec3(0.1f), glm::vec3(1, 1, 0), glm::quat(1, 0, 0, 0), 1);
    const auto far = w.addBox(glm::vec3(0.1f), glm::vec3(0, 1, 4), glm::quat(1, 0, 0, 0), 1);
    const auto outside = w.addBox(glm::vec3(0.1f), glm::vec3(-7, 1, 0), glm::quat(1, 0, 0, 0), 1);
    // Made dynamic before the blast, since these boxes are to be moved by it. From the centre at
    // (0, 1, 0) they lie 1, 4 and 7 units away, and the radius is 6, so the last must keep a
    // velocity of exactly zero.
    for (auto id : {near, far, outside}) w.setDynamic(id, true);
    for (auto id : {near, far, outside}) w.applyExplosion(id, glm::vec3(0, 1, 0), 300, 6);
    EXPECT_GT(w.velocity(near).x, 3.0f);
    EXPECT_GT(w.velocity(far).z, 0.5f);
    EXPECT_GT(glm::length(w.velocity(near)), glm::length(w.velocity(far)));
    EXPECT_FLOAT_EQ(glm::length(w.velocity(outside)), 0.0f);
}

TEST(DebrisWorld, SameInputsReplayExactly) {
    auto run = [] {
        DebrisWorld w;
        std::vector<DebrisWorld::BodyId> ids;
        for (int i = 0; i < 6; ++i) {
            ids.push_back(w.addBox(glm::vec3(0.2f), glm::vec3(i * 0.3f, 1 + i * 0.41f, 0), glm::quat(1, 0, 0, 0), 1));
            w.setDynamic(ids.back(), true);
            w.applyExplosion(ids.back(), glm::vec3(0.5f, 0.5f, 0.1f), 300, 6);
        }
        // uneven frames: the world still steps in fixed steps
        for (int i = 0; i < 90; ++i) w.step(i % 3 ? 0.013f : 0.021f);
        std::vector<glm::vec3> out;
        for (auto id : ids) out.push_back(w.position(id));
        return out;
    };
    // Exact equality on purpose: even a rounding difference between two runs counts as a failure.
    EXPECT_EQ(run(), run());
}

TEST(RigidBody, MovesItsObjectOnlyWhileDynamic) {
    auto prefs = makeMemoryPrefs();
    Services services;
    services.prefs = prefs.get();
    Scene scene(services);
    GameObject* piece = scene.createObject("Piece");
    piece->setPosition(glm::vec3(0, 3, 0));
    auto* body = piece->addComponent<RigidBody>();
    for (int i = 0; i < 30; ++i) {
        services.clock.advance(1.0f / 60);
        scene.tick();
    }
    EXPECT_FLOAT_EQ(piece->position().y, 3.0f);
    body->SetDynamic(true);
    for (int i = 0; i < 120; ++i) {
        services.clock.advance(1.0f / 60);
        scene.tick();
    }
    EXPECT_LT(piece->position().y, 0.5f);
    EXPECT_TRUE(body->TouchedGround());
    piece->setPosition(glm::vec3(0, 3, 0));
    // The object was lifted back to 3 while its body lay on the ground. After Stop, the next tick
    // must neither drag it back down nor keep the landing flag.
    body->Stop();
    services.clock.advance(1.0f / 60);
    scene.tick();
    EXPECT_FLOAT_EQ(piece->position().y, 3.0f);
    EXPECT_FALSE(body->TouchedGround());
}

}  // namespace
