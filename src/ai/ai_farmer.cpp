/*
 * Ties a worker to its warehouse and farm, and answers what its states ask of the world. onStart
 * looks both up by resource, finds the activities under the farm, builds the road and picks the
 * first state; after that Step runs the current state once a frame and swaps in its successor. The
 * farm's phase is not stored in the worker: it is the activity the area offers next, so State,
 * SetPhase and phaseActivity must agree. Steering goes through a direction variable that the
 * worker owns and its controller reads.
 */
#include "ai/ai_farmer.h"

#include "activities/activity.h"
#include "activities/movement.h"
#include "economy/resource_basket.h"
#include "economy/warehouse.h"
#include "farming/farm_activities.h"
#include "farming/farming_animation_controller.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/scene.h"
#include "ui/notices.h"
#include "ui/window.h"

namespace pa {

// ---- AIActivityArea ----

void AIActivityArea::onCreate() {
    // A worker looks this entry up once, in its onStart, by the same resource string, so the area
    // has to be registered before then.
    if (_aiActivityAreas) _aiActivityAreas->SetValue(_resource, Ref<AIActivityArea>(this));
    else Log::error("Farm area " + object().name + " has no AIActivityAreas registry: no worker can find it");
}

void AIActivityArea::onTriggerEnter(Collider& other) {
    if (AIFarmer* f = other.object().get<AIFarmer>()) f->EnterArea(this);
}

// ---- AIActor ----

void AIActor::takeControllerDirection() {
    auto* c = object().get<ThirdPersonController>();
    // Made once and kept, so a second call hands the controller the same variable and pointers
    // already taken from Direction stay good.
    if (!_ownDirection) _ownDirection = std::make_unique<Vector3Variable>();
    if (c) c->Direction = _ownDirection.get();
    Direction = _ownDirection.get();
}

void AIActor::onCreate() { takeControllerDirection(); }

void AIActor::MoveToLocation(const glm::vec3& location) {
    glm::vec3 d = location - object().position();
    // The length is squared and includes height: 0.3 away gives 0.09 and stops, 0.35 gives 0.1225
    // and walks on.
    if (glm::dot(d, d) < 0.1f) d = glm::vec3(0);
    SetDirection(d);
}

// ---- AIFarmer ----

void AIFarmer::onStart() {
    // A missing warehouse or farm area is logged but does not end the worker. CanStartFarming or
    // IsAvailableWarehouseSpace then answers false, which keeps IdleState waiting.
    _warehouse = _warehouses ? _warehouses->Get(_resource) : nullptr;
    ActivityArea = _areas ? _areas->Get(_resource) : nullptr;
    if (!_warehouse) Log::error("Worker " + object().name + ": no warehouse for " + _resource);
    if (!ActivityArea) Log::error("Worker " + object().name + ": no farm area for " + _resource);

    _basket = object().getInChildren<ResourceBasket>(true);
    if (_basket) _basket->MyWarehouse = _warehouse.get();
    // Taken again in case the controller's Direction was replaced since onCreate. It must come
    // before BeginWork, because a walking state copies the pointer when it is built.
    takeControllerDirection();

    if (ActivityArea) {
        GameObject& farm = ActivityArea->object();
        _farmingActivity = farm.getInChildren<FarmingActivity>(true);
        _waterAcitivity = farm.getInChildren<GrowingActivity>(true);
        _harvestActivity = farm.getInChildren<ReleasingActivity>(true);
        _area = farm.getInChildren<pa::ActivityArea>(true);
    }
    // The road comes first: BeginWork tests it for emptiness, and a delivery state copies it in
    // its constructor.
    buildRoad();
    BeginWork();
}

void AIFarmer::BeginWork() {
    if (_road.empty()) SetRoadBlocked(true);
    // Goods in the basket are delivered first. With an empty road that state ends on its first
    // frame and turns into IdleState.
    if (BasketHasResources()) {
        _currentState = std::make_unique<GoToWarehouseState>(*this);
    } else {
        _currentState = std::make_unique<IdleState>();
        if (_basket) _basket->object().setActive(false);
    }
}

void AIFarmer::buildRoad() {
    // Warehouse points come first and farm points after them, so the road runs from warehouse to
    // farm; GoToWarehouseState walks it reversed. Unset points are skipped.
    std::vector<glm::vec3> authored;
    if (_warehouse)
        for (auto& p : _warehouse->RoadPoints)
            if (p) authored.push_back(p->position());
    if (ActivityArea)
        for (auto& p : ActivityArea->RoadPoints)
            if (p) authored.push_back(p->position());
    // With a navigation mesh each leg follows the walkable ground.
    _road.clear();
    for (size_t i = 0; i < authored.size(); ++i) {
        if (i == 0) {
            _road.push_back(authored[0]);
            continue;
        }
        auto leg = FindWalkPath(scene(), authored[i - 1], authored[i]);
        // Starts at 1 because the road already ends at authored[i - 1].
        for (size_t k = 1; k < leg.size(); ++k) _road.push_back(leg[k]);
        // Puts the exact authored point at the end of the leg; the next leg relies on it when it
        // skips its own first point.
        _road.back() = authored[i];
    }
}

void AIFarmer::SetRoadBlocked(bool blocked) {
    // Only the change from open to blocked takes the time, so repeated calls do not push the next
    // retry back. The warning comes once for the worker's whole life.
    if (blocked && !_roadBlocked) {
        if (!_roadWarned)
            Log::warn("Worker " + object().name + (_road.empty() ? " has no road to its farm"
                                                                  : "'s road ends outside its farm area") +
                      "; it waits at its warehouse");
        _roadWarned = true;
        _blockedSince = services().clock.time();
    }
    _roadBlocked = blocked;
}

void AIFarmer::RetryRoad() {
    if (!_roadBlocked || services().clock.time() - _blockedSince < kRoadRetrySeconds) return;
    buildRoad();
    // Cleared before the check below because SetRoadBlocked stamps the time only on a change:
    // blocked at 100, retried at 160, and if the road is still empty the next try is due at 220.
    _roadBlocked = false;
    if (_road.empty()) SetRoadBlocked(true);
}

void AIFarmer::Step() {
    if (!_currentState) return;
    IAIState<AIFarmer>* next = _currentState->DoState(*this);
    // The comparison is needed: resetting the unique_ptr to the pointer it already holds would
    // delete the running state. A null result keeps the current state too.
    if (next && next != _currentState.get()) _currentState.reset(next);
}

void AIFarmer::EnterArea(AIActivityArea* area) {
    if (area && area == ActivityArea.get()) {
        IsInArea = true;
        // Arriving proves that the road leads here, which lifts the block; a worker with no road
        // stays blocked even if it stands in the area.
        if (!_road.empty()) _roadBlocked = false;
    }
}

void AIFarmer::onTriggerEnter(Collider& other) {
    if (other.object().tag != "Warehouse") return;
    Warehouse* w = other.object().getInParent<Warehouse>(true);
    // Only the worker's own warehouse takes the goods; touching another one leaves the basket as
    // it is.
    if (!w || w != _warehouse.get() || !_basket) return;
    // An empty basket has nothing to hand over.
    if (_basket->HasResources()) w->AddResources(_basket->Amount());
    // Must follow the hand-over, which reads the amount from the basket.
    _basket->Empty();
    _basket->object().setActive(false);
}

glm::vec3 AIFarmer::StartPosition() const {
    return _warehouse ? _warehouse->WorkerSpawnPosition() : object().position();
}
glm::quat AIFarmer::StartRotation() const {
    return _warehouse ? _warehouse->WorkerSpawnRotation() : object().rotation();
}

GroundState AIFarmer::State() const {
    if (!_area) return GroundState::Empty;
    Activity* next = _area->_initialActivity.get();
    // The null test matters: without it, an area offering nothing on a farm with no watering
    // activity would compare null with null and read as Planted.
    if (next && next == _waterAcitivity.get()) return GroundState::Planted;
    if (next && next == _harvestActivity.get()) return GroundState::Grown;
    return GroundState::Empty;
}

Activity* AIFarmer::phaseActivity(GroundState phase) const {
    switch (phase) {
        case GroundState::Planted: return _waterAcitivity.get();
        case GroundState::Grown: return _harvestActivity.get();
        default: return _farmingActivity.get();
    }
}

void AIFarmer::SetPhase(GroundState phase) {
    // State reads this pointer back, so the start methods, which check State first, refuse to run
    // until the matching phase is set.
    if (_area) _area->_initialActivity = phaseActivity(phase);
}

// Unset plots are passed over, so a farm without plots counts as uniform in any state, while a
// missing farming activity gives false.
bool AIFarmer::IsAllPlantAreas(GroundState state) const {
    auto* farming = _farmingActivity.get();
    if (!farming) return false;
    for (auto& p : farming->Areas)
        if (p && p->state != state) return false;
    return true;
}

bool AIFarmer::GoToAreaWithState(GroundState state, glm::vec3& location) const {
    // Preset to the worker's own place, so a caller that steers by it after a false result would
    // stand still.
    location = object().position();
    // Work ends when the farm's phase has moved on or the basket is full, whatever the plots hold.
    if (state != State() || BasketIsFull()) return false;
    auto* farming = _farmingActivity.get();
    if (!farming) return false;
    // Takes the first match in list order, not the nearest plot.
    for (auto& p : farming->Areas)
        if (p && p->state == state) {
            location = p->object().position();
            return true;
        }
    return false;
}

bool AIFarmer::CanStartFarming() const {
    auto* farming = _farmingActivity.get();
    return farming && farming->CanStart();
}

void AIFarmer::StartFarming() {
    if (State() != GroundState::Empty) return;
    auto* farming = _farmingActivity.get();
    if (!farming) return;
    farming->AddSlicesInventory("ai_auto");
    if (auto* c = object().get<FarmingAnimationController>()) c->StartActivity(farming);
    // If the area already reports someone inside, the entry call is made by hand, unless the
    // activity is running by now.
    if (_area && _area->PlayerIn() && !farming->IsActivityRunning()) farming->OnEnterActivityArea();
}

void AIFarmer::StartWatering() {
    if (State() != GroundState::Planted) return;
    if (auto* c = object().get<FarmingAnimationController>()) c->StartActivity(_waterAcitivity.get());
}

void AIFarmer::StartHarvesting() {
    if (State() != GroundState::Grown) return;
    if (auto* c = object().get<FarmingAnimationController>()) c->StartActivity(_harvestActivity.get());
}

void AIFarmer::StopWork() {
    if (auto* c = object().get<FarmingAnimationController>()) c->StopActivity();
}

void AIFarmer::WorkStep(GroundState phase) {
    if (phase != GroundState::Empty) return;
    // Without seeds it waits by the plot: nothing can start until seeds arrive.
    auto* farming = _farmingActivity.get();
    if (farming && !farming->HasSeeds()) return;
    if (auto* c = object().get<FarmingAnimationController>()) c->FarmAreas();
}

// Missing parts answer differently: no warehouse means no space, so the worker waits, while no
// basket means neither full nor loaded, so field work can go on.
bool AIFarmer::IsAvailableWarehouseSpace() const { return _warehouse && _warehouse->RemainingStorage() > 0; }
bool AIFarmer::BasketIsFull() const { return _basket && _basket->IsFull(); }
bool AIFarmer::BasketHasResources() const { return _basket && _basket->HasResources(); }

void AIFarmer::OpenTalkingBubble(std::string_view message) {
    if (!_bubble) return;
    _bubble->Message(std::string(message));
    KeepTalkingBubbleOpen();
}

void AIFarmer::KeepTalkingBubbleOpen() {
    // nothing shut it since the last look: it stands open
    if (!_bubbleMayBeShut && _bubble.raw() == _bubbleWatched) return;
    TalkingBubble* b = _bubble.get();
    if (!b) return;
    // Cleared before the watch is set, so a shutting reported from then on is not wiped out.
    _bubbleMayBeShut = false;
    _bubbleWatched = b;
    b->watchShut(&_bubbleMayBeShut, life());
    GameObject& o = b->object();
    if (!o.activeSelf()) o.setActive(true);
    if (BubbleWindow* w = b->_window.get(); w && !w->IsOpen()) w->Open();
}

void AIFarmer::CloseTalkingBubble() {
    if (_bubble && _bubble->object().activeSelf()) _bubble->object().setActive(false);
}

}  // namespace pa
