#pragma once
// The three activities of a farm area, used in a fixed cycle: planting (with prepaid seeds),
// watering and harvesting. Each phase ends when no plot is left in its state; the area's
// initial activity is always the phase whose work is still to do.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "core/callback.h"
#include "core/event_channels.h"
#include "core/tutorial_channel.h"
#include "farming/plant_area.h"

namespace pa {

class IUpgradableActivity {
public:
    virtual ~IUpgradableActivity() = default;
    // The field was enlarged: take in the plots that became active.
    virtual void OnUpgrade() = 0;
};

// The seed payment reported to analytics ("gt_seeds_cost").
struct GtSeedsCost {
    std::string seeds_type;
    int32_t change_seeds = 0;
    int32_t seeds_left = 0;
    std::string automation;  // "auto": "self_auto" or "ai_auto"
    std::string method;
};

class FarmingActivity : public Activity, public IUpgradableActivity {
public:
    // Heard by the analytics bridge.
    static Callback<const GtSeedsCost&> onSeedsCost;

    std::vector<Ref<PlantArea>> Areas;
    Ref<Activity> _nextActivity;
    int32_t slicesInventory = 0;
    std::string _consumedResource;
    RequiredResourceSO* _requiredResource = nullptr;
    EventSO<>* _onNoEnoughResource = nullptr;
    std::string analytic_Map_name;

    template <class V>
    void fields(V& v) {
        Activity::fields(v);
        v("slicesInventory", slicesInventory);
        v("_consumedResource", _consumedResource);
        v("_requiredResource", _requiredResource);
        v("_onNoEnoughResource", _onNoEnoughResource);
        v("analytic_Map_name", analytic_Map_name);
    }

    bool CanStart() const { return IsActive(); }
    bool IsActive() const;
    int32_t GetAvailableAreasCount() const;
    void AddSlicesInventory(const std::string& automation);
    bool HasSeeds() const;  // prepaid or held
    static std::string SeedKind(const std::string& consumedResource);
    bool IsDone() const;

    void StartActivity() override;
    void FinishActivity() override;
    void OnEnterActivityArea() override;
    int32_t GetResourceCount() override;
    void OnUpgrade() override;

protected:
    void onCreate() override;

private:
    Routine WaitUntilDone();
    void showCount();
    mutable CountLookup seedsAt_;  // workers ask for the seeds every frame
};

class GrowingActivity : public Activity, public IUpgradableActivity {
public:
    std::vector<Ref<PlantArea>> _areas;
    Ref<Activity> _nextActivity;

    bool IsDone() const;
    void StartActivity() override;
    void FinishActivity() override;
    void OnEnterActivityArea() override;
    void OnUpgrade() override;

protected:
    void onCreate() override;

private:
    Routine WaitUntilDone();
};

class ReleasingActivity : public Activity, public IUpgradableActivity {
public:
    TutorialChannel* tutorial = nullptr;  // none: no tutorial
    std::vector<Ref<PlantArea>> _areas;
    Ref<Activity> _nextActivity;
    int32_t phase = -1;
    StringEventSO* _onResourceProduced = nullptr;
    int32_t count = 0;
    EventSO<int>* _harvestAdsEvent = nullptr;
    int32_t _ValueGainedFromAds = 0;

    template <class V>
    void fields(V& v) {
        v("tutorial", tutorial);
        Activity::fields(v);
        v("phase", phase);
        v("_onResourceProduced", _onResourceProduced);
        v("_harvestAdsEvent", _harvestAdsEvent);
        v("_ValueGainedFromAds", _ValueGainedFromAds);
    }

    bool IsDone() const;
    void CallHarvestAdsEvent();
    void StartActivity() override;
    void FinishActivity() override;
    void OnEnterActivityArea() override;
    void OnUpgrade() override;

protected:
    void onCreate() override;

private:
    Routine WaitUntilDone();
};

}  // namespace pa
