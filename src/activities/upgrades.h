#pragma once
// Activity upgrade levels, their prices and how many levels each activity has unlocked.
// Levels are bought with coins one at a time; island extensions raise the unlocked counts.
#include <cstdint>
#include <string>
#include <vector>

#include "core/callback.h"
#include "core/event_channels.h"
#include "core/inventory.h"

namespace pa {

// activity name -> level (or, in the unlocked table, levels unlocked)
using UpgradeItem = KeyedRecord<std::string, int32_t, "activityType", "level">;
class ActivityUpgrades : public DictionaryObject<std::string, int32_t, UpgradeItem> {};

// activity name -> costs[i] = coins from level i to i+1
using UpgradeCostItem =
    KeyedRecord<std::string, std::vector<int32_t>, "activity", "costs", kRequired, kRequired | kNotNegative>;
class ActivityUpgradesCosts : public DictionaryObject<std::string, std::vector<int32_t>, UpgradeCostItem> {};

class UnlockedUpgradesDataContext : public DataContext<std::string, int32_t, UpgradeItem> {
public:
    int32_t GetUnlocked(const std::string& activity) const;
    void UnlockUpgrade(const std::string& activity, int32_t count);
    // One more level of each named activity, in order.
    void UnlockUpgrades(const std::vector<std::string>& activities);
    // After every unlock, so open upgrade buttons can drop their locked caption.
    Callback<std::string> ONUnlockedUpgrade;

protected:
    void OnLoaded(std::vector<UpgradeItem>& items) override;
};

class UpgradesDataContext : public DataContext<std::string, int32_t, UpgradeItem> {
public:
    Callback<std::string> ONUpgradedActivity;
    Callback<std::vector<std::string>> ONShowUpgrades;
    InventoryDataContext* inventory = nullptr;
    ActivityUpgradesCosts* upgradeCosts = nullptr;
    UnlockedUpgradesDataContext* unlockedUpgrades = nullptr;
    StringEventSO* noFundEvent = nullptr;

    static constexpr const char* kCoin = "Coin";

    template <class Vis>
    void fields(Vis& v) {
        DataContext::fields(v);
        v("inventory", inventory);
        v("upgradeCosts", upgradeCosts);
        v("unlockedUpgrades", unlockedUpgrades);
        v("noFundEvent", noFundEvent);
    }

    int32_t GetActivityLevel(const std::string& activity) const;
    int32_t GetActivityMaxLevel(const std::string& activity) const;
    bool CanUpgrade(const std::string& activity) const;
    // The price of the next level; 0 where no level can be bought.
    int64_t GetActivityCost(const std::string& activity) const;
    // Buys one level when CanUpgrade allows it and the coins suffice; otherwise raises
    // noFundEvent, except at the maximum level where there is nothing to offer.
    bool UpgradeActivity(const std::string& activity);
    void UnlockUpgrade(const std::string& activity, int32_t count);
    void ShowUpgradesUI(const std::vector<std::string>& activities);

protected:
    void OnLoaded(std::vector<UpgradeItem>& items) override;
};

class UpgradesController : public DataController<std::string, int32_t, UpgradeItem> {};

// activity name -> icons (sprite names), one per upgrade level
using ActionButtonIconsItem = KeyedRecord<std::string, std::vector<std::string>, "_activity", "_icons">;

class ActionButtonIcons : public DictionaryObject<std::string, std::vector<std::string>, ActionButtonIconsItem> {
public:
    UpgradesDataContext* _upgrades = nullptr;
    template <class Vis>
    void fields(Vis& v) {
        DictionaryObject::fields(v);
        v("_upgrades", _upgrades);
    }
    // The icon of the activity's current level, the first icon past the list's end, and
    // an empty name for an activity without icons.
    std::string GetIcon(const std::string& activity) const;
    bool HasIcons(const std::string& activity) const;
};

}  // namespace pa
