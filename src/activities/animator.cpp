#include "activities/animator.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

namespace pa {

void Animator::SetTrigger(const std::string& name) {
    triggers_.insert(name);
    lastTrigger_ = name;
}

void ProceduralCharacterAnimation::bind(Part& p, const char* name) {
    GameObject* o = object().findChild(name, true);
    p.obj = o;
    if (o) {
        p.basePos = o->localPosition();
        p.baseRot = o->localRotation();
    }
}

void ProceduralCharacterAnimation::pose(Part& p, glm::vec3 offset, glm::vec3 eulerDeg) const {
    if (unseen_ && &p != &armR_) return;
    GameObject* o = p.obj.get();
    if (!o) return;
    o->setLocalPose(p.basePos + offset, p.baseRot * glm::quat(glm::radians(eulerDeg)));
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
    unseen_ = services().unseen;
}

void ProceduralCharacterAnimation::update() {
    if (!bound_) return;
    Animator* a = animator_.get();
    const float dt = services().clock.dt();
    time_ += dt;

    static const char* kActions[] = {"Chop", "Mine", "Hammer", "Farm", "Grow", "Release", "Magic"};
    if (a) {
        if (a->ConsumeTrigger("Done")) action_.clear();
        for (const char* t : kActions)
            if (a->ConsumeTrigger(t)) {
                if (action_ != t) actionTime_ = 0;
                action_ = t;
            }
    }
    const float speed = a ? a->GetFloat(Animator::Float::Speed) : 0.0f;
    const bool heavy = a && a->controller == "Heavy";
    const float walk = referenceSpeed > 0 ? std::clamp(speed / referenceSpeed, 0.0f, 1.0f) : 0.0f;
    phase_ += speed * dt * stepsPerUnit * glm::two_pi<float>();
    const float s = std::sin(phase_);
    const float breathe = std::sin(time_ * 2.2f) * 0.5f + 0.5f;

    // walk: legs and arms swing in opposition; the body bobs twice per cycle
    const float swing = walkSwing * walk;
    const float bob = bobHeight * (walk > 0.01f ? std::abs(s) : breathe * 0.4f);
    pose(body_, {0, bob, 0}, {0, 0, walk * 3.0f * s});
    pose(legL_, {0, 0, 0}, {swing * s, 0, 0});
    pose(legR_, {0, 0, 0}, {-swing * s, 0, 0});
    pose(head_, {0, bob, 0}, {breathe * 2.0f, 0, 0});

    glm::vec3 armL{-swing * s, 0, 0}, armR{swing * s, 0, 0};
    if (heavy) {
        // arms held back and out, steadying the load on the back; a small swing only
        armL = {25.0f + 6.0f * s * walk, 0, -12.0f};
        armR = {25.0f - 6.0f * s * walk, 0, 12.0f};
    }
    if (!action_.empty()) {
        actionTime_ += dt;
        const float before = actionTime_ - dt;
        const float cycle = std::fmod(actionTime_, 0.5f) / 0.5f;  // one swing per half second
        // the farming swing's event: the hand reaches the soil half way through each swing
        if (action_ == "Farm" && std::floor((before + 0.25f) / 0.5f) != std::floor((actionTime_ + 0.25f) / 0.5f))
            for (auto& c : object().components())
                if (c.get() != this && c->callOperation("FarmAreas")) break;
        const float chop = std::sin(cycle * glm::pi<float>());
        if (action_ == "Chop" || action_ == "Mine" || action_ == "Hammer") {
            armR = {-100.0f + 130.0f * chop, 0, 0};
            armL = {-60.0f + 60.0f * chop, 0, 0};
        } else if (action_ == "Farm" || action_ == "Release") {
            armR = {-40.0f - 30.0f * chop, 0, 20.0f * chop};
            armL = {-40.0f - 30.0f * (1 - chop), 0, -20.0f * chop};
            pose(body_, {0, -0.05f * chop, 0}, {12.0f, 0, 0});
        } else if (action_ == "Grow") {
            armR = {-70.0f, 0, 10.0f * std::sin(actionTime_ * 6.0f)};
        } else if (action_ == "Magic") {
            armR = {-160.0f + 40.0f * chop, 0, 0};
        }
    }
    pose(armL_, {0, 0, 0}, armL);
    pose(armR_, {0, 0, 0}, armR);

    if (a) {
        const std::string_view now = !action_.empty() ? std::string_view(action_)
                                                      : (walk > 0.01f ? (heavy ? "CarryWalk" : "Walk") : (heavy ? "CarryIdle" : "Idle"));
        if (a->state != now) a->state = now;
    }
}

}  // namespace pa
