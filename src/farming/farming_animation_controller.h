#pragma once
// A hired farmer's tools and work animations, and the planting, watering and cutting of the
// plots around it. Radii are fixed, every call is a worker's (no drop or pop sound), and
// harvested crops go into the worker's basket.
//
// Planting has no routine of its own: the worker's farming state calls FarmAreas() while the
// worker stands at the field (every frame, or from the planting animation). It is also
// reachable by name ("FarmAreas") for content bindings.
#include <string>

#include "platform/object.h"

namespace pa {

class Activity;
class Animator;
class ResourceBasket;

class FarmingAnimationController : public Component {
public:
    static constexpr const char* Farm = "Farm";
    static constexpr const char* Grow = "Grow";
    static constexpr const char* Release = "Release";
    static constexpr const char* Done = "Done";
    static constexpr float kReach = 1.0f;
    static constexpr float kFarmDelayStep = 0.05f;

    Ref<GameObject> mushroomBasket, sack, watercan, scissors;
    Ref<ResourceBasket> basket;
    Ref<GameObject> hand;
    uint32_t layerMask = 1u << 8;
    float growingRadius = 0.5f;

    template <class V>
    void fields(V& v) {
        v("mushroomBasket", mushroomBasket);
        v("sack", sack);
        v("watercan", watercan);
        v("scissors", scissors);
        v("basket", basket);
        v("hand", hand);
        v("layerMask", layerMask);
        v("growingRadius", growingRadius);
    }

    // A second start ends the work of the first before it begins its own.
    void StartActivity(Activity* activity);
    void StopActivity();
    void FarmAreas();
    bool callOperation(std::string_view name) override;  // "FarmAreas", "StopActivity"

    bool working() const { return _routine != 0; }
    Animator* characterAnimator() const { return _characterAnimator.get(); }

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine Watering();
    Routine Cutting();
    void plantAround(const glm::vec3& centre, float radius);
    void waterAround(const glm::vec3& centre, float radius);
    void cutAround(const glm::vec3& centre, float radius);
    void setTrigger(const char* name);

    Ref<Animator> _characterAnimator;
    RoutineId _routine = 0;
};

}  // namespace pa
