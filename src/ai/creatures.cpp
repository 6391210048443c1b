/*
 * Moves creatures that roam or flee, and runs a panda's feeding from the player's sticks to coins
 * and a cheering crowd. Wander and Evade step in the ground plane, within bounds that onStart
 * takes from a FairyMushroom on the same object or from a box around it. PandaTrigger hands over
 * the sticks, and the callbacks it sets on the panda pay out and move the crowd. PandaSaver parses
 * a saved count in Load and feeds it in onStart, so Load has to run first.
 */
#include "ai/creatures.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/log.h"
#include "platform/scene.h"

namespace pa {

namespace {
// Height is ignored, so a creature standing above or below the box still counts as inside.
bool insideXZ(const Aabb& b, const glm::vec3& p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.z >= b.min.z && p.z <= b.max.z;
}
// The half value reaches from the centre to each face: 3 gives a box 6 wide. It does not follow
// the object afterwards.
Aabb aroundOf(const GameObject& o, float half) {
    return {o.position() - glm::vec3(half), o.position() + glm::vec3(half)};
}
void setMoveFlags(Animator* a, bool running, bool waiting) {
    if (!a) return;
    a->SetBool("Running", running);
    a->SetBool("Waiting", waiting);
}
// One step toward target in the ground plane; nothing when already there (no direction to
// normalise).
glm::vec3 stepToward(const glm::vec3& pos, glm::vec3 target, float distance) {
    glm::vec3 d = target - pos;
    d.y = 0;
    const float len = glm::length(d);
    // Written as negated comparisons so that NaN also ends here instead of reaching the position.
    if (!(len > 1e-4f) || !(distance > 0)) return pos;
    // Capped at the remaining length, so it cannot overshoot: with a step of 0.2, a target 5 away
    // brings 0.2 of movement and one 0.1 away is reached exactly. Height stays that of pos.
    return pos + d / len * std::min(distance, len);
}
}  // namespace

// ---- Wander ----

void Wander::onCreate() {
    _fairyMushroom = object().get<FairyMushroom>();
    _animator = object().getInChildren<Animator>(true);
}

void Wander::onStart() {
    if (FairyMushroom* f = _fairyMushroom.get()) movementBounds = f->Bounds();
    else movementBounds = aroundOf(object(), wanderRange * 3);
    // Until this is set, pickDestination accepts points at any place within its range.
    _hasBounds = true;
}

void Wander::onEnable() {
    // Drops the destination from before it was disabled; a new one is picked once the rest is
    // over.
    _randomLocation = object().position();
    setMoveFlags(_animator.get(), false, true);
    rest();
}

void Wander::rest() {
    isWaiting = true;
    _remainingTime = waitTime;
    if (Animator* a = _animator.get()) {
        a->SetBool("Running", false);
        a->SetBool("Waiting", true);
    }
}

void Wander::pickDestination() {
    Random& r = services().random;
    // a point of the unit ball, flattened onto the creature's height
    const float a = r.range(0.0f, 6.2831853f);
    const float y = r.range(-1.0f, 1.0f);
    // The cube root spreads points evenly through the ball's volume, and the square root is the
    // ring's radius at height y. With y 0.6, a draw of 0.125 and range 5, that is 0.5 * 0.8 * 5 =
    // 2. The max guards the root against rounding below zero.
    const float k = std::cbrt(r.value()) * std::sqrt(std::max(0.0f, 1.0f - y * y)) * wanderRange;
    const glm::vec3 pos = object().position();
    const glm::vec3 cand = pos + glm::vec3(std::cos(a) * k, 0, std::sin(a) * k);
    bool reachable = !_hasBounds || insideXZ(movementBounds, cand);
    if (reachable) {
        const glm::vec3 d = cand - pos;
        const float dist = glm::length(d);
        // A point on the spot has no direction to cast along, so the ray is skipped.
        if (dist > 1e-4f) {
            // The ray starts half a unit up, so obstacles lower than that do not block the way.
            const glm::vec3 eye = pos + glm::vec3(0, 0.5f, 0);
            if (scene().physics().raycast(eye, d / dist, dist, obstacleMask, false)) reachable = false;
        }
    }
    if (!reachable) {
        // an unreachable point is skipped: rest another wait and try again
        _randomLocation = pos;
        rest();
        return;
    }
    _randomLocation = cand;
    isWaiting = false;
    setMoveFlags(_animator.get(), true, false);
}

void Wander::update() {
    const float dt = scene().dt();
    if (isWaiting) {
        _remainingTime -= dt;
        if (_remainingTime <= 0) {
            _remainingTime = waitTime;
            pickDestination();
        }
        return;
    }
    // the creature keeps its height: it walks on its own ground, it does not sink into it
    const glm::vec3 pos = object().position();
    object().setPosition(stepToward(pos, _randomLocation, characterSpeed * dt));
    glm::vec3 d = _randomLocation - object().position();
    d.y = 0;
    // Measured after the step and without height. The comparison is strict, so the limit must be
    // above zero or the walk would not end even on the exact point.
    if (glm::dot(d, d) < arrivingTriggerDistanceSqr) rest();
}

// ---- Evade ----

void Evade::onCreate() {
    _fairyMushroom = object().get<FairyMushroom>();
    _animator = object().getInChildren<Animator>(true);
}

void Evade::onStart() {
    if (FairyMushroom* f = _fairyMushroom.get()) movementBounds = f->Bounds();
    else movementBounds = aroundOf(object(), 3);
    _hasBounds = true;
}

void Evade::onEnable() { setMoveFlags(_animator.get(), true, false); }

GameObject* Evade::EvadeTargetTransform() const {
    FairyMushroom* f = _fairyMushroom.get();
    return f ? f->Player() : nullptr;
}

GameObject* Evade::AIChaserTransform() const {
    FairyMushroom* f = _fairyMushroom.get();
    return f ? f->AIChaserTransform.get() : nullptr;
}

void Evade::update() {
    GameObject* player = EvadeTargetTransform();
    // With nobody to flee from, it stays where it is.
    if (!player) return;
    const glm::vec3 pos = object().position();
    glm::vec3 away = pos - player->position();
    if (GameObject* chaser = AIChaserTransform()) {
        const glm::vec3 fromPlayer = pos - player->position();
        const glm::vec3 fromChaser = pos - chaser->position();
        // Each pursuer is weighted down by its squared distance: a player 2 away pushes with 2/5 =
        // 0.4, a chaser 7 away with 7/50 = 0.14, so the near one decides the direction. The added
        // 1 avoids dividing by zero when both stand on the same spot.
        away = fromPlayer / (glm::dot(fromPlayer, fromPlayer) + 1.0f) + fromChaser / (glm::dot(fromChaser, fromChaser) + 1.0f);
    }
    glm::vec3 target = pos + away;
    // Cutting each axis separately lets it slide along a border; pressed into a corner, the target
    // becomes its own position and it stops.
    if (_hasBounds) target = glm::clamp(target, movementBounds.min, movementBounds.max);
    object().setPosition(stepToward(pos, target, characterSpeed * scene().dt()));
}

// ---- Trap ----

Animator* Trap::animator() const { return object().getInChildren<Animator>(true); }

void Trap::onEnable() {
    if (Animator* a = animator()) {
        // Wander and Evade may have left either flag set, so both are cleared before Sleep is
        // turned on.
        a->SetBool("Running", false);
        a->SetBool("Waiting", false);
        a->SetBool("Sleep", true);
    }
    if (GameObject* e = _sleepEffect.get()) e->setActive(true);
}

void Trap::onDisable() {
    // Running and Waiting are left alone: Wander and Evade set both when they are enabled.
    if (Animator* a = animator()) a->SetBool("Sleep", false);
    if (GameObject* e = _sleepEffect.get()) e->setActive(false);
}

// ---- FairyChase ----

bool FairyChase::HoldsResources() const {
    const FairyMushroom* f = object().get<FairyMushroom>();
    return f && f->IsFree() && f->HasResources();
}

// ---- PandaTrigger ----

void PandaTrigger::onStart() {
    if (PandaAnimator* p = panda.get()) {
        // Plain assignment, so if several triggers share a panda, it reports to the one that
        // started last.
        p->OnPandaEatBamboo = [this] { PlayCoinAnimation(); };
        p->onStartEating = [this] {
            if (GameObject* prop = eatingProp.get()) prop->setActive(true);
            for (auto& c : crowd)
                if (PandaCrowd* x = c.get()) x->Cheer();
        };
        p->onStopEating = [this] {
            if (GameObject* prop = eatingProp.get()) prop->setActive(false);
            for (auto& c : crowd)
                if (PandaCrowd* x = c.get()) x->Idle();
        };
    } else {
        Log::warn("PandaTrigger " + object().name + " has no panda");
    }
}

void PandaTrigger::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Player") return;
    PandaAnimator* p = panda.get();
    InventoryDataContext* inv = _inventoryDataContext;
    if (!p || !inv) return;
    const int32_t sticks = inv->GetCount(requiredResource);
    if (sticks <= 0) return;
    if (activityLocation) activityLocation->Value = p->object().position();
    // The whole stock goes in one visit, and before eating starts, so coming in again finds
    // nothing to take unless more was gathered. The count is widened before it is negated.
    inv->AddResource(requiredResource, -int64_t(sticks));
    p->StartEating(sticks);
}

