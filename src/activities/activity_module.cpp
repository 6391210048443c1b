/*
 * Connects walkers to the areas they step into, and keeps a customer line for a service place. A
 * trigger looks for an ActivitiesController on the colliding object and passes it each area role
 * of its own object; the controller hands these on to its own list. QueueActivity subscribes its
 * area to a category on creation, and switches that area's availability as the line fills and
 * empties. The lists hold RoleRefs, which read null once the component behind them is gone.
 */
#include "activities/activity_module.h"

#include <algorithm>

#include "platform/log.h"

namespace pa {

// ---- ActivitiesController ----

void ActivitiesController::onCreate() {
    _controllers.clear();
    // The roles are collected once, at creation; a controller added to the object later is not
    // heard.
    for (auto* c : object().getAll<IActivityController>()) _controllers.push_back(detail::RoleRef<IActivityController>::of(c));
}

void ActivitiesController::OnActivityAreaEnter(IActivityArea* area) {
    auto list = _controllers;  // a controller may remove itself while hearing this
    for (auto& c : list)
        if (auto* p = c.get()) p->OnActivityAreaEnter(area);
}

void ActivitiesController::OnActivityAreaExit(IActivityArea* area) {
    auto list = _controllers;
    for (auto& c : list)
        if (auto* p = c.get()) p->OnActivityAreaExit(area);
}

// ---- ActivityAreaTrigger ----

void ActivityAreaTrigger::onCreate() {
    _areas.clear();
    for (auto* a : object().getAll<IActivityArea>()) _areas.push_back(detail::RoleRef<IActivityArea>::of(a));
}

void ActivityAreaTrigger::onTriggerEnter(Collider& other) {
    Ref<ActivitiesController> walker(other.object().get<ActivitiesController>());
    // Colliders without a controller are ignored, which is how props and other non-walkers are
    // filtered out.
    if (!walker) return;
    auto list = _areas;
    // Both ends are checked again on each pass, since an earlier callback may have destroyed the
    // area or the walker.
    for (auto& a : list)
        if (auto* p = a.get(); p && walker) walker->OnActivityAreaEnter(p);
}

void ActivityAreaTrigger::onTriggerExit(Collider& other) {
    Ref<ActivitiesController> walker(other.object().get<ActivitiesController>());
    if (!walker) return;
    auto list = _areas;
    for (auto& a : list)
        if (auto* p = a.get(); p && walker) walker->OnActivityAreaExit(p);
}

// ---- ActivityAreaSO ----

void ActivityAreaSO::onEnable() { _activityAreas.clear(); }

void ActivityAreaSO::prune() {
    // areas of an unloaded scene must not be handed out
    std::erase_if(_activityAreas, [](const detail::RoleRef<IActivityArea>& r) { return r.get() == nullptr; });
}

int32_t ActivityAreaSO::AvailableAreasCounts() const {
    int32_t n = 0;
    for (auto& r : _activityAreas)
        if (auto* a = r.get(); a && a->IsAvailable()) ++n;
    return n;
}

void ActivityAreaSO::SubscribeActivity(IActivityArea* area) {
    if (!area) return;
    // Dead entries go first, and an area already listed is not added twice, so it counts once in
    // the totals.
    prune();
    if (Contains(area)) return;
    _activityAreas.push_back(detail::RoleRef<IActivityArea>::of(area));
}

void ActivityAreaSO::UnsubscribeActivity(IActivityArea* area) {
    // Matches the raw pointer rather than get(), which reads null once the area's life has ended
    // and would then miss the entry.
    std::erase_if(_activityAreas, [area](const detail::RoleRef<IActivityArea>& r) { return r.ptr == area; });
    prune();
}

// Returns the first available area in subscription order, so earlier subscribers are preferred;
// null when none is free.
IActivityArea* ActivityAreaSO::FindAvailableActivity() const {
    for (auto& r : _activityAreas)
        if (auto* a = r.get(); a && a->IsAvailable()) return a;
    return nullptr;
}

bool ActivityAreaSO::Contains(IActivityArea* area) const {
    if (!area) return false;
    for (auto& r : _activityAreas)
        if (r.get() == area) return true;
    return false;
}

size_t ActivityAreaSO::SubscribedCount() const {
    size_t n = 0;
    for (auto& r : _activityAreas)
        if (r.get()) ++n;
    return n;
}

// ---- QueueActivity ----

void QueueActivity::onCreate() {
    // The capacity is the number of spots at creation; later changes to _queue do not alter it.
    _maxQueueLength = int32_t(_queue.size());
    _area = detail::RoleRef<IActivityArea>::of(object().get<IActivityArea>());
    if (!_area.get()) {
        Log::warn("QueueActivity " + object().name + " has no activity area on its object");
        return;
    }
    if (_activityCategory)
        _activityCategory->SubscribeActivity(_area.get());
    else
        Log::warn("QueueActivity " + object().name + " has no activity category");
}

void QueueActivity::onDestroy() {
    if (_activityCategory && _area.ptr) _activityCategory->UnsubscribeActivity(_area.ptr);
}

void QueueActivity::setAvailable(bool on) {
    if (auto* a = _area.get()) a->SetIsAvailable(on);
}

GameObject* QueueActivity::spot(int32_t index) const {
    if (index < 0 || size_t(index) >= _queue.size()) return nullptr;
    return _queue[size_t(index)].get();
}

GameObject* QueueActivity::ActivityTransform() const { return spot(_currentOrder); }

// The count includes the customer being served. With 3 spots, one served and two waiting, before
// is 3; the newcomer makes three waiting, so the area closes.
void QueueActivity::RegisterCustomer() {
    const int32_t before = _currentCustomersCount;
    _currentCustomersCount = before + 1;
    // full once the number waiting equals the number of waiting spots
    const int32_t waiting = _hasCustomer ? before : before + 1;
    if (waiting >= _maxQueueLength) setAvailable(false);
}

void QueueActivity::UpdateTarget(TargetUpdated onTargetUpdated) {
    // The customer hears its spot at once, before the order moves on; past the last spot the
    // pointer is null.
    if (onTargetUpdated) onTargetUpdated(_currentOrder, ActivityTransform());
    ++_currentOrder;
    // Stored even when empty, so the list keeps one entry per customer and its length stays in
    // step with _currentOrder.
    _queueTargetsActions.push_back(std::move(onTargetUpdated));
}

void QueueActivity::OnCustomerStartActivity() {
    _hasCustomer = true;
    if (_queueTargetsActions.empty()) {
        Log::warn("QueueActivity " + object().name + ": a customer started without waiting in the queue");
        return;
    }
    // The front entry belongs to whoever asked for a spot first, so customers must start in the
    // order they queued. With three waiting, the order drops from 3 to 2 and the two left are sent
    // to spots 0 and 1.
    _queueTargetsActions.pop_front();
    _currentOrder = std::max(_currentOrder - 1, 0);
    // everyone still waiting moves one spot forward; callbacks may re-enter, so walk a copy
    auto waiting = _queueTargetsActions;
    int32_t i = 0;
    for (auto& fn : waiting) {
        if (fn) fn(i, spot(i));
        ++i;
    }
}

void QueueActivity::OnCustomerFinishActivity() {
    _hasCustomer = false;
    _currentCustomersCount = std::max(_currentCustomersCount - 1, 0);
    // The served customer has left, so the count is now the number waiting. With 3 spots, going
    // from 4 to 3 leaves the area closed, and going from 3 to 2 opens it.
    if (_currentCustomersCount < _maxQueueLength) setAvailable(true);
}

}  // namespace pa
