#pragma once
// Farmer workers: hired at a warehouse, they walk their road to a farm area, plant, water
// and harvest it, carry the crop back in a basket and rest until they can start again.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ai/ai_state.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "farming/plant_area.h"
#include "activities/tool_targets.h"
#include "platform/object.h"
#include "platform/variables.h"

namespace pa {

class AIFarmer;
class AIActivityArea;
class ActivityArea;
class Activity;
class FarmingActivity;
class TalkingBubble;
class ResourceBasket;
class Warehouse;
class Warehouses;

// Resource type -> the farm area a worker of that resource runs.
using AIActivityAreaItem = RuntimeRecord<std::string, Ref<AIActivityArea>>;
class AIActivityAreas : public DictionaryObject<std::string, Ref<AIActivityArea>, AIActivityAreaItem> {
public:
    AIActivityArea* Get(const std::string& resource) const { return (*this)[resource].get(); }
};

// Marks a farm area that a worker can run; holds the farm half of the road.
class AIActivityArea : public Component {
public:
    AIActivityAreas* _aiActivityAreas = nullptr;
    std::string _resource;
    std::vector<Ref<GameObject>> RoadPoints;

    template <class V>
    void fields(V& v) {
        v("_aiActivityAreas", _aiActivityAreas);
        v("_resource", _resource);
        v("RoadPoints", RoadPoints);
    }

protected:
    void onCreate() override;
    void onTriggerEnter(Collider& other) override;
    bool wantsUpdate() const override { return false; }
};

// A character that steers by writing the direction its controller walks in.
class AIActor : public Component, public IWorker {
public:
    Vector3Variable* Direction = nullptr;

    // Heads for location; closer than about 0.32 (squared 0.1) it stands still.
    void MoveToLocation(const glm::vec3& location);
    void SetDirection(const glm::vec3& d) {
        if (Direction) Direction->Value = d;
    }
    glm::vec3 CurrentDirection() const { return Direction ? Direction->Value : glm::vec3(0); }

protected:
    void onCreate() override;
    // Each worker steers its own controller, even when copies of one template share an asset.
    void takeControllerDirection();
    std::unique_ptr<Vector3Variable> _ownDirection;
};

class AIFarmer : public AIActor {
protected:
    // what a waiting worker reads every frame, side by side: a crowd of workers does not fit
    // in the caches, so each line touched per worker counts
    std::unique_ptr<IAIState<AIFarmer>> _currentState;
    double _blockedSince = -1;
    bool _roadBlocked = false;
    bool _roadWarned = false;
    Ref<FarmingActivity> _farmingActivity;  // typed: asked every frame, no cast
    Ref<Warehouse> _warehouse;
    // the bubble tells when it may have shut: until then a waiting worker does not look at it
    bool _bubbleMayBeShut = true;
    const TalkingBubble* _bubbleWatched = nullptr;

public:
    Ref<TalkingBubble> _bubble;
    static constexpr const char* kNoResources = "There are no enough resources!";
    static constexpr const char* kWarehouseFull = "My warehouse is full!";
    static constexpr const char* kNoRoad = "I can't find the way to my farm!";

    Ref<AIActivityArea> ActivityArea;
    bool IsInArea = false;
    std::string _resource;
    Warehouses* _warehouses = nullptr;
    AIActivityAreas* _areas = nullptr;
    ActivityEventSO* _onPlayerEnterArea = nullptr;

    template <class V>
    void fields(V& v) {
        v("_resource", _resource);
        v("_warehouses", _warehouses);
        v("_areas", _areas);
        v("_onPlayerEnterArea", _onPlayerEnterArea);
        v("_bubble", _bubble);
    }

    // ---- what the states ask of the world (virtual so tests can stand in a fake farm) ----
    virtual glm::vec3 StartPosition() const;
    virtual glm::quat StartRotation() const;
    // The farm's phase, named by the activity its area offers next.
    virtual GroundState State() const;
    virtual bool IsAllPlantAreas(GroundState state) const;
    virtual bool GoToAreaWithState(GroundState state, glm::vec3& location) const;
    virtual bool CanStartFarming() const;  // enough seeds for every free plot
    virtual void StartFarming();
    virtual void StartWatering();
    virtual void StartHarvesting();
    virtual void StopWork();
    // Every frame of a farm phase: planting happens as the worker walks over the plots.
    virtual void WorkStep(GroundState phase);
    // Makes the farm area offer the activity of this phase next.
    virtual void SetPhase(GroundState phase);
    virtual bool IsAvailableWarehouseSpace() const;
    virtual bool BasketIsFull() const;
    virtual bool BasketHasResources() const;
    virtual void OpenTalkingBubble(std::string_view message);
    virtual void CloseTalkingBubble();
    // Opens the bubble again if the farmer walked it shut, keeping what it says.
    void KeepTalkingBubbleOpen();

