/*
 * Decides when the player standing in an area is offered its activity, and runs that activity from
 * start to finish. Trigger events reach ActivityArea, which counts the player's colliders and
 * passes entry and exit to its initial activity; the activity then announces them through the
 * area's event objects. Finishing goes back to the area, which offers the work again if the player
 * is still inside and the area is active. A resource activator can switch an area on and off as
 * the inventory changes.
 */
#include "activities/activity.h"

#include <algorithm>

#include "core/inventory.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "ui/vibration_manager.h"

namespace pa {

namespace {
bool isPlayer(const Collider& c) { return c.object().tag == "Player"; }
}  // namespace

// ---- ActivityArea ----

void ActivityArea::onStart() {
    // An Activate or Deactivate made before this start wins over the configured default. A
    // resource activator may already have decided, and _autoActive must not undo that.
    if (!_activationSet) _isActive = _autoActive;
    if (GameObject* o = activityOutline.get()) o->setActive(false);
    if (!_initialActivity) Log::warn("ActivityArea " + object().name + " has no initial activity");
}

void ActivityArea::Activate() {
    _isActive = true;
    _activationSet = true;
}

// Only closes the area to new offers: an activity already running goes on, and the player still
// counts as inside.
void ActivityArea::Deactivate() {
    _isActive = false;
    _activationSet = true;
}

void ActivityArea::showOutline(bool shown) {
    GameObject* o = activityOutline.get();
    if (!o) return;
    // a quick exit must not let the grow tween finish on a hidden ring
    scene().tweens().kill(o);
    if (shown) {
        o->setActive(true);
        scene().tweens().scale(o, glm::vec3(kOutlineShownScale), kOutlineTweenSeconds);
    } else {
        o->setActive(false);
        // Back to the hidden scale, so the next showing grows from there.
        o->setLocalScale(glm::vec3(kOutlineHiddenScale));
    }
    // Reached on both showing and hiding, but not by an area without an outline, which returned
    // above.
    VibrationManager::Haptic(services());
}

void ActivityArea::enterInitialActivity() {
    if (Activity* a = _initialActivity.get()) a->OnEnterActivityArea();
}

// Holds back the offer while the area is inactive. Leaving stops this routine by its name, so the
// name must match in both handlers.
Routine ActivityArea::WaitForArea() {
    co_await Wait::until([this] { return _isActive; });
    enterInitialActivity();
}

void ActivityArea::onTriggerEnter(Collider& other) {
    if (!isPlayer(other)) return;
    // A player is often made of several colliders. Only the first one in is the player
    // entering: a second one must not offer, prepay or start the work again.
    const bool alreadyIn = _inColliders > 0;
    // With two colliders the count goes 1, 2 on the way in and 1, 0 on the way out; only the first
    // 1 and the final 0 count as entering and leaving.
    _inColliders = std::max(_inColliders, 0) + 1;
    if (alreadyIn) return;
    showOutline(true);
    // Set before the activity is told, because OnStartActivity refuses to start unless the player
    // is in.
    _playerIn = true;
    if (_isActive)
        enterInitialActivity();
    else
        startRoutine(WaitForArea(), "WaitForArea");
}

void ActivityArea::onTriggerExit(Collider& other) {
    if (!isPlayer(other)) return;
    if (_inColliders <= 0) return;  // an exit we never counted in
    --_inColliders;
    if (_inColliders > 0) return;
    showOutline(false);
    stopRoutines("WaitForArea");
    // Cleared before the activity hears of the exit, so one that finishes in response is not
    // offered again.
    _playerIn = false;
    if (Activity* a = _initialActivity.get()) a->OnExitActivityArea();
}

void ActivityArea::OnFinishActivity() {
    if (_playerIn && _isActive) enterInitialActivity();
}

// Lets an operation be run by its name; false means the name is not known here.
bool ActivityArea::callOperation(std::string_view name) {
    if (name == "Activate") {
        Activate();
        return true;
    }
    if (name == "Deactivate") {
        Deactivate();
        return true;
    }
    return false;
}

// ---- Activity ----

ActivityArea* Activity::area() {
    // Looked up on demand, so the area is found even when a call arrives before onStart.
    if (!_area) _area = object().get<ActivityArea>();
    return _area.get();
}

void Activity::onStart() {
    _area = object().get<ActivityArea>();
    if (!_area) Log::warn("Activity " + object().name + " has no ActivityArea on its object");
}

void Activity::OnStartActivity() {
    ActivityArea* a = area();
    if (!a || !a->PlayerIn()) return;  // a button pressed after leaving starts nothing
    if (_isActivityRunning) return;    // a running activity is not restarted
    // Set before StartActivity, so a nested start is turned away and an activity that finishes at
    // once can clear it again.
    _isActivityRunning = true;
    StartActivity();
    if (a->_onStartActivity) a->_onStartActivity->Invoke(this);
}

void Activity::FinishActivity() {
    // Cleared first, because OnFinishActivity on the area may lead straight into the next start,
    // which a set flag would block. Finish listeners hear of the end before that new offer.
    _isActivityRunning = false;
    ActivityArea* a = area();
    if (!a) return;
    if (a->_onFinishActivity) a->_onFinishActivity->Invoke();
    a->OnFinishActivity();
}

void Activity::OnEnterActivityArea() {
    ActivityArea* a = area();
    if (a && a->_onPlayerEnterArea) a->_onPlayerEnterArea->Invoke(this);
}

void Activity::OnExitActivityArea() {
    ActivityArea* a = area();
    if (a && a->_onPlayerExitArea) a->_onPlayerExitArea->Invoke();
}

int32_t Activity::GetResourceCount() { return _inventory ? _inventory->GetCount(_producedResource) : 0; }

bool Activity::callOperation(std::string_view name) {
    if (name == "OnStartActivity") {
        OnStartActivity();
        return true;
    }
    return false;
}

// ---- InPlaceActivity ----

void InPlaceActivity::StartActivity() {
    if (_onDisableMovement) _onDisableMovement->Raise();
}

void InPlaceActivity::FinishActivity() {
    Activity::FinishActivity();
    // The finish may have started the next cycle at once (player still inside): then the
    // player must stay put.
    if (!_isActivityRunning && _onEnableMovement) _onEnableMovement->Raise();
}

// ---- ActivityAreaResourceActivator ----

void ActivityAreaResourceActivator::onStart() {
    _area = object().get<ActivityArea>();
    if (!_area) Log::warn("ActivityAreaResourceActivator " + object().name + " has no ActivityArea on its object");
    if (!_inventory) {
        Log::warn("ActivityAreaResourceActivator " + object().name + " has no inventory");
        return;
    }
    // Sets the state once from the current amount; later changes arrive through the subscription.
    UpdateArea();
    _inventory->onResourcesUpdate.Add(this, [this] { UpdateArea(); });
    // Remembers the inventory actually subscribed to, so onDestroy removes the listener from that
    // one. It stays null if onStart returned early.
    _listeningTo = _inventory;
}

void ActivityAreaResourceActivator::onDestroy() {
    if (_listeningTo) _listeningTo->onResourcesUpdate.Remove(this);
    _listeningTo = nullptr;
}

void ActivityAreaResourceActivator::UpdateArea() {
    ActivityArea* a = _area.get();
    if (!a || !_inventory) return;
    // Exactly enough is enough: with a need of 5, a count of 4 closes the area and 5 opens it.
    if (_inventory->GetCount(_resource) < _consumeAmount)
        a->Deactivate();
    else
        a->Activate();
}

// ---- TutorialSequenceActivity ----

bool TutorialSequenceActivity::callOperation(std::string_view name) {
    if (name == "StartTutorialActivity") {
        StartTutorialActivity();
        return true;
    }
    return false;
}

}  // namespace pa
