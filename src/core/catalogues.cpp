/*
 * Evaluates authored curves, plays them over time through a setter, and shortens large counts for
 * display. Each DoAnimation overload returns a coroutine that, once per frame, turns elapsed time
 * into a 0 to 1 position, passes it to Evaluate and blends between the two end values by the
 * result. A curve whose values leave 0 to 1 therefore overshoots those ends.
 */
#include "core/catalogues.h"

#include <cmath>

#include "platform/log.h"

namespace pa {

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0.0f;
    if (keys.size() == 1 || t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Keys must be in ascending time order. Here t lies strictly between the first and last key,
    // so the search stops on a valid i of at least 1.
    size_t i = 1;
    while (i < keys.size() && keys[i].time < t) ++i;
    const CurveKey& a = keys[i - 1];
    const CurveKey& b = keys[i];
    const float span = b.time - a.time;
    if (span <= 0.0f) return b.value;
    const float u = (t - a.time) / span;
    if (mode == CurveMode::Linear) return a.value + (b.value - a.value) * u;

    // With smooth keys (0,0), (1,1), (2,4) the middle slope is (4 - 0) / 2 = 2; at t = 0.5 the
    // result is 0.5 - 0.25 = 0.25, where Linear gives 0.5.
    auto slope = [&](size_t k) -> float {
        if (k == 0 || k + 1 >= keys.size()) return 0.0f;
        float dt = keys[k + 1].time - keys[k - 1].time;
        return dt > 0.0f ? (keys[k + 1].value - keys[k - 1].value) / dt : 0.0f;
    };
    // Slopes are per unit of time while u runs 0 to 1 across the segment, hence the scaling by
    // span.
    const float m0 = slope(i - 1) * span;
    const float m1 = slope(i) * span;
    const float u2 = u * u, u3 = u2 * u;
    return (2 * u3 - 3 * u2 + 1) * a.value + (u3 - 2 * u2 + u) * m0 + (-2 * u3 + 3 * u2) * b.value +
           (u3 - u2) * m1;
}

void AnimationCurveSO::onEnable() {
    if (animationCurve.keys.empty()) Log::warn("Animation curve " + id + " has no keys");
}

namespace {
float frameDt(Services* s) { return s ? s->clock.dt() : 0.0f; }

// The curve and setter are taken by value because the coroutine outlives the call that made it;
// references could dangle between frames.
Routine animateFloat(AnimationCurve curve, Services* s, std::function<void(float)> setter, float from, float to,
                     float time) {
    for (float t = 0; t < time; t += frameDt(s)) {
        float f = curve.Evaluate(t / time);
        if (setter) setter(from + (to - from) * f);
        co_await Wait::frame();
    }
}

Routine animateVec(AnimationCurve curve, Services* s, std::function<void(glm::vec3)> setter, glm::vec3 from,
                   glm::vec3 to, float time) {
    for (float t = 0; t < time; t += frameDt(s)) {
        float f = curve.Evaluate(t / time);
        if (setter) setter(from + (to - from) * f);
        co_await Wait::frame();
    }
    // Also the only value set when time is zero or less, since the loop is then skipped.
    if (setter) setter(to);
}

Routine animateQuat(AnimationCurve curve, Services* s, std::function<void(glm::quat)> setter, glm::quat from,
                    glm::quat to, float time) {
    // The same rotation either sign: take the near one, so the blend never passes through zero.
    if (glm::dot(from, to) < 0.0f) to = -to;
    for (float t = 0; t < time; t += frameDt(s)) {
        float f = curve.Evaluate(t / time);
        glm::quat q = from + (to - from) * f;
        // Blending by component changes the quaternion's length, so it is scaled back to one; near
        // zero length `from` is used instead of dividing.
        float len = glm::length(q);
        if (setter) setter(len > 1e-6f ? q / len : from);
        co_await Wait::frame();
    }
}
}  // namespace

Routine AnimationCurveSO::DoAnimation(std::function<void(float)> setter, float from, float to,
                                      float animationTime) const {
    return animateFloat(animationCurve, services, std::move(setter), from, to, animationTime);
}
Routine AnimationCurveSO::DoAnimation(std::function<void(glm::vec3)> setter, glm::vec3 from, glm::vec3 to,
                                      float animationTime) const {
    return animateVec(animationCurve, services, std::move(setter), from, to, animationTime);
}
Routine AnimationCurveSO::DoAnimation(std::function<void(glm::quat)> setter, glm::quat from, glm::quat to,
                                      float animationTime) const {
    return animateQuat(animationCurve, services, std::move(setter), from, to, animationTime);
}

std::string Extentions::ToScore(int32_t value) {
    const char* suffix = nullptr;
    float q = 0;
    if (value >= 1000000000) {
        q = float(value) / 1e9f;
        suffix = "B";
    } else if (value >= 1000000) {
        q = float(value) / 1e6f;
        suffix = "M";
    } else if (value >= 1000) {
        q = float(value) / 1e3f;
        suffix = "K";
    } else {
        return std::to_string(value);
    }
    // q * 10 is exact in double (a float's 24 bits times 10), so a tie is a real tie.
    const auto tenths = int64_t(std::floor(double(q) * 10.0 + 0.5));
    // 1250 gives q = 1.25 and tenths = 13, printed as 1.3K.
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + suffix;
}

}  // namespace pa
