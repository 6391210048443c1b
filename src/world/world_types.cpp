#include "world/world_types.h"

#include "world/extenders.h"
#include "world/island_extend_area.h"
#include "world/land.h"
#include "world/spot_sign.h"

namespace pa {

void registerWorldTypes(TypeRegistry& t) {
    t.component<Land>("Land");
    t.component<DoScale>("DoScale");
    t.component<SceneTrigger>("SceneTrigger");
    t.component<UlnockFirstIsland>("UlnockFirstIsland");
    t.component<IslandExtendArea>("IslandExtendArea");
    t.component<AreaExtender>("AreaExtender");
    t.component<PandaAreaExtender>("PandaAreaExtender");
    t.component<BuildingUnlocker>("BuildingUnlocker");
    t.component<SpotSign>("SpotSign");
}

}  // namespace pa
