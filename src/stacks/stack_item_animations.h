#pragma once
// Items flying into and out of piles: half a turn on an arc, 0.5 s each way. The player's
// piles fly to and from a shared world position; the mixed piles of machines and storages
// fly to and from their pile manager's target.
#include "core/catalogues.h"
#include "platform/variables.h"
#include "stacks/item_stack.h"
#include "stacks/resources_storage.h"

namespace pa {

constexpr float kStackFlightSeconds = 0.5f;

// A player's pile slot flies in from the shared position.
class AnimatedEnterStackItem : public StackItemComponent {
public:
    Vector3Variable* _soVector3 = nullptr;
    AnimationCurveSO* animationCurveSO = nullptr;
    AnimationCurveSO* heightAnimationCurveSO = nullptr;
    glm::vec3 startPosition{0}, targetPosition{0};

    template <class V>
    void fields(V& v) {
        v("_soVector3", _soVector3);
        v("animationCurveSO", animationCurveSO);
        v("heightAnimationCurveSO", heightAnimationCurveSO);
    }

    void EnableItem() override;
    bool Flying() const { return _flying; }
    // Ends a flight at once, in the slot's resting place.
    void Cancel();

private:
    Routine Fly(glm::quat startRotation, glm::quat endRotation);
    bool _flying = false;
    glm::quat _restRotation{1, 0, 0, 0};
};

// A player's pile slot flies out to the shared position, then hides.
class AnimatedExitStackItem : public StackItemComponent {
public:
    Vector3Variable* _soVector3 = nullptr;
    AnimationCurveSO* animationCurveSO = nullptr;
    AnimationCurveSO* heightAnimationCurveSO = nullptr;
    glm::vec3 startPosition{0}, targetPosition{0};

    template <class V>
    void fields(V& v) {
        v("_soVector3", _soVector3);
        v("animationCurveSO", animationCurveSO);
        v("heightAnimationCurveSO", heightAnimationCurveSO);
    }

    static constexpr float kArcHeight = 4.0f;
    void DisableItem() override;
    // The slot is counted again: a flight still under way must not hide it at its end.
    void EnableItem() override { Cancel(); }
    bool Flying() const { return _flying; }
    void Cancel();

private:
    Routine Fly(float delay, glm::quat startRotation, glm::quat endRotation);
    bool _flying = false;
    glm::quat _restRotation{1, 0, 0, 0};
};

// On each slot of a mixed pile: flies a visual between the pile manager's target and the slot.
class ResourceStackAnimationBase : public Component {
public:
    AnimationCurveSO* animationCurveSO = nullptr;
    AnimationCurveSO* heightAnimationCurveSO = nullptr;
    Ref<ResourceStackManager> _resourceStackManager;

    template <class V>
    void fields(V& v) {
        v("animationCurveSO", animationCurveSO);
        v("heightAnimationCurveSO", heightAnimationCurveSO);
        v("_resourceStackManager", _resourceStackManager);
    }

    // Forwards the visual flies from the target into the slot, reversed from the slot to the
    // target, where it is destroyed.
    Routine PlayAnimation(Ref<GameObject> animatedTransform, bool isReversed);
    ResourceStackManager* manager();

protected:
    bool wantsUpdate() const override { return false; }
};

class ResourceStackItemAnimation : public StackItemComponent {
public:
    void EnableItem() override;
};

class ResourceStackItemAnimationExit : public StackItemComponent {
public:
    // Takes the visual just pulled out of the pile now, before another pull replaces it.
    void DisableItem() override;
};

}  // namespace pa
