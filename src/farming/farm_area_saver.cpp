/*
 * Turns a farm area into a stored record and back. Saving reads the initial activity, the plot
 * states, the finished enlargement steps, the next step's remaining price and the prepaid seeds
 * from the scene. Loading parses the record into a copy and then applies it in a fixed order,
 * because the pad that receives the price is known only after the finished steps are replayed.
 * Plots are matched by their position in scene order, so changing that order changes which plot
 * gets which state.
 */
#include "farming/farm_area_saver.h"

#include <algorithm>

#include "activities/activity.h"
#include "farming/farm_activities.h"
#include "farming/farm_enlargement.h"
#include "platform/log.h"

namespace pa {

void FarmAreaData::RecordData(const Activity* activity, const std::vector<PlantArea*>& plants) {
    currentActivity = activity ? activity->_activityName : std::string();
    areaStates.clear();
    // A null plot still takes a slot, as Empty, so the states after it keep their positions.
    for (const PlantArea* p : plants) areaStates.push_back(p ? p->state : GroundState::Empty);
    upgradesCount = 0;
    upgradePrice = 0;
    slicesInventory = 0;
    // Without an activity there is no object to read steps from, and the zeros set above stand.
    if (!activity) return;
    RecordSteps(activity->object());
    if (const auto* farming = activity->object().get<FarmingActivity>()) slicesInventory = farming->slicesInventory;
}

// Stores only how many steps are done, not which ones. Restoring replays that many from the front,
// so steps have to be done in order.
void FarmAreaData::RecordSteps(const GameObject& area) {
    upgradesCount = 0;
    for (const FarmAreaUpgrader* u : area.getAll<FarmAreaUpgrader>()) upgradesCount += u->IsUpgraded() ? 1 : 0;
    const FarmExtender* pad = NextPad(area);
    upgradePrice = pad ? pad->requiredResources : 0;
}

FarmExtender* FarmAreaData::NextPad(const GameObject& area) {
    // the pad of the first step not yet done; a done step's pad is on its way out
    for (FarmExtender* pad : area.getAllInChildren<FarmExtender>(true))
        if (pad->_farmAreaUpgrader && !pad->_farmAreaUpgrader->IsUpgraded()) return pad;
    return nullptr;
}

// The names must match the _activityName of the activities. Any other name, including an empty
// one, means planting.
FarmAreaData::ActivityType FarmAreaData::GetActivityType() const {
    if (currentActivity == "Grow") return ActivityType::Grow;
    if (currentActivity == "Release") return ActivityType::Release;
    return ActivityType::Farm;
}

std::vector<PlantArea*> FarmAreaSaver::Plots() const { return object().getAllInChildren<PlantArea>(true); }

std::string FarmAreaSaver::Save() {
    const ActivityArea* area = object().get<ActivityArea>();
    const Activity* initial = area ? area->_initialActivity.get() : nullptr;
    if (!initial) initial = object().get<FarmingActivity>();
    data.RecordData(initial, Plots());
    // RecordData returned early in this case, so the steps are read from this object instead.
    if (!initial) data.RecordSteps(object());
    return toJsonText(data);
}

void FarmAreaSaver::Load() {
    data.areaStates.clear();
    auto text = Register();
    if (!text || text->empty()) return;  // nothing stored: the authored field stands
    // Parsing works on a copy, so a record that fails halfway leaves data untouched.
    FarmAreaData read = data;
    std::string why;
    if (!fromJsonText(*text, read, &why)) {
        // kept aside before the next save writes the authored field over it
        KeepUnreadable("the farm record is " + why);
        Log::warn("Farm area " + SaveId() + ": saved record is unreadable (" + why + "); keeping the authored field");
        return;
    }
    data = std::move(read);
    restore();
}

void FarmAreaSaver::restore() {
    ActivityArea* area = object().get<ActivityArea>();
    auto* farming = object().get<FarmingActivity>();
    // Planting is the fallback when the recorded activity has no component on this area.
    Activity* initial = farming;
    switch (data.GetActivityType()) {
    case FarmAreaData::ActivityType::Grow:
        if (auto* g = object().get<GrowingActivity>()) initial = g;
        break;
    case FarmAreaData::ActivityType::Release:
        if (auto* r = object().get<ReleasingActivity>()) initial = r;
        break;
    default:
        break;
    }
    if (area && initial) area->_initialActivity = initial;

    const std::vector<PlantArea*> plots = Plots();
    bool clamped = false;
    // Only positions present on both sides are restored. With 9 plots and 6 saved states, the last
    // 3 plots keep their authored state; surplus saved states are ignored.
    const size_t n = std::min(plots.size(), data.areaStates.size());
    for (size_t i = 0; i < n; ++i) {
        int32_t s = int32_t(data.areaStates[i]);
        // The stored number may lie outside the enum, so it is checked as an integer before being
        // cast back.
        if (s < int32_t(GroundState::Empty) || s > int32_t(GroundState::Grown)) {
            s = std::clamp(s, int32_t(GroundState::Empty), int32_t(GroundState::Grown));
            clamped = true;
        }
        plots[i]->state = GroundState(s);
    }
    // redo the steps done, in order, as far as the field has steps
    const std::vector<FarmAreaUpgrader*> steps = object().getAll<FarmAreaUpgrader>();
    // With 3 steps in the field, a saved 5 becomes 3 and a saved -1 becomes 0, which keeps the
    // loop below within the list.
    const int32_t done = std::clamp(data.upgradesCount, 0, int32_t(steps.size()));
    if (done != data.upgradesCount) clamped = true;
    data.upgradesCount = done;
    for (int32_t i = 0; i < done; ++i) steps[size_t(i)]->Upgrade();
    if (data.upgradePrice > 0) {
        // This has to follow the upgrades above: NextPad skips finished steps, so an earlier call
        // could pick the pad of a step already paid for.
        if (FarmExtender* pad = FarmAreaData::NextPad(object())) {
            pad->RestorePrice(data.upgradePrice);
            // The pad may settle on another price than the saved one; comparing afterwards detects
            // that.
            if (pad->requiredResources != data.upgradePrice) clamped = true;
        }
    } else if (data.upgradePrice < 0) {
        clamped = true;
        data.upgradePrice = 0;
    }
    if (farming) {
        // at most one seed per plot is ever prepaid
        const int32_t most = int32_t(plots.size());
        // Hidden plots count towards the limit too, as Plots() includes them. With 9 plots, a
        // saved 12 becomes 9 and a negative number becomes 0.
        const int32_t seeds = std::clamp(data.slicesInventory, 0, most);
        if (seeds != data.slicesInventory) clamped = true;
        farming->slicesInventory = seeds;
    }
    if (clamped) Log::warn("Farm area " + SaveId() + ": saved values outside the field's ranges were clamped");
}

}  // namespace pa
