/*
 * Runs a worker's round: waiting at the warehouse, walking to the farm, planting, watering,
 * harvesting, walking back and waiting again. The farm's phase on arrival decides which work state
 * comes first, and each state names its successor. Constructors already act on the owner, taking
 * up the road or starting an activity, so a state should be built only when it runs next. The two
 * walks share one path follower and differ in direction and successor.
 */
#include <limits>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/norm.hpp>

#include "ai/ai_farmer.h"
#include "platform/scene.h"

namespace pa {

// ---- IdleState ----

IAIState<AIFarmer>* IdleState::DoState(AIFarmer& owner) {
    // Comes before the RoadBlocked checks, so a road found again counts in this same frame.
    owner.RetryRoad();
    const bool seeds = owner.CanStartFarming();
    const bool space = owner.IsAvailableWarehouseSpace();
    if (seeds && space && !owner.RoadBlocked()) {
        owner.CloseTalkingBubble();
        return new GoToFarmState(owner);
    }
    // a waiting worker says why once; later frames only keep the bubble open
    const char* say = owner.RoadBlocked() ? AIFarmer::kNoRoad : !seeds ? AIFarmer::kNoResources : AIFarmer::kWarehouseFull;
    // Compares pointers, not text: the reasons are fixed constants, and _said starts null, so the
    // first waiting frame speaks.
    if (say != _said) {
        owner.OpenTalkingBubble(say);
        _said = say;
    } else {
        owner.KeepTalkingBubbleOpen();
    }

    if (!_isInplace) {
        GameObject& me = owner.object();
        const glm::vec3 to = owner.StartPosition() - me.position();
        if (glm::length(to) > 0.5f) {
            owner.SetDirection(to);
        } else {
            owner.scene().tweens().rotate(&me, owner.StartRotation(), 0.2f);
            // From here on this state no longer steers, and the turn is started once rather than
            // on every frame.
            _isInplace = true;
            owner.SetDirection(glm::vec3(0));
        }
    }
    return this;
}

// ---- road movement ----

void WaypointsMovementState::init(AIFarmer& owner) {
    _direction = owner.Direction;
    // init is called from the derived constructors because this call is virtual: made from the
    // base constructor, it would miss the reversed road of GoToWarehouseState. The points must be
    // filled before the first one is chosen.
    SetupWaypoints(owner);
    GetFirstNextPoint(owner.object().position());
}

void WaypointsMovementState::GetFirstNextPoint(const glm::vec3& position) {
    // No segment to measure: _nextPoint stays 0, so DoState walks to a single point or ends at
    // once on an empty road.
    if (_wayPoints.size() < 2) return;
    // Start from the segment nearest the worker, so a worker standing at the far end of a
    // reversed road does not first walk the whole road the wrong way.
    size_t nearest = 0;
    float best = std::numeric_limits<float>::max();
    for (size_t i = 0; i + 1 < _wayPoints.size(); ++i) {
        const glm::vec3 a = _wayPoints[i], b = _wayPoints[i + 1];
        const glm::vec3 ab = b - a;
        const float len2 = glm::dot(ab, ab);
        // Share of the segment at which it comes closest, held to 0..1. From (0,0,0) to (10,0,0)
        // with the worker at (4,0,3), t is 0.4 and the squared distance 9. A segment of zero
        // length uses its start, which avoids dividing by zero.
        const float t = len2 > 0 ? glm::clamp(glm::dot(position - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        const float d = glm::distance2(position, a + ab * t);
        // The small margin lets the earlier segment win a tie, as at a corner shared by two
        // segments.
        if (d < best - 1e-6f) {
            best = d;
            nearest = i;
        }
    }
    for (size_t i = nearest; i + 1 < _wayPoints.size(); ++i) {
        const glm::vec3 seg = _wayPoints[i + 1] - _wayPoints[i];
        // Negative means the segment's end lies behind: on a segment from x 0 to 10, a worker at x
        // 12 gets 10 * -2 and the search moves on.
        if (glm::dot(seg, _wayPoints[i + 1] - position) >= 0.0f) {
            _nextPoint = int(i + 1);
            if (_direction) _direction->Value = _wayPoints[i + 1] - position;
            return;
        }
    }
}

IAIState<AIFarmer>* WaypointsMovementState::DoState(AIFarmer& owner) {
    // An empty road (or one walked to its end) hands over at once instead of indexing past it.
    if (size_t(_nextPoint) >= _wayPoints.size()) return NextState(owner);
    const glm::vec3 pos = owner.object().position();
    // Squared, so a point counts as reached within 0.5. At most one point is passed per frame.
    if (glm::distance2(pos, _wayPoints[size_t(_nextPoint)]) <= 0.25f) {
        ++_nextPoint;
        if (size_t(_nextPoint) >= _wayPoints.size()) return NextState(owner);
    }
    owner.SetDirection(_wayPoints[size_t(_nextPoint)] - pos);
    return this;
}

IAIState<AIFarmer>* GoToFarmState::NextState(AIFarmer& owner) {
    if (!owner.IsInArea) {
        // The road never led into the farm: turning round at once would walk it for ever.
        owner.SetRoadBlocked(true);
        return new IdleState();
    }
    // The phase outlives a visit: a harvest cut short by a full basket leaves Grown, and the next
    // arrival resumes it.
    switch (owner.State()) {
        case GroundState::Grown: return new HarvestState(owner);
        case GroundState::Planted: return new WateringState(owner);
        default: return new FarmingState(owner);
    }
}

void GoToWarehouseState::SetupWaypoints(AIFarmer& owner) {
    _wayPoints.assign(owner.Road().rbegin(), owner.Road().rend());
}

IAIState<AIFarmer>* GoToWarehouseState::NextState(AIFarmer& owner) {
    (void)owner;
    return new IdleState();
}

// ---- farm work ----

IAIState<AIFarmer>* FarmActivityState::DoState(AIFarmer& owner) {
    glm::vec3 location;
    if (owner.GoToAreaWithState(_state, location)) {
        owner.WorkStep(_state);
        owner.MoveToLocation(location);
        return this;
    }
    // The exit must come first: it sets the farm's next phase, and the next state's constructor
    // starts its activity only if State already reports that phase.
    OnStateExit(owner);
    return NextState(owner);
}

FarmingState::FarmingState(AIFarmer& owner) : FarmActivityState(GroundState::Empty) { owner.StartFarming(); }
void FarmingState::OnStateExit(AIFarmer& owner) {
    FarmActivityState::OnStateExit(owner);
    // Set even if nothing was planted; with no plot to water, WateringState then ends on its first
    // frame.
    owner.SetPhase(GroundState::Planted);
}
IAIState<AIFarmer>* FarmingState::NextState(AIFarmer& owner) { return new WateringState(owner); }

WateringState::WateringState(AIFarmer& owner) : FarmActivityState(GroundState::Planted) { owner.StartWatering(); }
void WateringState::OnStateExit(AIFarmer& owner) {
    FarmActivityState::OnStateExit(owner);
    owner.SetPhase(GroundState::Grown);
}
IAIState<AIFarmer>* WateringState::NextState(AIFarmer& owner) { return new HarvestState(owner); }

HarvestState::HarvestState(AIFarmer& owner) : FarmActivityState(GroundState::Grown) { owner.StartHarvesting(); }
void HarvestState::OnStateExit(AIFarmer& owner) {
    FarmActivityState::OnStateExit(owner);
    // Plots still left over keep the phase at Grown, so they are harvested before anything new is
    // planted.
    if (owner.IsAllPlantAreas(GroundState::Empty)) owner.SetPhase(GroundState::Empty);
}
IAIState<AIFarmer>* HarvestState::NextState(AIFarmer& owner) { return new GoToWarehouseState(owner); }

}  // namespace pa
