#include "farming/farm_area_saver.h"

#include <algorithm>

#include "activities/activity.h"
#include "farming/farm_activities.h"
#include "platform/log.h"

namespace pa {

void FarmAreaData::RecordData(const Activity* activity, const std::vector<PlantArea*>& plants) {
    currentActivity = activity ? activity->_activityName : std::string();
    areaStates.clear();
    for (const PlantArea* p : plants) areaStates.push_back(p ? p->state : GroundState::Empty);
    upgradesCount = 0;  // no enlargement steps on this field yet
    upgradePrice = 0;   // and so no extension pad
    slicesInventory = 0;
    if (activity)
        if (const auto* farming = activity->object().get<FarmingActivity>()) slicesInventory = farming->slicesInventory;
}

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
    return toJsonText(data);
}

void FarmAreaSaver::Load() {
    data.areaStates.clear();
    auto text = Register();
    if (!text || text->empty()) return;  // nothing stored: the authored field stands
    FarmAreaData read = data;
    std::string why;
    if (!fromJsonText(*text, read, &why)) {
        Log::warn("Farm area " + SaveId() + ": saved record is unreadable (" + why + "); keeping the authored field");
        return;
    }
    data = std::move(read);
    restore();
}

void FarmAreaSaver::restore() {
    ActivityArea* area = object().get<ActivityArea>();
    auto* farming = object().get<FarmingActivity>();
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
    const size_t n = std::min(plots.size(), data.areaStates.size());
    for (size_t i = 0; i < n; ++i) {
        int32_t s = int32_t(data.areaStates[i]);
        if (s < int32_t(GroundState::Empty) || s > int32_t(GroundState::Grown)) {
            s = std::clamp(s, int32_t(GroundState::Empty), int32_t(GroundState::Grown));
            clamped = true;
        }
        plots[i]->state = GroundState(s);
    }
    if (data.upgradesCount != 0 || data.upgradePrice != 0) {
        // this field has no enlargement steps to redo
        clamped = true;
        data.upgradesCount = 0;
        data.upgradePrice = 0;
    }
    if (farming) {
        // at most one seed per plot is ever prepaid
        const int32_t most = int32_t(plots.size());
        const int32_t seeds = std::clamp(data.slicesInventory, 0, most);
        if (seeds != data.slicesInventory) clamped = true;
        farming->slicesInventory = seeds;
    }
    if (clamped) Log::warn("Farm area " + SaveId() + ": saved values outside the field's ranges were clamped");
}

}  // namespace pa
