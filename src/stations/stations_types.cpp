/*
 * Enters the components of the stations into the type registry, each class under a text name. The
 * one function is a flat run of calls on the registry the caller passes in; it keeps nothing
 * itself, and no entry uses the result of another.
 */
#include "stations/stations_types.h"

#include "platform/content.h"
#include "stations/chopping.h"
#include "stations/chopping_animation_controller.h"
#include "stations/factory.h"
#include "stations/ice_block.h"
#include "stations/magic_orb.h"
#include "stations/grinding.h"
#include "stations/sawing.h"

namespace pa {

// The class and its quoted name are written separately, so the compiler cannot notice when they
// drift apart. Each name here is spelled exactly like its class; a renamed class keeps its old
// text name unless the string is changed as well.
void registerStationTypes(TypeRegistry& t) {
    t.component<ChoppingActivity>("ChoppingActivity");
    t.component<CuttableObject>("CuttableObject");
    t.component<ObjectCuttingController>("ObjectCuttingController");
    t.component<ChoppingStackUpgrader>("ChoppingStackUpgrader");
    t.component<ChoppingAnimationController>("ChoppingAnimationController");
    // The saw, its log and the falling slice are components in their own right and so have entries
    // of their own. SawingUpgrade has none: it is a plain struct that the upgrader holds by value
    // in its fields.
    t.component<SawingActivity>("SawingActivity");
    t.component<SawLog>("SawLog");
    t.component<LogSlice>("LogSlice");
    t.component<SawingActivitySaver>("SawingActivitySaver");
    t.component<SawingActivityUpgrader>("SawingActivityUpgrader");
    t.component<IceBlock>("IceBlock");
    t.component<ShatteringController>("ShatteringController");
    t.component<Shatter>("Shatter");
    t.component<IceMushroom>("IceMushroom");
    t.component<MagicOrb>("MagicOrb");
    t.component<MagicOrbSaver>("MagicOrbSaver");
    t.component<MagicWand>("MagicWand");
    t.component<MagicBolt>("MagicBolt");
    t.component<FairyMushroom>("FairyMushroom");
    t.component<FairyMushroomCollectible>("FairyMushroomCollectible");
    t.component<FairyUpgrader>("FairyUpgrader");
    t.component<DoRotate>("DoRotate");
    t.component<MaterialOffsetRotateEffect>("MaterialOffsetRotateEffect");
    t.component<RollingGrinder>("RollingGrinder");
    t.component<ConveyorBelt>("ConveyorBelt");
    t.component<GrinderFan>("GrinderFan");
    t.component<GrinderContainer>("GrinderContainer");
    t.component<Belts>("Belts");
    t.component<GrindingActivity>("GrindingActivity");
    t.component<GrinderProgressSaver>("GrinderProgressSaver");
    t.component<GrindingActivityUpgrader>("GrindingActivityUpgrader");
    t.component<FactoryInputArea>("FactoryInputArea");
    t.component<FactoryOutputArea>("FactoryOutputArea");
    t.component<SiloArea>("SiloArea");
    t.component<FactoryTransferItemsInStorage>("FactoryTransferItemsInStorage");
    t.component<FactoryInputActivity>("FactoryInputActivity");
    t.component<FactoryOutputActivity>("FactoryOutputActivity");
    t.component<SiloActivity>("SiloActivity");
    t.component<FactoryUpgradeCapacity>("FactoryUpgradeCapacity");
    t.component<FactoryUpgradeSpeed>("FactoryUpgradeSpeed");
    t.component<SiloUpgrade>("SiloUpgrade");
    t.component<StationUpgrader>("StationUpgrader");
}

}  // namespace pa
