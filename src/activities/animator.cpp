/*
 * Animates a character in code by turning named child parts around the rest pose recorded at
 * start. Each update consumes the Animator's triggers to pick an action, advances a walk phase
 * from its Speed value, and computes one pose per part. Actions repeat a half-second swing until
 * the Done trigger arrives, and the farming swing also calls an operation on a sibling component.
 * In unseen runs only the right arm is posed. The resulting state name is written back to the
 * Animator.
 */
#include "activities/animator.h"

#include <cmath>
#include <cstring>

#include <glm/gtc/constants.hpp>

namespace pa {

void Animator::SetTrigger(const std::string& name) {
    triggers_.insert(name);
    lastTrigger_ = name;
}

// Records the part's current local pose as its rest pose, so it must run before the first pose()
// call. A missing child leaves the part null and pose() skips it.
void ProceduralCharacterAnimation::bind(Part& p, const char* name) {
    GameObject* o = object().findChild(name, true);
    p.obj = o;
    p.posed = false;
    if (o) {
        p.basePos = o->localPosition();
        p.baseRot = o->localRotation();
    }
}

void ProceduralCharacterAnimation::pose(Part& p, glm::vec3 offset, glm::vec3 eulerDeg) const {
    if (unseen_ && &p != &armR_) return;
    GameObject* o = p.obj.get();
    if (!o) return;
    // Compares bit for bit, with no tolerance, so a pose is skipped only if nothing at all
    // changed.
    const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // the same ask on a part nobody else turned since sets the same pose: nothing to do
    if (p.posed && same(p.askedOffset, offset) && same(p.askedEuler, eulerDeg) &&
        same(o->localPosition(), p.setPos) && same(o->localRotation(), p.setRot))
        return;
    p.askedOffset = offset;
    p.askedEuler = eulerDeg;
    p.setPos = p.basePos + offset;
    // The offset turn is applied on the right of the rest rotation, so it acts about the part's
    // own rest axes. Working from the base each time keeps turns from adding up over frames.
    p.setRot = p.baseRot * glm::quat(glm::radians(eulerDeg));
    p.posed = true;
    o->setLocalPose(p.setPos, p.setRot);
}

void ProceduralCharacterAnimation::onStart() {
    animator_ = object().get<Animator>();
    if (!animator_) animator_ = object().getInChildren<Animator>(true);
    bind(body_, "Body");
    bind(head_, "Head");
    bind(armL_, "ArmL");
    bind(armR_, "ArmR");
    bind(legL_, "LegL");
    bind(legR_, "LegR");
    bound_ = true;
    // Read once here; changing the service flag later does not affect this character.
    unseen_ = services().unseen;
}

namespace {
// The trigger text also serves as the action's name and as the state reported to the Animator.
struct ActionName {
    std::string_view trigger;
    int kind;
};
}  // namespace

void ProceduralCharacterAnimation::update() {
    if (!bound_) return;
    Animator* a = animator_.get();
    const float dt = services().clock.dt();
    time_ += dt;

    static constexpr ActionName kActions[] = {{"Chop", int(Action::Chop)},   {"Mine", int(Action::Mine)},
                                              {"Hammer", int(Action::Hammer)}, {"Farm", int(Action::Farm)},
                                              {"Grow", int(Action::Grow)},   {"Release", int(Action::Release)},
                                              {"Magic", int(Action::Magic)}};
    if (a && a->HasTriggers()) {
        // Done is handled before the starts, so when both are set in one frame the new action
        // survives.
        if (a->ConsumeTrigger("Done")) {
            action_.clear();
            actionKind_ = Action::None;
        }
        for (const ActionName& t : kActions)
            if (a->ConsumeTrigger(t.trigger)) {
                // Repeating the trigger of the running action keeps its time, so the swing goes on
                // without a jump.
                if (action_ != t.trigger) actionTime_ = 0;
                action_ = t.trigger;
                actionKind_ = Action(t.kind);
            }
    }
    const float speed = a ? a->GetFloat(Animator::Float::Speed) : 0.0f;
    const bool heavy = a && a->controller == "Heavy";
    // Speed as a share of referenceSpeed, held to 0..1, so running faster does not widen the
    // swing; a reference of 0 gives no walk motion.
    const float walk = referenceSpeed > 0 ? std::clamp(speed / referenceSpeed, 0.0f, 1.0f) : 0.0f;
    // The phase follows distance, not time: at 0.5 stepsPerUnit, one unit walked adds pi, half a
    // cycle.
    phase_ += speed * dt * stepsPerUnit * glm::two_pi<float>();
    // a character standing still keeps its phase: its sine is the one found last
    if (std::memcmp(&phase_, &sinOf_, sizeof phase_) != 0) {
        sinOf_ = phase_;
        sin_ = std::sin(phase_);
    }
    const float s = sin_;

    float chop = 0;
    if (actionKind_ != Action::None) {
        actionTime_ += dt;
        const float before = actionTime_ - dt;
        const float cycle = std::fmod(actionTime_, 0.5f) / 0.5f;  // one swing per half second
        // the farming swing's event: the hand reaches the soil half way through each swing
        if (actionKind_ == Action::Farm &&
            std::floor((before + 0.25f) / 0.5f) != std::floor((actionTime_ + 0.25f) / 0.5f))
            for (auto& c : object().components())
                if (c.get() != this && c->callOperation("FarmAreas")) break;
        // Rises from 0 to 1 at mid swing and falls back to 0, so the farming event falls on the
        // peak.
        chop = std::sin(cycle * glm::pi<float>());
    }
    const float swing = walkSwing * walk;

    if (!unseen_) {
        // walk: legs and arms swing in opposition; the body bobs twice per cycle
        const float breathe = std::sin(time_ * 2.2f) * 0.5f + 0.5f;
        const float bob = bobHeight * (walk > 0.01f ? std::abs(s) : breathe * 0.4f);
        pose(body_, {0, bob, 0}, {0, 0, walk * 3.0f * s});
        pose(legL_, {0, 0, 0}, {swing * s, 0, 0});
        pose(legR_, {0, 0, 0}, {-swing * s, 0, 0});
        pose(head_, {0, bob, 0}, {breathe * 2.0f, 0, 0});

        glm::vec3 armL{-swing * s, 0, 0};
        // arms held back and out, steadying the load on the back; a small swing only
        if (heavy) armL = {25.0f + 6.0f * s * walk, 0, -12.0f};
        switch (actionKind_) {
            case Action::Chop:
            case Action::Mine:
            // Goes from -60 degrees at the start of the swing to 0 at its peak.
            case Action::Hammer: armL = {-60.0f + 60.0f * chop, 0, 0}; break;
            case Action::Farm:
            case Action::Release:
                armL = {-40.0f - 30.0f * (1 - chop), 0, -20.0f * chop};
                // Replaces the walking body pose set above in the same frame; the two do not add
                // up.
                pose(body_, {0, -0.05f * chop, 0}, {12.0f, 0, 0});
                break;
            default: break;
        }
        pose(armL_, {0, 0, 0}, armL);
    }
    // the hand and the tools it holds work the ground where they are: posed in every run
    pose(armR_, {0, 0, 0}, rightArm(swing, s, walk, heavy, chop));

    if (a) {
        // A running action hides the walk and carry states; the view points into action_ or a
        // literal, and both outlast its use here.
        const std::string_view now = !action_.empty() ? std::string_view(action_)
                                                      : (walk > 0.01f ? (heavy ? "CarryWalk" : "Walk") : (heavy ? "CarryIdle" : "Idle"));
        if (a->state != now) a->state = now;
    }
}

// An action overrides the carrying pose, which in turn overrides the walk swing. Chopping, for
// example, runs from -100 degrees at chop 0 to 30 at chop 1.
glm::vec3 ProceduralCharacterAnimation::rightArm(float swing, float s, float walk, bool heavy, float chop) const {
    glm::vec3 arm{swing * s, 0, 0};
    if (heavy) arm = {25.0f - 6.0f * s * walk, 0, 12.0f};
    switch (actionKind_) {
        case Action::Chop:
        case Action::Mine:
        case Action::Hammer: return {-100.0f + 130.0f * chop, 0, 0};
        case Action::Farm:
        case Action::Release: return {-40.0f - 30.0f * chop, 0, 20.0f * chop};
        // Sways with the time since the action began instead of the half-second swing.
        case Action::Grow: return {-70.0f, 0, 10.0f * std::sin(actionTime_ * 6.0f)};
        case Action::Magic: return {-160.0f + 40.0f * chop, 0, 0};
        case Action::None: break;
    }
    return arm;
}

}  // namespace pa
