/*
 * Reads and raises activity levels against two limits, the unlocked count and the length of the
 * price list, and picks the button icon for a level. UpgradeActivity takes a purchase through
 * completeness, lock and funds in that order, then pays, stores the level and announces it. Saved
 * tables pass through OnLoaded, which turns negative numbers into 0, and the level and unlock
 * getters floor at 0 as well.
 */
#include "activities/upgrades.h"

#include <algorithm>

#include "platform/log.h"

namespace pa {

namespace {
void dropNegative(std::vector<UpgradeItem>& items, const std::string& what) {
    for (auto& it : items)
        if (it.value < 0) {
            Log::warn("Saved " + what + " of " + Log::quote(it.key) + " is negative; using 0");
            it.value = 0;
        }
}
}  // namespace

// ---- UnlockedUpgradesDataContext ----

int32_t UnlockedUpgradesDataContext::GetUnlocked(const std::string& activity) const {
    return data ? std::max((*data)[activity], 0) : 0;
}

void UnlockedUpgradesDataContext::UnlockUpgrade(const std::string& activity, int32_t count) {
    if (!data) {
        Log::error("Unlocked upgrades " + id + " have no table");
        return;
    }
    // The sum is made in 64 bits so it cannot overflow before the clamp: 2147483647 plus 1 stays
    // 2147483647, and 1 plus -3 gives -2 and is stored as 0.
    const int64_t next = int64_t(GetUnlocked(activity)) + int64_t(count);
    data->SetValue(activity, int32_t(std::clamp<int64_t>(next, 0, INT32_MAX)));
    ONUnlockedUpgrade.Invoke(activity);
}

void UnlockedUpgradesDataContext::UnlockUpgrades(const std::vector<std::string>& activities) {
    for (const auto& a : activities) UnlockUpgrade(a, 1);
}

void UnlockedUpgradesDataContext::OnLoaded(std::vector<UpgradeItem>& items) { dropNegative(items, "unlock count"); }

// ---- UpgradesDataContext ----

int32_t UpgradesDataContext::GetActivityLevel(const std::string& activity) const {
    return data ? std::max((*data)[activity], 0) : 0;
}

int32_t UpgradesDataContext::GetActivityMaxLevel(const std::string& activity) const {
    if (!upgradeCosts) return 0;
    return int32_t((*upgradeCosts)[activity].size());
}

bool UpgradesDataContext::CanUpgrade(const std::string& activity) const {
    const int32_t level = GetActivityLevel(activity);
    const int32_t unlocked = unlockedUpgrades ? unlockedUpgrades->GetUnlocked(activity) : 0;
    // With level 1, 2 unlocked and 3 prices this is true; at level 2 it is false until another
    // unlock, and without an unlocked table it is false throughout.
    return level < unlocked && level < GetActivityMaxLevel(activity);
}

// A 0 can also be a real price of 0, so ask CanUpgrade whether a level is for sale.
int64_t UpgradesDataContext::GetActivityCost(const std::string& activity) const {
    if (!data || !upgradeCosts || !CanUpgrade(activity)) return 0;
    const auto costs = (*upgradeCosts)[activity];
    const size_t level = size_t(GetActivityLevel(activity));
    return level < costs.size() ? std::max<int64_t>(costs[level], 0) : 0;
}

bool UpgradesDataContext::UpgradeActivity(const std::string& activity) {
    if (!data) {
        Log::error("Upgrades " + id + " have no table");
        return false;
    }
    const int32_t level = GetActivityLevel(activity);
    if (level >= GetActivityMaxLevel(activity)) {
        // nothing left to buy: no offer either, or an advert would grant nothing
        Log::info("Upgrade of " + activity + " is already complete");
        return false;
    }
    if (!CanUpgrade(activity)) {
        Log::info("Upgrade of " + activity + " is locked");
        return false;
    }
    const int64_t cost = GetActivityCost(activity);
    const int64_t coins = inventory ? inventory->GetCount(kCoin) : 0;
    // A missing inventory counts as too few coins. noFundEvent is raised just here, so a complete
    // or locked activity returns false without it.
    if (!inventory || coins < cost) {
        if (noFundEvent) noFundEvent->Invoke(activity);
        return false;
    }
    inventory->AddResource(kCoin, -cost);
    data->SetValue(activity, level + 1);
    // Invoked after the level is written, so listeners that read it get the new one.
    ONUpgradedActivity.Invoke(activity);
    return true;
}

void UpgradesDataContext::UnlockUpgrade(const std::string& activity, int32_t count) {
    if (unlockedUpgrades) unlockedUpgrades->UnlockUpgrade(activity, count);
    else Log::error("Upgrades " + id + " have no unlocked table");
}

void UpgradesDataContext::ShowUpgradesUI(const std::vector<std::string>& activities) {
    if (ONShowUpgrades.HasListeners()) ONShowUpgrades.Invoke(activities);
}

void UpgradesDataContext::OnLoaded(std::vector<UpgradeItem>& items) { dropNegative(items, "upgrade level"); }

// ---- ActionButtonIcons ----

bool ActionButtonIcons::HasIcons(const std::string& activity) const {
    const auto* icons = _items.find(activity);
    return icons && !icons->empty();
}

std::string ActionButtonIcons::GetIcon(const std::string& activity) const {
    const auto* icons = _items.find(activity);
    if (!icons || icons->empty()) return {};
    const int32_t level = _upgrades ? _upgrades->GetActivityLevel(activity) : 0;
    // With 3 icons, level 2 gives the third and level 3 falls back to the first.
    if (level >= 0 && size_t(level) < icons->size()) return (*icons)[size_t(level)];
    return (*icons)[0];
}

}  // namespace pa
