/*
 * Turns a camera and a screen size into a cached view-projection matrix and its inverse, then
 * answers screen and world questions from that cache. aim() refills it and raises the version only
 * when the result differs; worldToScreen() uses the matrix and screenToRay() the inverse. Before
 * the first accepted aim both use a flat mapping instead.
 */
#include "platform/view.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pa {

namespace {
glm::quat cameraRotation(const gfx::Camera& c) {
    // A zero quaternion cannot be normalized, so it counts as no rotation.
    return glm::length(c.rotation) > 1e-6f ? glm::normalize(c.rotation) : glm::quat(1, 0, 0, 0);
}
}  // namespace

glm::mat4 cameraViewProjection(const gfx::Camera& cam, float aspect) {
    glm::mat4 proj = glm::perspective(glm::radians(std::clamp(cam.fovYDegrees, 5.0f, 150.0f)), aspect,
                                      std::max(cam.nearZ, 0.01f), std::max(cam.farZ, cam.nearZ + 1.0f));
    glm::mat4 camWorld = glm::translate(glm::mat4(1), cam.position) * glm::mat4_cast(cameraRotation(cam));
    return proj * glm::inverse(camWorld);
}

void LiveView::aim(const gfx::Camera& camera, glm::vec2 screenSize) {
    // Written as a negated test so that a NaN size is turned away too. It also keeps the aspect
    // division below from dividing by zero.
    if (!(screenSize.x >= 1 && screenSize.y >= 1)) return;  // no screen yet: keep what we had
    // the camera of the last aim on the same screen aims the same way: nothing to work out
    if (aimed_ && screenSize == screen_ && camera.position == camera_.position && camera.rotation == camera_.rotation &&
        camera.fovYDegrees == camera_.fovYDegrees && camera.nearZ == camera_.nearZ && camera.farZ == camera_.farZ)
        return;
    // Stored even if the matrix turns out unchanged below, so the next identical aim takes the
    // early return above.
    camera_ = camera;
    const glm::mat4 viewProj = cameraViewProjection(camera, screenSize.x / screenSize.y);
    const glm::vec3 forward = cameraRotation(camera) * glm::vec3(0, 0, -1);
    // a camera standing still keeps its inverse (and its version: markers stay put)
    if (aimed_ && viewProj == viewProj_ && screenSize == screen_ && camera.position == position_ && forward == forward_)
        return;
    screen_ = screenSize;
    viewProj_ = viewProj;
    inverse_ = glm::inverse(viewProj_);
    position_ = camera.position;
    forward_ = forward;
    // markers over the world measure their size along it (worked out here once per aim)
    right_ = glm::cross(forward_, glm::vec3(0, 1, 0));
    // Looking straight up or down makes the cross product vanish, and normalizing it would give
    // NaN, so +X stands in.
    right_ = glm::dot(right_, right_) > 1e-6f ? glm::normalize(right_) : glm::vec3(1, 0, 0);
    aimed_ = true;
    ++version_;
}

glm::vec2 LiveView::worldToScreen(glm::vec3 w) const {
    if (!aimed_)
        return {screen_.x * 0.5f + w.x * kFallbackPixelsPerUnit, screen_.y * 0.5f - w.z * kFallbackPixelsPerUnit};
    glm::vec4 c = viewProj_ * glm::vec4(w, 1);
    // With w at or below zero the division would fail or mirror a point behind the camera onto the
    // screen.
    if (c.w <= 1e-5f) return glm::vec2(-1e4f);
    glm::vec2 ndc = glm::vec2(c) / c.w;
    // ndc y points up while pixels count down: at 1280 by 720, ndc (0, 0) gives (640, 360) and (1,
    // 1) gives (1280, 0).
    return {(ndc.x * 0.5f + 0.5f) * screen_.x, (0.5f - ndc.y * 0.5f) * screen_.y};
}

ScreenRay LiveView::screenToRay(glm::vec2 px) const {
    if (!aimed_)
        return {{(px.x - screen_.x * 0.5f) / kFallbackPixelsPerUnit, position_.y,
                 (screen_.y * 0.5f - px.y) / kFallbackPixelsPerUnit},
                {0, -1, 0}};
    glm::vec2 ndc{px.x / screen_.x * 2 - 1, 1 - px.y / screen_.y * 2};
    // Takes the pixel back to the world at two depths; the ray starts at the first point and runs
    // through the second.
    glm::vec4 n = inverse_ * glm::vec4(ndc, -1, 1), f = inverse_ * glm::vec4(ndc, 1, 1);
    glm::vec3 a = glm::vec3(n) / n.w, b = glm::vec3(f) / f.w;
    return {a, glm::normalize(b - a)};
}

float LiveView::heading() const {
    if (std::abs(forward_.x) < 1e-6f && std::abs(forward_.z) < 1e-6f) return 0;
    return std::atan2(forward_.x, forward_.z);
}

}  // namespace pa
