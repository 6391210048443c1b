#pragma once
// A hired chopper's or wizard's tools: the right one in the hand for the area it works, the
// swing, and the hits on whatever choppable object is in reach (into the worker's own pile).
#include <cstdint>
#include <string>

#include "activities/activity.h"
#include "activities/activity_animation_controller.h"
#include "activities/animator.h"
#include "platform/object.h"
#include "platform/physics.h"

namespace pa {

class IAIChopper;

class ChoppingAnimationController : public Component {
public:
    static constexpr const char* kChop = "Chop";
    static constexpr const char* kMine = "Mine";
    static constexpr const char* kHammer = "Hammer";
    static constexpr const char* kDone = "Done";
    static constexpr const char* kMagic = "Magic";
    static constexpr float kReach = 1.5f;
    static constexpr float kMagicRadius = 2.0f;
    static constexpr float kSwingSeconds = 0.5f;

    Ref<GameObject> axe, hammer, pickAxe;
    uint32_t treeMask = kAllLayers;
    Ref<GameObject> wand;  // carries a component implementing IMagicWand

    template <class V>
    void fields(V& v) {
        v("axe", axe);
        v("hammer", hammer);
        v("pickAxe", pickAxe);
        v("treeMask", treeMask);
        v("wand", wand);
    }

    void StartActivity(Activity* activity);
    void StopActivity();
    void ShowPicaxeTrail();
    void HidePicaxeTrail();
    bool IsWorking() const { return activityCoroutine != 0; }
    bool callOperation(std::string_view name) override;

protected:
    void onCreate() override;
    bool wantsUpdate() const override { return false; }

private:
    Routine ChopRoutine(Ref<ToolTrail> trail, std::string trigger);
    Routine MagicRoutine();
    void setTrigger(const char* name);
    void faceHorizontally(const glm::vec3& target);
    IAIChopper* chopper() const;

    Ref<Animator> characterAnimator;
    RoutineId activityCoroutine = 0;
};

}  // namespace pa
