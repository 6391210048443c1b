#pragma once
// Switches the farmer between the normal and the heavy-carrying animation set by what the
// inventory holds; listed activities use the normal set while they run.
#include <string>
#include <vector>

#include "activities/animator.h"
#include "core/event_channels.h"
#include "core/inventory.h"

namespace pa {

class AnimationControllerSwapper : public Component {
public:
    std::string _animatorcontrollerNormal = "Normal";
    std::string _animatorcontrollerHeavy = "Heavy";
    std::vector<std::string> carryResources;
    InventoryDataContext* _inventory = nullptr;
    ActivityEventSO* _onPlayerStartActivity = nullptr;
    EventSO<>* _onPlayerFinishActivity = nullptr;
    std::vector<std::string> _activityNames;

    template <class V>
    void fields(V& v) {
        v("_animatorcontrollerNormal", _animatorcontrollerNormal);
        v("_animatorcontrollerHeavy", _animatorcontrollerHeavy);
        v("carryResources", carryResources);
        v("_inventory", _inventory);
        v("_onPlayerStartActivity", _onPlayerStartActivity);
        v("_onPlayerFinishActivity", _onPlayerFinishActivity);
        v("_activityNames", _activityNames);
    }

    void UpdateAnimation();
    void OnPlayerStartActivity(Activity* activity);
    void OnPlayerStartActivity(const std::string& activityName);
    // A finish while the listed activity he started is still running is work ending
    // elsewhere (a saw's batch): his working set stays.
    void OnPlayerEndActivity();
    bool startedActivity() const { return _startedActivity; }

protected:
    void onStart() override;
    void onDestroy() override;
    bool wantsUpdate() const override { return false; }

private:
    void use(const std::string& set);
    bool listed(const std::string& activityName) const;
    Ref<Animator> _animator;
    bool _startedActivity = false;
    Ref<Activity> _started;  // the listed activity that holds the normal set
};

}  // namespace pa