void PandaTrigger::PlayCoinAnimation() {
    if (AddToInventoryAnimation* a = _coinAnimation.get()) {
        // Resource and count are set before playing, so the effect shows this payment.
        a->SetEffectResource(coinResource);
        a->SetEffectCount(resourceCost);
        a->PlayAddToInventoryEffect();
    }
    // Paid whether or not there is an animation. Each call adds resourceCost once, so three calls
    // at a cost of 5 bring 15 coins.
    if (_inventoryDataContext) _inventoryDataContext->AddResource(coinResource, resourceCost);
    ++_paid;
}

// ---- PandaSaver ----

PandaAnimator* PandaSaver::target() const {
    // An explicitly set panda wins, then the one of a PandaTrigger on this object, then a
    // PandaAnimator on the object itself.
    if (PandaAnimator* p = panda.get()) return p;
    if (auto* t = object().get<PandaTrigger>()) return t->panda.get();
    return object().get<PandaAnimator>();
}

std::string PandaSaver::Save() {
    PandaAnimator* p = target();
    // A missing panda or a negative count is written as 0, which Load accepts; a negative number
    // it would refuse.
    return std::to_string(p ? std::max(p->bambooCount(), 0) : 0);
}

void PandaSaver::Load() {
    std::optional<std::string> text = Register();
    if (!text || text->empty()) return;
    int32_t v = 0;
    const char* b = text->data();
    const char* e = b + text->size();
    auto [end, ec] = std::from_chars(b, e, v);
    // The entire text must be one number: "12" passes, "12a" stops before the end, "-3" is
    // negative, and a value too large for 32 bits returns an error.
    if (ec != std::errc() || end != e || v < 0) {
        KeepUnreadable("not a stick count");
        return;
    }
    // Only held here; onStart does the feeding.
    _loaded = v;
}