    void EnterArea(AIActivityArea* area);
    const std::vector<glm::vec3>& Road() const { return _road; }
    void SetRoad(std::vector<glm::vec3> road) { _road = std::move(road); }
    // Nothing on the road leads into the farm area: the worker waits and says so.
    bool RoadBlocked() const { return _roadBlocked; }
    void SetRoadBlocked(bool blocked);
    // A blocked worker looks for its road again now and then: its points stood elsewhere
    // while their island was still growing in after a restart.
    static constexpr double kRoadRetrySeconds = 60.0;
    void RetryRoad();
    IAIState<AIFarmer>* CurrentState() const { return _currentState.get(); }
    void SetState(IAIState<AIFarmer>* s) { _currentState.reset(s); }
    // One frame of the state machine (update runs it).
    void Step();
    // Picks the first state once the road is known: delivering when the basket holds goods.
    void BeginWork();

    Warehouse* MyWarehouse() const { return _warehouse.get(); }
    ResourceBasket* Basket() const { return _basket.get(); }

protected:
    void onStart() override;
    void onEnable() override { _bubbleMayBeShut = true; }  // hidden while the worker was away?
    void update() override { Step(); }
    void onTriggerEnter(Collider& other) override;
    void buildRoad();
    Activity* phaseActivity(GroundState phase) const;

    Ref<Activity> _harvestActivity;
    Ref<Activity> _waterAcitivity;
    Ref<pa::ActivityArea> _area;
    Ref<ResourceBasket> _basket;
    std::vector<glm::vec3> _road;
};

// ---- states ----

class IdleState : public IAIState<AIFarmer> {
public:
    IAIState<AIFarmer>* DoState(AIFarmer& owner) override;
    bool InPlace() const { return _isInplace; }

private:
    bool _isInplace = false;
    const char* _said = nullptr;  // the reason the bubble gives, said once
};

class WaypointsMovementState : public IAIState<AIFarmer> {
public:
    IAIState<AIFarmer>* DoState(AIFarmer& owner) override;
    int NextPoint() const { return _nextPoint; }
    const std::vector<glm::vec3>& WayPoints() const { return _wayPoints; }

    // The first point ahead of position; none ahead: the road's first point.
    void GetFirstNextPoint(const glm::vec3& position);

protected:
    void init(AIFarmer& owner);
    virtual IAIState<AIFarmer>* NextState(AIFarmer& owner) {
        (void)owner;
        return nullptr;
    }
    virtual void SetupWaypoints(AIFarmer& owner) { _wayPoints = owner.Road(); }

    std::vector<glm::vec3> _wayPoints;
    Vector3Variable* _direction = nullptr;
    int _nextPoint = 0;
};

class GoToFarmState : public WaypointsMovementState {
public:
    explicit GoToFarmState(AIFarmer& owner) { init(owner); }

protected:
    IAIState<AIFarmer>* NextState(AIFarmer& owner) override;
};

class GoToWarehouseState : public WaypointsMovementState {
public:
    explicit GoToWarehouseState(AIFarmer& owner) { init(owner); }

protected:
    IAIState<AIFarmer>* NextState(AIFarmer& owner) override;
    void SetupWaypoints(AIFarmer& owner) override;
};

class FarmActivityState : public IAIState<AIFarmer> {
public:
    IAIState<AIFarmer>* DoState(AIFarmer& owner) override;
    GroundState WorksOn() const { return _state; }

protected:
    explicit FarmActivityState(GroundState s) : _state(s) {}
    virtual IAIState<AIFarmer>* NextState(AIFarmer& owner) = 0;
    virtual void OnStateExit(AIFarmer& owner) { owner.StopWork(); }
    GroundState _state;
};

class FarmingState : public FarmActivityState {
public:
    explicit FarmingState(AIFarmer& owner);

protected:
    IAIState<AIFarmer>* NextState(AIFarmer& owner) override;
    void OnStateExit(AIFarmer& owner) override;
};

class WateringState : public FarmActivityState {
public:
    explicit WateringState(AIFarmer& owner);

protected:
    IAIState<AIFarmer>* NextState(AIFarmer& owner) override;
    void OnStateExit(AIFarmer& owner) override;
};

class HarvestState : public FarmActivityState {
public:
    explicit HarvestState(AIFarmer& owner);

protected:
    IAIState<AIFarmer>* NextState(AIFarmer& owner) override;
    void OnStateExit(AIFarmer& owner) override;
};

}  // namespace pa
