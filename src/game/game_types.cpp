/*
 * Fills one TypeRegistry with the render and UI kit types, then with those of the game's folders,
 * by handing the same registry to one register function after another. The two place components
 * are added here directly, as no folder function covers them.
 */
#include "activities/activities_types.h"
#include "ads/ads_types.h"
#include "ai/ai_types.h"
#include "analytics/analytics_types.h"
#include "core/core_types.h"
#include "economy/economy_types.h"
#include "farming/farming_types.h"
#include "game/game.h"
#include "game/places.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "skins/skins_types.h"
#include "stacks/stacks_types.h"
#include "startup/startup_types.h"
#include "stations/stations_types.h"
#include "tutorial/tutorial_types.h"
#include "ui/ui_types.h"
#include "world/world_types.h"

namespace pa {

// Each folder registers its own types; static libraries drop objects nothing names, so no
// folder relies on registration by static initialisers.
void registerGameTypes(TypeRegistry& types) {
    registerRenderTypes(types);
    registerUiKitTypes(types);
    registerCoreTypes(types);
    registerAnalyticsTypes(types);
    registerAdsTypes(types);
    registerUiTypes(types);
    registerActivityTypes(types);
    registerStackTypes(types);
    registerEconomyTypes(types);
    registerFarmingTypes(types);
    registerStationTypes(types);
    registerAiTypes(types);
    registerWorldTypes(types);
    registerSkinTypes(types);
    registerTutorialTypes(types);
    registerStartupTypes(types);
    // PlayerTrigger and SeedStand come from game/places.h, so a further component declared there
    // needs its own line here as well.
    types.component<PlayerTrigger>("PlayerTrigger");
    types.component<SeedStand>("SeedStand");
}

}  // namespace pa
