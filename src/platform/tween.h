#pragma once
// Tweens: a value driven from a start to an end over time, with easing, delay, loops and
// callbacks. Every tween has a target (an object or component); killing the target's
// tweens or destroying it stops them.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/object.h"

namespace pa {

enum class Ease : uint8_t {
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InBack, OutBack, InOutBack, OutBounce, OutElastic
};
float applyEase(Ease e, float t);

enum class LoopMode : uint8_t { Restart, Yoyo };

using TweenId = uint64_t;

class Tween {
public:
    Tween& ease(Ease e) { ease_ = e; return *this; }
    Tween& delay(float s) { delay_ = s; return *this; }
    // loops: total plays (-1 = for ever)
    Tween& loops(int n, LoopMode mode = LoopMode::Restart) { loops_ = n; loopMode_ = mode; return *this; }
    Tween& onComplete(std::function<void()> f) { onComplete_ = std::move(f); return *this; }
    Tween& onStep(std::function<void()> f) { onStep_ = std::move(f); return *this; }
    Tween& unscaled(bool on = true) { unscaled_ = on; return *this; }
    TweenId id() const { return id_; }

private:
    friend class TweenManager;
    TweenId id_ = 0;
    Life target_;
    const void* targetKey_ = nullptr;
    float duration_ = 0, delay_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::OutQuad;
    int loops_ = 1, played_ = 0;
    LoopMode loopMode_ = LoopMode::Restart;
    bool started_ = false, killed_ = false, unscaled_ = false;
    std::function<void()> begin_;          // captures start values
    std::function<void(float)> apply_;     // eased fraction
    std::function<void()> onComplete_, onStep_;
};

class TweenManager {
public:
    // A value tween: setter(from + (to-from)*eased). Target is any object/component life.
    Tween& value(const Life& target, const void* key, float from, float to, float duration,
                 std::function<void(float)> setter);
    Tween& move(GameObject* obj, glm::vec3 to, float duration);
    Tween& localMove(GameObject* obj, glm::vec3 to, float duration);
    Tween& scale(GameObject* obj, glm::vec3 to, float duration);
    Tween& rotate(GameObject* obj, glm::quat to, float duration);
    Tween& localRotate(GameObject* obj, glm::quat to, float duration);
    // Generic from-getter tween on vectors (colours, offsets): start read when it begins.
    Tween& vec4(const Life& target, const void* key, std::function<glm::vec4()> get,
                std::function<void(glm::vec4)> set, glm::vec4 to, float duration);

    // Stops every tween of the target; with complete=true they jump to their end first.
    int kill(const void* key, bool complete = false);
    void kill(TweenId id);
    bool isTweening(const void* key) const;
    void step(float dt, float unscaledDt);
    void clear();
    size_t count() const { return tweens_.size(); }

private:
    Tween& add(const Life& target, const void* key, float duration);
    void forget(Tween* t);
    std::vector<std::unique_ptr<Tween>> tweens_;
    // live tweens by target and by id, so killing a target's tweens never scans them all
    std::unordered_map<const void*, std::vector<Tween*>> byKey_;
    std::unordered_map<TweenId, Tween*> byId_;
    TweenId nextId_ = 1;
};

}  // namespace pa
