/*
 * Runs tweens: the factory methods register one through add() and give it closures that write an
 * eased value, and step() drives them. Killing marks a tween; the object and its entries in the
 * key and id maps go in the sweep at the end of step(), or in clear(). That delay lets callbacks
 * add or kill tweens while a step runs. A tween whose target is no longer alive is dropped without
 * a completion callback.
 */
#include "platform/tween.h"

#include <algorithm>
#include <cmath>

namespace pa {

float applyEase(Ease e, float t) {
    constexpr float kPi = 3.14159265358979f;
    constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InBack: return c3 * t * t * t - c1 * t * t;
        case Ease::OutBack: return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
        case Ease::InOutBack:
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c2 + 1) * 2 * t - c2)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c2 + 1) * (t * 2 - 2) + c2) + 2) / 2;
        case Ease::OutBounce: {
            const float n1 = 7.5625f, d1 = 2.75f;
            if (t < 1 / d1) return n1 * t * t;
            // Each arc is the same parabola shifted to its own centre. At t = 0.5 the shift gives
            // about -0.045, and 0.0156 + 0.75 makes 0.766.
            if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
            if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
            t -= 2.625f / d1;
            return n1 * t * t + 0.984375f;
        }
        case Ease::OutElastic: {
            if (t <= 0) return 0;
            // Pinned, because the formula gives about 1.0005 at t = 1.
            if (t >= 1) return 1;
            const float c4 = (2 * kPi) / 3;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * c4) + 1;
        }
    }
    return t;
}

// Both maps hold raw pointers; they survive growth of tweens_ because it owns each tween through a
// unique_ptr. The returned reference is for chaining set-up calls and dies with the tween, so keep
// the id for later.
Tween& TweenManager::add(const Life& target, const void* key, float duration) {
    auto t = std::make_unique<Tween>();
    t->id_ = nextId_++;
    t->target_ = target;
    t->targetKey_ = key;
    t->duration_ = std::max(0.0f, duration);
    byKey_[key].push_back(t.get());
    byId_.emplace(t->id_, t.get());
    tweens_.push_back(std::move(t));
    return *tweens_.back();
}

Tween& TweenManager::value(const Life& target, const void* key, float from, float to, float duration,
                           std::function<void(float)> setter) {
    Tween& t = add(target, key, duration);
    t.apply_ = [from, to, setter = std::move(setter)](float f) { setter(from + (to - from) * f); };
    return t;
}

namespace {
template <class T, class Get, class Set>
void bindLerp(Tween& tw, std::function<void()>& begin, std::function<void(float)>& apply, T to, Get get, Set set) {
    // Shared by the two closures: begin fills it, apply reads it. Reading at begin and not at
    // creation lets a delayed tween start from where the target is by then.
    auto from = std::make_shared<T>();
    begin = [from, get] { *from = get(); };
    apply = [from, to, set](float f) { set(*from + (to - *from) * f); };
    (void)tw;
}
}  // namespace

Tween& TweenManager::move(GameObject* obj, glm::vec3 to, float duration) {
    Tween& t = add(obj->life(), obj, duration);
    bindLerp<glm::vec3>(t, t.begin_, t.apply_, to, [obj] { return obj->position(); },
                        [obj](glm::vec3 v) { obj->setPosition(v); });
    return t;
}

Tween& TweenManager::localMove(GameObject* obj, glm::vec3 to, float duration) {
    Tween& t = add(obj->life(), obj, duration);
    bindLerp<glm::vec3>(t, t.begin_, t.apply_, to, [obj] { return obj->localPosition(); },
                        [obj](glm::vec3 v) { obj->setLocalPosition(v); });
    return t;
}

Tween& TweenManager::scale(GameObject* obj, glm::vec3 to, float duration) {
    Tween& t = add(obj->life(), obj, duration);
    bindLerp<glm::vec3>(t, t.begin_, t.apply_, to, [obj] { return obj->localScale(); },
                        [obj](glm::vec3 v) { obj->setLocalScale(v); });
    return t;
}

Tween& TweenManager::rotate(GameObject* obj, glm::quat to, float duration) {
    Tween& t = add(obj->life(), obj, duration);
    auto from = std::make_shared<glm::quat>();
    t.begin_ = [from, obj] { *from = obj->rotation(); };
    t.apply_ = [from, to, obj](float f) { obj->setRotation(glm::slerp(*from, to, f)); };
    return t;
}

Tween& TweenManager::localRotate(GameObject* obj, glm::quat to, float duration) {
    Tween& t = add(obj->life(), obj, duration);
    auto from = std::make_shared<glm::quat>();
    t.begin_ = [from, obj] { *from = obj->localRotation(); };
    t.apply_ = [from, to, obj](float f) { obj->setLocalRotation(glm::slerp(*from, to, f)); };
    return t;
}

Tween& TweenManager::vec4(const Life& target, const void* key, std::function<glm::vec4()> get,
                          std::function<void(glm::vec4)> set, glm::vec4 to, float duration) {
    Tween& t = add(target, key, duration);
    bindLerp<glm::vec4>(t, t.begin_, t.apply_, to, std::move(get), std::move(set));
    return t;
}

