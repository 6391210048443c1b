#pragma once
// A farm area's progress across runs: which activity of its cycle is due, every plot's
// state, the prepaid seeds and (with enlargement) the steps done and the rest of the next
// step's price.
#include <cstdint>
#include <string>
#include <vector>

#include "core/save_system.h"
#include "farming/plant_area.h"

namespace pa {

class Activity;
class ActivityArea;
class FarmExtender;

// The stored record of one farm area.
struct FarmAreaData {
    std::string currentActivity;
    std::vector<GroundState> areaStates;
    int32_t upgradesCount = 0;
    int32_t slicesInventory = 0;
    int32_t upgradePrice = 0;

    template <class V>
    void fields(V& v) {
        v("currentActivity", currentActivity);
        v("areaStates", areaStates);
        v("upgradesCount", upgradesCount);
        v("slicesInventory", slicesInventory);
        v("upgradePrice", upgradePrice);
    }

    // Fills the record from the area's initial activity and its plots, hidden ones included.
    void RecordData(const Activity* activity, const std::vector<PlantArea*>& plants);
    enum class ActivityType { Farm, Grow, Release };
    // The extension pad of the area's next enlargement step, if it has one.
    static FarmExtender* NextPad(const GameObject& area);
    // The enlargement steps done and the rest of the next step's price.
    void RecordSteps(const GameObject& area);
    ActivityType GetActivityType() const;
};

class FarmAreaSaver : public Saveable {
public:
    FarmAreaData data;

    template <class V>
    void fields(V& v) {
        Saveable::fields(v);
    }

    std::string Save() override;
    // Every plot under the area, hidden ones included, in scene order.
    std::vector<PlantArea*> Plots() const;

protected:
    void Load() override;

private:
    void restore();
};

}  // namespace pa
