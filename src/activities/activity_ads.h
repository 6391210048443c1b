#pragma once
// The tool boost of one boostable kind of work: a larger work radius for a while after a
// rewarded advert. Nothing of it is saved; a boost never outlives the run.
#include <string>

#include "platform/content.h"
#include "platform/object.h"

namespace pa {

class ToolsIconTimer;

class ActivityAdsSO : public Asset {
public:
    float radiusMultiplier = 2.0f;
    float defaultFarmingRadius = 1.0f;
    std::string goldenSprite;
    float radiusDuration = 300.0f;  // authored but not read: a boost always lasts kBoostSeconds
    float endRadiusTime = 0.0f;     // game time at which the boost ends
    std::string _activityName;
    Ref<ToolsIconTimer> toolsIconTimer;  // registers itself at run time
    std::string analytic_ad_position_Name;

    static constexpr float kBoostSeconds = 180.0f;

    template <class V>
    void fields(V& v) {
        v("radiusMultiplier", radiusMultiplier);
        v("defaultFarmingRadius", defaultFarmingRadius);
        v("goldenSprite", goldenSprite);
        v("radiusDuration", radiusDuration);
        v("endRadiusTime", endRadiusTime);
        v("_activityName", _activityName);
        v("analytic_ad_position_Name", analytic_ad_position_Name);
    }

    // A new run starts without a boost.
    void onEnable() override { endRadiusTime = 0.0f; }

    bool CanIncreaseRadius() const;
    void IncreaseFarmingRadius();
    bool IsActive() const;
    float GetRadiusMultiplier() const;

    // Seconds of game time since launch.
    float Now() const;
};

}  // namespace pa
