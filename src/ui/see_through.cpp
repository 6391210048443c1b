/*
 * Tests each frame whether a box stands on the line from the camera to the player, and moves one
 * alpha value toward faded or solid. That value goes to the mesh renderers under the fade root and
 * to the label groups, and nothing is written while it already equals its target.
 */
#include "ui/see_through.h"

#include <algorithm>

#include "platform/services.h"

namespace pa {

namespace {

// Slab test of the segment a..b against the box lo..hi.
bool segmentHitsBox(glm::vec3 a, glm::vec3 b, glm::vec3 lo, glm::vec3 hi) {
    float t0 = 0, t1 = 1;
    const glm::vec3 d = b - a;
    for (int i = 0; i < 3; ++i) {
        // Parallel to these two faces, so there is nothing to divide by: the segment misses only
        // if it starts outside them.
        if (std::abs(d[i]) < 1e-6f) {
            if (a[i] < lo[i] || a[i] > hi[i]) return false;
            continue;
        }
        float u = (lo[i] - a[i]) / d[i], v = (hi[i] - a[i]) / d[i];
        if (u > v) std::swap(u, v);
        // Keeps the stretch inside every slab so far: from -4 to 4 against -1..1 leaves 0.375 to
        // 0.625.
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

}  // namespace

bool SeeThrough::Covering() const {
    GameObject* p = _player ? _player->Value.get() : nullptr;
    if (!p) return false;
    // In local space the box stays axis-aligned however the object is turned, which the slab test
    // needs.
    const glm::mat4 toLocal = object().worldToLocalMatrix();
    const glm::vec3 eye = toLocal * glm::vec4(services().view.position(), 1);
    const glm::vec3 body = toLocal * glm::vec4(p->position() + glm::vec3(0, 0.8f, 0), 1);
    const glm::vec3 half = glm::abs(_size) * 0.5f;
    return segmentHitsBox(eye, body, _center - half, _center + half);
}

GameObject* SeeThrough::fadeRoot() {
    if (GameObject* f = _fade.get()) return f;
    if (!object().getInChildren<MeshRenderer>(true) && object().parent()) return object().parent();
    return &object();
}

bool SeeThrough::wantsUpdate() const { return !services().unseen; }

void SeeThrough::lateUpdate() {
    const float target = Covering() ? _fadedAlpha : 1.0f;
    if (alpha_ == target) return;
    const float step = std::max(0.0f, _fadeSpeed) * services().clock.dt();
    // The min and max land alpha exactly on the target, which the equality test above relies on to
    // stop.
    alpha_ = alpha_ < target ? std::min(target, alpha_ + step) : std::max(target, alpha_ - step);
    if (GameObject* root = fadeRoot())
        for (auto* r : root->getAllInChildren<MeshRenderer>(true))
            if (r->size.y > kFlat) r->color.a = alpha_;  // pads and rings on the ground hide no one
    for (auto& g : _labels)
        if (CanvasGroup* c = g.get()) c->setAlpha(alpha_);
}

}  // namespace pa
