#include "stations/stations_types.h"

#include "platform/content.h"
#include "stations/chopping.h"
#include "stations/chopping_animation_controller.h"
#include "stations/grinding.h"
#include "stations/sawing.h"

namespace pa {

void registerStationTypes(TypeRegistry& t) {
    t.component<ChoppingActivity>("ChoppingActivity");
    t.component<CuttableObject>("CuttableObject");
    t.component<ObjectCuttingController>("ObjectCuttingController");
    t.component<ChoppingStackUpgrader>("ChoppingStackUpgrader");
    t.component<ChoppingAnimationController>("ChoppingAnimationController");
    t.component<SawingActivity>("SawingActivity");
    t.component<SawLog>("SawLog");
    t.component<LogSlice>("LogSlice");
    t.component<SawingActivitySaver>("SawingActivitySaver");
    t.component<SawingActivityUpgrader>("SawingActivityUpgrader");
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
}

}  // namespace pa
