/*
 * Ties the economy classes to the names under which the type registry knows them. The headers
 * included here supply the class definitions that the registration templates are given, so a new
 * economy type needs both its header and a line in the function below.
 */
#include "economy/economy_types.h"

#include "economy/badge_ui.h"
#include "economy/away_earnings.h"
#include "economy/badges.h"
#include "economy/resource_basket.h"
#include "economy/rewards.h"
#include "economy/shop.h"
#include "economy/shop_ui.h"
#include "economy/upgrade_ui.h"
#include "economy/warehouse.h"
#include "economy/warehouse_ui.h"
#include "platform/content.h"

namespace pa {

// Every string equals its class name, but the two are separate: renaming a class leaves the
// registered name unchanged until the string is edited too.
void registerEconomyTypes(TypeRegistry& t) {
    t.component<AwayEarnings>("AwayEarnings");
    t.component<TreasureBoxReward>("TreasureBoxReward");
    t.component<UnlockTreasureBox>("UnlockTreasureBox");
    t.component<MaterialReward>("MaterialReward");
    t.component<HarvestAdsOffer>("HarvestAdsOffer");
    t.component<UpgradeButton>("UpgradeButton");
    t.component<UpgradesUI>("UpgradesUI");
    t.component<UpgradeCategoryButton>("UpgradeCategoryButton");
    t.component<UpgradesBuilding>("UpgradesBuilding");
    t.component<UpgradesPopup>("UpgradesPopup");
    // Data tables and contexts are registered with asset, while behaviours attached to game
    // objects use component. The badge tables here are dictionary objects that several components
    // can point to.
    t.asset<BadgesHolder>("BadgesHolder");
    t.asset<BadgesIcons>("BadgesIcons");
    t.asset<ResourceBadges>("ResourceBadges");
    t.asset<BadgesHolderDataContext>("BadgesHolderDataContext");
    t.component<BadgesController>("BadgesController");
    t.component<Badge>("Badge");
    t.component<BadgeItemUI>("BadgeItemUI");
    t.component<BadgesWindow>("BadgesWindow");
    t.component<BadgesButton>("BadgesButton");
    t.component<BadgeUnlockedNotificationWindow>("BadgeUnlockedNotificationWindow");
    t.asset<ShopItems>("ShopItems");
    t.component<Shop>("Shop");
    t.component<ShopUI>("ShopUI");
    t.component<Item>("Item");
    t.component<ItemPanel>("ItemPanel");
    t.asset<Warehouses>("Warehouses");
    t.component<Warehouse>("Warehouse");
    // The spelling is the same in the class and in the string; keep both in step.
    t.component<AIAchievmentChecker>("AIAchievmentChecker");
    t.component<HireWorker>("HireWorker");
    t.component<WorkerSpeed>("WorkerSpeed");
    t.component<WarehouseCapacity>("WarehouseCapacity");
    t.component<WarehouseWindow>("WarehouseWindow");
    t.component<WarehouseCapacityUI>("WarehouseCapacityUI");
    t.component<WarehousesUI>("WarehousesUI");
    t.component<WarehousesUIElement>("WarehousesUIElement");
    t.component<ClearWarehouse>("ClearWarehouse");
    t.component<ResourceBasket>("ResourceBasket");
}

}  // namespace pa