int TweenManager::kill(const void* key, bool complete) {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return 0;
    // completion callbacks may add tweens to this key: work on a copy
    const std::vector<Tween*> mine = it->second;
    int n = 0;
    for (Tween* tp : mine) {
        Tween& t = *tp;
        if (t.killed_) continue;
        // Set before any callback, so a callback that kills the same key again does not complete
        // this tween twice.
        t.killed_ = true;
        ++n;
        if (complete && t.target_ && t.target_->alive) {
            // A tween still in its delay has no start value yet, and apply_ may need one.
            if (!t.started_ && t.begin_) t.begin_();
            // An even number of yoyo plays ends back at the start: 2 plays finish at fraction 0, 3
            // at 1. Endless ones finish at 1.
            bool backwards = t.loopMode_ == LoopMode::Yoyo && t.loops_ > 0 && (t.loops_ % 2 == 0);
            if (t.apply_) t.apply_(applyEase(t.ease_, backwards ? 0.0f : 1.0f));
            if (t.onComplete_) {
                auto cb = t.onComplete_;
                cb();
            }
        }
    }
    return n;
}

void TweenManager::kill(TweenId id) {
    auto it = byId_.find(id);
    if (it != byId_.end()) it->second->killed_ = true;
}

bool TweenManager::isTweening(const void* key) const {
    auto it = byKey_.find(key);
    if (it == byKey_.end()) return false;
    for (const Tween* t : it->second)
        if (!t->killed_) return true;
    return false;
}

void TweenManager::forget(Tween* t) {
    byId_.erase(t->id_);
    auto it = byKey_.find(t->targetKey_);
    if (it == byKey_.end()) return;
    auto& v = it->second;
    auto at = std::find(v.begin(), v.end(), t);  // keep the order: completion callbacks run in it
    if (at != v.end()) v.erase(at);
    if (v.empty()) byKey_.erase(it);
}

void TweenManager::step(float dt, float unscaledDt) {
    // Taken once: tweens added by callbacks wait for the next step.
    const size_t n = tweens_.size();
    for (size_t i = 0; i < n && i < tweens_.size(); ++i) {
        Tween* t = tweens_[i].get();
        if (t->killed_) continue;
        if (!t->target_ || !t->target_->alive) {
            t->killed_ = true;
            continue;
        }
        float d = t->unscaled_ ? unscaledDt : dt;
        if (t->delay_ > 0) {
            t->delay_ -= d;
            if (t->delay_ > 0) continue;
            // The part of the step left after the delay is played: a delay of 0.1 s and a step of
            // 0.25 s give 0.15 s.
            d = -t->delay_;
            t->delay_ = 0;
        }
        if (!t->started_) {
            t->started_ = true;
            if (t->begin_) t->begin_();
        }
        t->elapsed_ += d;
        bool finished = false;
        float frac;
        // A long step may span several plays: duration 1, elapsed 2.5 and endless loops end with 2
        // plays counted and frac 0.5. A zero duration counts one play per step, or an endless
        // tween would never leave the loop.
        for (;;) {
            if (t->duration_ <= 0 || t->elapsed_ >= t->duration_) {
                ++t->played_;
                if (t->loops_ >= 0 && t->played_ >= t->loops_) {
                    finished = true;
                    frac = 1.0f;
                    break;
                }
                t->elapsed_ = t->duration_ > 0 ? t->elapsed_ - t->duration_ : 0;
                if (t->duration_ <= 0) {
                    frac = 1.0f;
                    break;
                }
                continue;
            }
            frac = t->elapsed_ / t->duration_;
            break;
        }
        // played_ already counts the play just finished, hence the 1 taken off: with 2 loops, (2 -
        // 1) % 2 is 1 and the tween rests at its start.
        bool backwards = t->loopMode_ == LoopMode::Yoyo && (finished ? (t->played_ - 1) % 2 == 1 : t->played_ % 2 == 1);
        float f = backwards ? 1.0f - frac : frac;
        if (t->apply_) t->apply_(applyEase(t->ease_, f));
        if (t->onStep_) {
            auto cb = t->onStep_;
            cb();
        }
        if (finished) {
            t = tweens_[i].get();
            // onStep_ may have killed the tween, perhaps completing it through kill(), so the flag
            // is read again.
            if (!t->killed_) {
                t->killed_ = true;
                if (t->onComplete_) {
                    auto cb = std::move(t->onComplete_);
                    cb();
                }
            }
        }
    }
    // Survivors move down in order: with the middle one of three killed, the third takes slot 1.
    // forget() reads the tween, so it must run before the object is freed.
    size_t w = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i]->killed_) {
            forget(tweens_[i].get());
            continue;
        }
        if (w != i) tweens_[w] = std::move(tweens_[i]);
        ++w;
    }
    tweens_.resize(w);
}

// Runs no callbacks. nextId_ goes on, so an old id does not match a later tween.
void TweenManager::clear() {
    tweens_.clear();
    byKey_.clear();
    byId_.clear();
}

}  // namespace pa
