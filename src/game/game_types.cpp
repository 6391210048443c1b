#include "activities/activities_types.h"
#include "ads/ads_types.h"
#include "activities/activity_button.h"
#include "activities/movement.h"
#include "activities/player.h"
#include "ai/ai_farmer.h"
#include "core/core_types.h"
#include "economy/badges.h"
#include "economy/rewards.h"
#include "economy/shop.h"
#include "economy/upgrade_types.h"
#include "economy/warehouse.h"
#include "farming/farming_types.h"
#include "game/game.h"
#include "game/places.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "stacks/stacks_types.h"
#include "startup/startup_types.h"
#include "stations/chopping.h"
#include "ui/notices.h"
#include "ui/ui_types.h"
#include "world/world_types.h"

namespace pa {

void registerGameTypes(TypeRegistry& types) {
    registerRenderTypes(types);
    registerUiKitTypes(types);
    registerCoreTypes(types);
    registerActivityTypes(types);
    registerMovementTypes(types);
    registerPlayerTypes(types);
    registerActivityUiTypes(types);
    registerStackTypes(types);
    registerFarmingTypes(types);
    registerUpgradeTypes(types);
    registerBadgeTypes(types);
    registerChoppingTypes(types);
    registerShopTypes(types);
    registerWarehouseTypes(types);
    registerRewardTypes(types);
    registerAiTypes(types);
    registerUiTypes(types);
    registerStartupTypes(types);
    registerPlaceTypes(types);
    registerWorldTypes(types);
    registerAdsTypes(types);
}

}  // namespace pa