void PandaSaver::onStart() {
    if (!_loaded) return;
    const int32_t sticks = *_loaded;
    _loaded.reset();
    if (sticks <= 0) return;
    // a panda still locked away (its pen not bought) cannot eat: its sticks wait with the save
    if (PandaAnimator* p = target()) p->StartEating(sticks);
}

// ---- PandaCrowd ----

void PandaCrowd::onCreate() {
    _animator = object().getInChildren<Animator>(true);
    // Resting place that Idle and Cheer return to, so it must be read before the first hop moves
    // the object.
    _home = object().localPosition();
}

void PandaCrowd::Idle() {
    if (Animator* a = _animator.get()) a->SetTrigger("Idle");
    // Ended before the position is restored, or a hop still running would go on moving the panda
    // away from home.
    scene().tweens().kill(&object());
    object().setLocalPosition(_home);
}

void PandaCrowd::Cheer() {
    // One draw picks both the trigger and the number of hops, so the two match.
    const float v = services().random.value();
    if (Animator* a = _animator.get()) a->SetTrigger(v > 0.5f ? "Cheer1" : "Cheer2");
    // our pandas are not rigged: a cheer is a couple of hops (two for "Cheer1", three else)
    scene().tweens().kill(&object());
    // A cheer can interrupt another in mid-air; starting from home keeps the hops from beginning
    // at that height.
    object().setLocalPosition(_home);
    // Yoyo counts up and down as separate loops: 4 loops are two hops in 0.72 s, 6 are three in
    // 1.08 s. The number must stay even for the last one to end at home.
    scene().tweens()
        .localMove(&object(), _home + glm::vec3(0, 0.45f, 0), 0.18f)
        .ease(Ease::OutQuad)
        .loops(v > 0.5f ? 4 : 6, LoopMode::Yoyo);
}

// Runs an operation by its name; false tells the caller that the name is not known here.
bool PandaCrowd::callOperation(std::string_view name) {
    if (name == "Idle") Idle();
    else if (name == "Cheer") Cheer();
    else return false;
    return true;
}

}  // namespace pa
