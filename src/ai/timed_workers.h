#pragma once
// Workers hired for a while by a rewarded advert: the chopper fells the trees or rocks of
// one spot and carries a pile to the saw or the grinder; the wizard hits the magic orb and
// chases the fairy that comes out. Each stands idle with an offer bubble until hired.
#include <cstdint>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/tool_targets.h"
#include "ai/ai_farmer.h"
#include "core/save_system.h"
#include "stacks/item_stack.h"
#include "stations/chopping.h"
#include "platform/object.h"
#include "activities/movement.h"
#include "platform/variables.h"

namespace pa {

class ChoppingAnimationController;
class ThirdPersonController;

// A behaviour the worker switches on and off; on while its every-frame step should run.
class StateBehaviour : public Component {
public:
    virtual void EnterState() { setEnabled(true); }
    virtual void ExitState() { setEnabled(false); }

protected:
    void onCreate() override { setEnabled(false); }
};

// What a timed worker has in common: the bubble, the advert and the working time.
class TimedWorker : public AIActor {
public:
    static constexpr float kWorkSeconds = 300.0f;

    Ref<GameObject> AIBubbleCanvas;
    bool isActive = false;
    float activeTime = 0;  // game time at which work ends

    // The offer's button: hires the worker when the advert pays.
    void WatchVideo();
    void Activate();
    bool callOperation(std::string_view name) override;  // "WatchVideo"
    StateBehaviour* CurrentState() const { return _currentState.get(); }

protected:
    virtual std::string adPosition() const = 0;
    // Switches between the worker's two states while it works.
    virtual void switchStates() = 0;
    void update() override;
    void enter(StateBehaviour* next);
    float now() const;

    Ref<StateBehaviour> _currentState;
    bool _waiting = false;
};

class AIChopper : public TimedWorker, public IAIChopper {
public:
    Ref<Activity> choppingActivityArea;
    Ref<Activity> sawingActivityArea;  // a saw or a grinder
    Ref<ItemStack> _stack;
    Vector3Variable* activityLocation = nullptr;
    int32_t stackCapacity = 12;
    int32_t chopStack = 0;
    std::string analytic_ad_position_name;

    template <class V>
    void fields(V& v) {
        v("AIBubbleCanvas", AIBubbleCanvas);
        v("choppingActivityArea", choppingActivityArea);
        v("sawingActivityArea", sawingActivityArea);
        v("_stack", _stack);
        v("activityLocation", activityLocation);
        v("stackCapacity", stackCapacity);
        v("analytic_ad_position_name", analytic_ad_position_name);
    }

    static constexpr float kDeliveryReach = 3.0f;

    int32_t ChopStack() const override { return chopStack; }
    int32_t StackCapacity() const override { return stackCapacity; }
    Vector3Variable* ActivityLocation() const override { return activityLocation; }
    void IncrementChopStack() override;
    bool MoveToSawArea();
    void AddLogsToSawArea();
    // What a delivery handed over (logs or stones), for the summary and tests.
    int32_t Delivered() const { return _delivered; }

protected:
    void onCreate() override;
    void onStart() override;
    std::string adPosition() const override { return analytic_ad_position_name; }
    void switchStates() override;

private:
    Ref<StateBehaviour> _choppingState, _sawingState;
    int32_t _delivered = 0;
};

// Keeps a chopper's carried pile across a restart (the worker itself wakes up idle): the
// logs or stones it holds were earned and are not thrown away at quit.
class AIChopperPileSaver : public Saveable {
public:
    std::string Save() override;

protected:
    void Load() override;
    void onStart() override;

private:
    int32_t _loaded = 0;
};

class ChoppingState : public StateBehaviour {
public:
    Ref<Activity> choppingActivityArea;  // set by the worker
    Ref<ChoppingObject> targetObject;
    bool isTargetObjectFound = false;

    void EnterState() override;
    void ExitState() override;

protected:
    void update() override;

private:
    AIActor* actor() const;
    ChoppingAnimationController* tools() const;
    std::vector<Ref<ChoppingObject>> _activityObjects;
};

class SawingState : public StateBehaviour {
protected:
    void update() override;
};

class AIWizard : public TimedWorker {
public:
    Ref<Activity> choppingActivityArea;  // the magic area

    template <class V>
    void fields(V& v) {
        v("AIBubbleCanvas", AIBubbleCanvas);
        v("choppingActivityArea", choppingActivityArea);
    }
    // The orb worked now: the area may hold several; the wizard takes them in turn.
    IMagicOrb* MagicOrb() const;
    Component* MagicOrbComponent() const { return _magicOrb.get(); }

protected:
    void onCreate() override;
    void onStart() override;
    std::string adPosition() const override { return "rv_hire_witch"; }
    void switchStates() override;

private:
    std::vector<Component*> orbs() const;
    Component* nextOrb() const;  // the first with hit points left
    void chaseFairyOf(Component* orb);
    Ref<StateBehaviour> _choppingState, _chasingState;
    Ref<Component> _magicOrb;  // a component implementing IMagicOrb
};

// The fairy of a broken orb: the wizard follows it while it still drops collectibles.
class IFairyChase {
public:
    virtual ~IFairyChase() = default;
    virtual bool HoldsResources() const = 0;
};

class ChasingState : public StateBehaviour {
public:
    float moveSpeed = 5.0f;
    Ref<GameObject> fairy;  // carries a component implementing IFairyChase
    Ref<GameObject> CollectiblesTransform;

    template <class V>
    void fields(V& v) {
        v("moveSpeed", moveSpeed);
        v("fairy", fairy);
        v("CollectiblesTransform", CollectiblesTransform);
    }

    void EnterState() override;
    void ExitState() override;
    // Nothing left to chase or pick up.
    bool Done() const;

protected:
    void update() override;

private:
    bool fairyHolds() const;
    float _defaultSpeed = 0;
    bool _taken = false;
    Ref<ThirdPersonController> _thirdPersonController;
    Ref<AIActor> _aiActor;
};

}  // namespace pa
