/*
 * Registers the farming components under the names the type registry knows them by; each name is
 * spelled like its class.
 */
#include "farming/farming_types.h"

#include "economy/resource_basket.h"
#include "farming/farm_activities.h"
#include "farming/farm_area_saver.h"
#include "farming/farm_enlargement.h"
#include "farming/farming_animation_controller.h"
#include "farming/panda_animator.h"
#include "farming/plant_area.h"

namespace pa {

void registerFarmingTypes(TypeRegistry& t) {
    t.component<PlantArea>("PlantArea");
    // Registered on its own although it extends PlantArea, so that a name leads to the bamboo
    // overrides of the harvest steps.
    t.component<BambooPlantArea>("BambooPlantArea");
    t.component<BambooPlant>("BambooPlant");
    t.component<TextureBlendEffect>("TextureBlendEffect");
    t.component<FarmingActivity>("FarmingActivity");
    t.component<GrowingActivity>("GrowingActivity");
    t.component<ReleasingActivity>("ReleasingActivity");
    t.component<FarmingAnimationController>("FarmingAnimationController");
    t.component<PandaAnimator>("PandaAnimator");
    t.component<FarmAreaSaver>("FarmAreaSaver");
    t.component<FarmAreaUpgrader>("FarmAreaUpgrader");
    t.component<FarmExtender>("FarmExtender");
}

}  // namespace pa
