// The live view: a pixel and the ray back through it agree, the screen centre is straight
// ahead, the heading follows the camera, and an unaimed view is the fixed top-down stand-in.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/view.h"

namespace pa {
namespace {

gfx::Camera looking(glm::vec3 from, glm::vec3 at) {
    gfx::Camera c;
    c.position = from;
    c.rotation = glm::quatLookAtRH(glm::normalize(at - from), glm::vec3(0, 1, 0));
    return c;
}

float distanceToRay(const ScreenRay& r, glm::vec3 p) {
    const glm::vec3 d = p - r.origin;
    return glm::length(d - r.direction * glm::dot(d, r.direction));
}

TEST(LiveView, PixelsAndRaysAgreeAndTheCentreIsStraightAhead) {
    LiveView v;
    v.aim(looking({3, 14, -11}, {3, 0, 0}), {1280, 720});
    ASSERT_TRUE(v.aimed());
    EXPECT_LT(glm::distance(v.worldToScreen({3, 0, 0}), glm::vec2(640, 360)), 0.01f);
    for (glm::vec3 p : {glm::vec3(0, 0, 0), glm::vec3(8, 1, 5), glm::vec3(-4, 2, -3)}) {
        const glm::vec2 px = v.worldToScreen(p);
        EXPECT_LT(distanceToRay(v.screenToRay(px), p), 1e-3f) << p.x << "," << p.y << "," << p.z;
    }
    // +X is to the left for a camera looking along +Z; farther away is higher up the screen
    EXPECT_LT(v.worldToScreen({5, 0, 0}).x, 640.0f);
    EXPECT_LT(v.worldToScreen({3, 0, 6}).y, 360.0f);
    EXPECT_LT(v.worldToScreen({3, 30, -30}).x, -1000.0f);  // behind the camera: far off screen
    EXPECT_NEAR(v.heading(), 0.0f, 1e-5f);
    v.aim(looking({0, 10, 0}, {10, 0, 0}), {800, 800});
    EXPECT_NEAR(v.heading(), 1.5707963f, 1e-5f);
    EXPECT_EQ(v.screenSize(), glm::vec2(800));
}

TEST(LiveView, UnaimedItIsTheFixedTopDownCameraAndANullScreenKeepsTheLastAim) {
    LiveView v;
    EXPECT_FALSE(v.aimed());
    EXPECT_EQ(v.worldToScreen({0, 0, 0}), glm::vec2(640, 360));
    EXPECT_EQ(v.worldToScreen({1, 0, 1}), glm::vec2(656, 344));
    EXPECT_EQ(v.forward(), glm::vec3(0, -1, 0));
    EXPECT_LT(distanceToRay(v.screenToRay({656, 344}), {1, 0, 1}), 1e-4f);
    v.aim(looking({0, 10, -10}, {0, 0, 0}), {0, 0});
    EXPECT_FALSE(v.aimed());
}

// Markers stay put while the version stands: the same camera on the same screen keeps it, and
// any change of what the picture depends on moves it.
TEST(LiveView, TheVersionMovesWithEveryChangeOfTheCameraOrScreenAndOnlyThen) {
    LiveView v;
    const gfx::Camera base = looking({3, 14, -11}, {3, 0, 0});
    v.aim(base, {1280, 720});
    uint64_t last = v.version();
    v.aim(base, {1280, 720});
    gfx::Camera otherLayers = base;
    otherLayers.layerMask = 1;
    v.aim(otherLayers, {1280, 720});
    EXPECT_EQ(v.version(), last);
    struct Change {
        const char* what;
        void (*apply)(gfx::Camera&);
    };
    const Change changes[] = {
        {"moved", [](gfx::Camera& c) { c.position.x += 0.01f; }},
        {"turned", [](gfx::Camera& c) { c.rotation = glm::normalize(c.rotation * glm::quat(glm::vec3(0, 0.01f, 0))); }},
        {"zoomed", [](gfx::Camera& c) { c.fovYDegrees += 1; }},
        {"near plane", [](gfx::Camera& c) { c.nearZ *= 2; }},
        {"far plane", [](gfx::Camera& c) { c.farZ *= 2; }},
    };
    for (const Change& ch : changes) {
        gfx::Camera c = base;
        ch.apply(c);
        v.aim(c, {1280, 720});
        EXPECT_NE(v.version(), last) << ch.what;
        last = v.version();
        v.aim(base, {1280, 720});
        EXPECT_NE(v.version(), last) << ch.what << ", and back";
        last = v.version();
    }
    v.aim(base, {720, 1280});
    EXPECT_NE(v.version(), last) << "turned screen";
}

}  // namespace
}  // namespace pa
