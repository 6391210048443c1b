/*
 * Registers the upgrade classes with the type registry under text names: the tables, data contexts
 * and icons as assets, the controller and screen parts as components. Each name is spelled like
 * its class, but renaming a class does not change the string.
 */
#include "economy/upgrade_types.h"

#include "activities/upgrades.h"
#include "economy/upgrade_ui.h"

namespace pa {

void registerUpgradeTypes(TypeRegistry& t) {
    t.asset<ActivityUpgrades>("ActivityUpgrades");
    t.asset<ActivityUpgradesCosts>("ActivityUpgradesCosts");
    t.asset<UpgradesDataContext>("UpgradesDataContext");
    t.asset<UnlockedUpgradesDataContext>("UnlockedUpgradesDataContext");
    t.asset<ActionButtonIcons>("ActionButtonIcons");
    t.component<UpgradesController>("UpgradesController");
    t.component<UpgradeButton>("UpgradeButton");
    t.component<UpgradesUI>("UpgradesUI");
    t.component<UpgradeCategoryButton>("UpgradeCategoryButton");
    t.component<UpgradesBuilding>("UpgradesBuilding");
    t.component<UpgradesPopup>("UpgradesPopup");
}

}  // namespace pa
