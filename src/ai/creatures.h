#pragma once
// Creatures with simple behaviours of their own: a fairy roams, runs away or sleeps; pandas
// at their feeding spots eat the player's bamboo and pay for each stick; crowds cheer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "activities/animator.h"
#include "ai/timed_workers.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "farming/panda_animator.h"
#include "platform/physics.h"
#include "platform/variables.h"
#include "stations/magic_orb.h"
#include "ui/flight.h"

namespace pa {

// Roams at random inside the fairy's area: rests, picks a reachable point nearby, walks there.
class Wander : public Component, public IFairyMove {
public:
    float characterSpeed = 1.0f;
    float wanderRange = 1.0f;
    float arrivingTriggerDistanceSqr = 1.0f;
    float waitTime = 2.0f;
    uint32_t obstacleMask = 1u;  // what blocks the way to a new point

    template <class V>
    void fields(V& v) {
        v("characterSpeed", characterSpeed);
        v("wanderRange", wanderRange);
        v("arrivingTriggerDistanceSqr", arrivingTriggerDistanceSqr);
        v("waitTime", waitTime);
        v("obstacleMask", obstacleMask);
    }

    FairyMove Kind() const override { return FairyMove::Wander; }
    bool IsWaiting() const { return isWaiting; }
    glm::vec3 Destination() const { return _randomLocation; }
    Aabb movementBounds;

protected:
    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void update() override;

private:
    void rest();
    void pickDestination();
    Ref<FairyMushroom> _fairyMushroom;
    Ref<Animator> _animator;
    glm::vec3 _randomLocation{0};
    float _remainingTime = 0;
    bool isWaiting = true;
    bool _hasBounds = false;
};

// Runs from the player and from a chasing worker, the nearer one pushing harder, and never
// leaves the fairy's area.
class Evade : public Component, public IFairyMove {
public:
    float characterSpeed = 1.0f;

    template <class V>
    void fields(V& v) {
        v("characterSpeed", characterSpeed);
    }

    FairyMove Kind() const override { return FairyMove::Evade; }
    GameObject* EvadeTargetTransform() const;
    GameObject* AIChaserTransform() const;
    Aabb movementBounds;

protected:
    void onCreate() override;
    void onStart() override;
    void onEnable() override;
    void update() override;

private:
    Ref<FairyMushroom> _fairyMushroom;
    Ref<Animator> _animator;
    bool _hasBounds = false;
};

// Sleeps in place, with its sleep effect shown.
class Trap : public Component, public IFairyMove {
public:
    Ref<GameObject> _sleepEffect;

    template <class V>
    void fields(V& v) {
        v("_sleepEffect", _sleepEffect);
    }

    FairyMove Kind() const override { return FairyMove::Trap; }

protected:
    void onEnable() override;
    void onDisable() override;
    bool wantsUpdate() const override { return false; }

private:
    Animator* animator() const;
};

// What a chasing worker asks of the fairy it follows: is it still worth following?
class FairyChase : public Component, public IFairyChase {
public:
    bool HoldsResources() const override;

protected:
    bool wantsUpdate() const override { return false; }
};

class PandaCrowd;

// A panda's feeding spot: the player's whole bamboo goes to the panda, which pays coins for
// every stick it eats.
class PandaTrigger : public Component {
public:
    InventoryDataContext* _inventoryDataContext = nullptr;
    std::string requiredResource = "Bamboo";
    std::string coinResource = "Coin";
    Vector3Variable* activityLocation = nullptr;
    Ref<PandaAnimator> panda;
    int32_t resourceCost = 10;
    Ref<AddToInventoryAnimation> _coinAnimation;
    std::vector<Ref<PandaCrowd>> crowd;  // cheers while the panda eats
    Ref<GameObject> eatingProp;          // the stick shown in its paws while it eats

    template <class V>
    void fields(V& v) {
        v("_inventoryDataContext", _inventoryDataContext);
        v("requiredResource", requiredResource);
        v("coinResource", coinResource);
        v("activityLocation", activityLocation);
        v("panda", panda);
        v("resourceCost", resourceCost);
        v("_coinAnimation", _coinAnimation);
        v("crowd", crowd);
        v("eatingProp", eatingProp);
    }

    void PlayCoinAnimation();
    int32_t Paid() const { return _paid; }

protected:
    void onStart() override;
    void onTriggerEnter(Collider& other) override;
    bool wantsUpdate() const override { return false; }

private:
    int32_t _paid = 0;
};

// The sticks a panda still has to eat, so quitting mid-meal loses no coins: "7".
class PandaSaver : public Saveable {
public:
    Ref<PandaAnimator> panda;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
        v("panda", panda);
    }

    std::string Save() override;

protected:
    void Load() override;
    void onStart() override;

private:
    PandaAnimator* target() const;
    std::optional<int32_t> _loaded;
};

class PandaCrowd : public Component {
public:
    void Idle();
    void Cheer();
    bool callOperation(std::string_view name) override;

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    Ref<Animator> _animator;
    glm::vec3 _home{0};
};

}  // namespace pa
