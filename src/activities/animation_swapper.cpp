/*
 * Chooses which animation set the Animator uses. Inventory changes pick heavy or normal, but while
 * a listed activity runs the normal set is locked and those changes are ignored. The finish event
 * lifts the lock and the inventory is looked at again. The lock is _startedActivity, and _started
 * remembers whose finish counts.
 */
#include "activities/animation_swapper.h"

#include <algorithm>

#include "activities/activity.h"

namespace pa {

void AnimationControllerSwapper::onStart() {
    _animator = object().get<Animator>();
    // Falls back to an Animator on a child when this object has none.
    if (!_animator) _animator = object().getInChildren<Animator>(true);
    if (_inventory) _inventory->onResourcesUpdate.Add(this, [this] { UpdateAnimation(); });
    // The cast picks the Activity* overload, since the method name alone is ambiguous; onDestroy
    // must name the same one to remove it.
    if (_onPlayerStartActivity)
        _onPlayerStartActivity->AddListener(this, static_cast<void (AnimationControllerSwapper::*)(Activity*)>(
                                                      &AnimationControllerSwapper::OnPlayerStartActivity));
    if (_onPlayerFinishActivity)
        _onPlayerFinishActivity->AddListener(this, &AnimationControllerSwapper::OnPlayerEndActivity);
    UpdateAnimation();
}

void AnimationControllerSwapper::onDestroy() {
    if (_inventory) _inventory->onResourcesUpdate.Remove(this);
    if (_onPlayerStartActivity)
        _onPlayerStartActivity->RemoveListener(this, static_cast<void (AnimationControllerSwapper::*)(Activity*)>(
                                                         &AnimationControllerSwapper::OnPlayerStartActivity));
    if (_onPlayerFinishActivity)
        _onPlayerFinishActivity->RemoveListener(this, &AnimationControllerSwapper::OnPlayerEndActivity);
}

void AnimationControllerSwapper::use(const std::string& set) {
    if (Animator* a = _animator.get()) a->controller = set;
}

void AnimationControllerSwapper::UpdateAnimation() {
    if (_startedActivity) return;
    if (_inventory)
        for (const auto& r : carryResources)
            if (_inventory->GetCount(r) > 0) {
                use(_animatorcontrollerHeavy);
                return;
            }
    use(_animatorcontrollerNormal);
}

void AnimationControllerSwapper::OnPlayerStartActivity(Activity* activity) {
    if (!activity || !listed(activity->_activityName)) return;
    OnPlayerStartActivity(activity->_activityName);
    // Set after the call, because the name overload resets _started.
    _started = activity;
}

bool AnimationControllerSwapper::listed(const std::string& activityName) const {
    return std::find(_activityNames.begin(), _activityNames.end(), activityName) != _activityNames.end();
}

void AnimationControllerSwapper::OnPlayerStartActivity(const std::string& activityName) {
    if (!listed(activityName)) return;
    _startedActivity = true;
    // A start by name has no activity to ask, so the next finish event ends it.
    _started.reset();
    use(_animatorcontrollerNormal);
}

void AnimationControllerSwapper::OnPlayerEndActivity() {
    if (!_startedActivity) return;
    // Another activity's finish arrives on the same event; the lock stays while the remembered one
    // runs. If that activity is gone, the Ref is null and the lock is lifted.
    if (Activity* a = _started.get(); a && a->IsActivityRunning()) return;
    _startedActivity = false;
    _started.reset();
    UpdateAnimation();
}

}  // namespace pa
