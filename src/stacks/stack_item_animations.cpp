/*
 * Moves items between a pile and a point in the world over kStackFlightSeconds. In the first pair
 * of components the slot itself flies, and each cancels the other before it starts, because both
 * read the slot's resting pose and must put it back. In mixed piles the slot stays put and only
 * its visual flies: one shared coroutine plays forwards for arrivals and backwards for departures,
 * and destroys the departing visual at the end.
 */
#include "stacks/stack_item_animations.h"

#include <algorithm>

#include "platform/scene.h"
#include "stacks/resource_stack.h"

namespace pa {

namespace {
float eval(const AnimationCurveSO* c, float t) { return c ? c->Evaluate(t) : t; }
// Zero without a curve, which means no arc on the way out and a constant height on the way in
// until the final snap.
float heightAt(const AnimationCurveSO* c, float t) { return c ? c->Evaluate(t) : 0.0f; }
glm::quat halfTurn(const glm::vec3& axis) { return glm::angleAxis(glm::pi<float>(), axis); }
// Unclamped: curves may overshoot past either end.
glm::quat turn(const glm::quat& a, const glm::quat& b, float v) { return glm::normalize(glm::slerp(a, b, v)); }
}  // namespace

// ---- the player's piles ----

void AnimatedEnterStackItem::Cancel() {
    if (!_flying) return;
    stopRoutines("Enter");
    _flying = false;
    object().setLocalPosition(targetPosition);
    object().setLocalRotation(_restRotation);
}

void AnimatedEnterStackItem::EnableItem() {
    GameObject& o = object();
    // Both cancels come before the pose is read. A slot caught in mid-flight would otherwise take
    // its current place as its resting place and stay there.
    if (auto* exit = o.get<AnimatedExitStackItem>()) exit->Cancel();
    Cancel();
    o.setActive(true);
    const glm::quat end = o.localRotation();
    _restRotation = end;
    targetPosition = o.localPosition();
    startPosition = _soVector3 ? _soVector3->Value : o.position();
    _flying = true;
    startRoutine(Fly(end * halfTurn({0, 1, 0}), end), "Enter");
}

Routine AnimatedEnterStackItem::Fly(glm::quat startRotation, glm::quat endRotation) {
    GameObject& o = object();
    for (float t = 0;; t += scene().dt()) {
        const float v = eval(animationCurveSO, std::min(t / kStackFlightSeconds, 1.0f));
        // Worked out again each frame, so the flight follows a pile that moves.
        const glm::vec3 worldTarget = o.parent() ? o.parent()->transformPoint(targetPosition) : targetPosition;
        const float base = o.parent() ? o.parent()->position().y : 0.0f;  // the pile's foot, not the slot
        o.setLocalRotation(turn(startRotation, endRotation, v));
        glm::vec3 p = startPosition + (worldTarget - startPosition) * v;
        // Height has its own curve: 0 is the start height and 1 the pile's foot. The slot's own
        // height is reached only by the snap after the loop.
        p.y = startPosition.y + (base - startPosition.y) * heightAt(heightAnimationCurveSO, v);
        o.setPosition(p);
        if (t >= kStackFlightSeconds) break;
        co_await Wait::frame();
    }
    // The curves need not end at 1, so the exact resting pose is set here.
    o.setLocalPosition(targetPosition);
    o.setLocalRotation(endRotation);
    _flying = false;
}

void AnimatedExitStackItem::Cancel() {
    if (!_flying) return;
    stopRoutines("Exit");
    _flying = false;
    object().setLocalPosition(startPosition);
    object().setLocalRotation(_restRotation);
}

void AnimatedExitStackItem::DisableItem() {
    GameObject& o = object();
    // An entry still in flight is snapped to rest first, so the pose saved below is the true one.
    if (auto* enter = o.get<AnimatedEnterStackItem>()) enter->Cancel();
    Cancel();
    _restRotation = o.localRotation();
    startPosition = o.localPosition();
    targetPosition = _soVector3 ? _soVector3->Value : o.position();
    // the topmost leaves at once, each one below it 0.1 s later, never more than 0.5 s
    float delay = 0;
    if (GameObject* parent = o.parent()) {
        int active = 0, index = 0;
        const auto& siblings = parent->children();
        for (GameObject* s : siblings) {
            if (!s->get<StackItem>()) continue;  // racks and other parts of the pile
            // Counts the active slots before this one. With five active, the last has index 4 and
            // waits 0 s, while the first waits 0.4 s; with eight, the first would wait 0.7 s and
            // is capped at 0.5 s.
            if (s == &o) index = active;
            active += s->activeSelf();
        }
        delay = std::min(float(active - 1 - index) * 0.1f, 0.5f);
        // A slot that is itself inactive with no active slot after it would give -0.1.
        delay = std::max(delay, 0.0f);
    }
    // Set before the delay runs, so Cancel also stops an exit that is still waiting.
    _flying = true;
    startRoutine(Fly(delay, _restRotation, _restRotation * halfTurn({0, 1, 0})), "Exit");
}

Routine AnimatedExitStackItem::Fly(float delay, glm::quat startRotation, glm::quat endRotation) {
    if (delay > 0) co_await Wait::seconds(delay);
    GameObject& o = object();
    for (float t = 0;; t += scene().dt()) {
        const float u = std::min(t / kStackFlightSeconds, 1.0f);
        const float v = eval(animationCurveSO, u);
        const glm::vec3 worldStart = o.parent() ? o.parent()->transformPoint(startPosition) : startPosition;
        o.setLocalRotation(turn(startRotation, endRotation, v));
        o.setPosition(worldStart + (targetPosition - worldStart) * v +
                      glm::vec3(0, heightAt(heightAnimationCurveSO, v) * kArcHeight, 0));
        if (t >= kStackFlightSeconds) break;
        co_await Wait::frame();
    }
    // The resting pose is restored before the slot is switched off, because the next entry reads
    // it from there.
    o.setLocalPosition(startPosition);
    o.setLocalRotation(startRotation);
    _flying = false;
    o.setActive(false);
}

// ---- mixed piles ----

ResourceStackManager* ResourceStackAnimationBase::manager() {
    if (!_resourceStackManager) _resourceStackManager = object().getInParent<ResourceStackManager>(true);
    return _resourceStackManager.get();
}

// The manager's target is the outer end of the path and this slot the inner one. Reversed play
// feeds the curve from 1 down to 0, so at a quarter of the time it reads 0.75 and the visual is
// still near the slot.
Routine ResourceStackAnimationBase::PlayAnimation(Ref<GameObject> animated, bool isReversed) {
    ResourceStackManager* m = manager();
    const glm::vec3 start = m ? m->targetPosition : glm::vec3(0);
    const glm::quat startRotation = halfTurn({1, 0, 0});
    const glm::quat none{1, 0, 0, 0};
    for (float t = 0;; t += scene().dt()) {
        GameObject* a = animated.get();
        // The visual can be destroyed in mid-flight, for instance when the slot is given another
        // resource, so it is looked up again every frame.
        if (!a) co_return;
        const float u = std::min(t / kStackFlightSeconds, 1.0f);
        const float v = eval(animationCurveSO, isReversed ? 1.0f - u : u);
        const glm::vec3 slot = object().position();
        a->setLocalRotation(turn(startRotation, none, v));
        glm::vec3 p = start + (slot - start) * v;
        p.y = start.y + (slot.y - start.y) * heightAt(heightAnimationCurveSO, v);
        a->setPosition(p);
        if (t >= kStackFlightSeconds) break;
        co_await Wait::frame();
    }
    if (GameObject* a = animated.get()) {
        if (isReversed) {
            a->scene().destroy(a);
        } else {
            // An arriving visual is a child of the slot, so a zero local pose seats it exactly
            // there.
            a->setLocalPosition({0, 0, 0});
            a->setLocalRotation({1, 0, 0, 0});
        }
    }
}

void ResourceStackItemAnimation::EnableItem() {
    GameObject& o = object();
    o.setActive(true);
    auto* base = o.get<ResourceStackAnimationBase>();
    // A slot whose resource has no template has no visual, so it is shown without a flight.
    if (!base || o.children().empty()) return;
    Ref<GameObject> visual(o.children().front());
    base->startRoutine(base->PlayAnimation(visual, false), "Enter");
}

void ResourceStackItemAnimationExit::DisableItem() {
    GameObject& o = object();
    auto* base = o.get<ResourceStackAnimationBase>();
    ResourceStackManager* m = base ? base->manager() : nullptr;
    ResourceStack* pile = m ? m->stack() : nullptr;
    if (!pile) return;
    Ref<GameObject> visual = pile->poppedTransform;
    pile->poppedTransform.reset();  // taken: a second pull in this update sets its own
    if (!visual) return;
    // Runs on the slot's component, since the visual is already detached from the pile and is
    // destroyed when the flight ends.
    base->startRoutine(base->PlayAnimation(visual, true), "Exit");
}

}  // namespace pa
