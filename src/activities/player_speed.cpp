#include "activities/player_speed.h"

#include <algorithm>

#include "activities/activity.h"

namespace pa {

void PlayerSpeedController::onCreate() {
    if (!_controller) _controller = object().get<ThirdPersonController>();
}

ThirdPersonController* PlayerSpeedController::controller() {
    if (!_controller) _controller = object().get<ThirdPersonController>();
    return _controller.get();
}

bool PlayerSpeedController::isSlow(const std::string& name) const {
    return std::find(_slowSpeedAreas.begin(), _slowSpeedAreas.end(), name) != _slowSpeedAreas.end();
}

void PlayerSpeedController::slow(Ref<Activity> activity, const std::string& name, bool manual) {
    ThirdPersonController* c = controller();
    if (!c) return;
    // never below zero: take only what is there, and remember it for the undo
    const float diff = std::max(0.0f, _normalSpeed - _slowSpeed);
    const float amount = std::clamp(diff, 0.0f, std::max(0.0f, c->MoveSpeed));
    c->MoveSpeed -= amount;
    _applied.push_back({std::move(activity), name, amount, manual});
}

void PlayerSpeedController::undo(size_t index) {
    if (ThirdPersonController* c = controller()) c->MoveSpeed += _applied[index].amount;
    _applied.erase(_applied.begin() + long(index));
}

void PlayerSpeedController::OnPlayerEnterArea(Activity* activity) {
    if (!activity) return;
    lastActivity = activity->_activityName;
    if (!isSlow(lastActivity)) return;
    // the same activity started again without a finish slows only once
    for (auto& a : _applied)
        if (a.activity.get() == activity) return;
    slow(Ref<Activity>(activity), lastActivity, false);
}

void PlayerSpeedController::OnPlayerEnterArea(const std::string& activityName) {
    lastActivity = activityName;
    if (isSlow(activityName)) slow({}, activityName, false);
}

void PlayerSpeedController::OnPlayerExitArea() {
    // The finish carries no activity: undo every recorded slowdown whose activity is no
    // longer running (the framework clears the flag before it announces the finish).
    bool undone = false;
    for (size_t i = _applied.size(); i-- > 0;) {
        const Applied& a = _applied[i];
        if (a.manual || !a.activity.lifeToken()) continue;
        Activity* act = a.activity.get();
        if (!act || !act->IsActivityRunning()) {
            undo(i);
            undone = true;
        }
    }
    if (undone) return;
    // Name-only starts: the finish ends the most recent one.
    for (size_t i = _applied.size(); i-- > 0;)
        if (!_applied[i].manual && !_applied[i].activity.lifeToken()) {
            undo(i);
            return;
        }
}

void PlayerSpeedController::Slowdown() { slow({}, "", true); }

void PlayerSpeedController::RestoreNormalSpeed() {
    for (size_t i = _applied.size(); i-- > 0;)
        if (_applied[i].manual) {
            undo(i);
            return;
        }
}

bool PlayerSpeedController::callOperation(std::string_view name) {
    if (name == "Slowdown") Slowdown();
    else if (name == "RestoreNormalSpeed") RestoreNormalSpeed();
    else return false;
    return true;
}

}  // namespace pa
