/*
 * Registers the world's component types under their names, so the type registry knows them by
 * those strings. It also sets the hook through which farming code asks for an island's index,
 * answered by the Land lookup.
 */
#include "world/world_types.h"

#include "farming/farm_enlargement.h"
#include "world/extenders.h"
#include "world/island_extend_area.h"
#include "world/land.h"

namespace pa {

void registerWorldTypes(TypeRegistry& t) {
    // field pads report the island they stand on
    FarmExtender::landIndexOf = [](const GameObject& o) { return pa::landIndexOf(o); };
    t.component<Land>("Land");
    t.component<DoScale>("DoScale");
    t.component<SceneTrigger>("SceneTrigger");
    t.component<UlnockFirstIsland>("UlnockFirstIsland");
    t.component<IslandExtendArea>("IslandExtendArea");
    t.component<AreaExtender>("AreaExtender");
    t.component<PandaAreaExtender>("PandaAreaExtender");
    t.component<BuildingUnlocker>("BuildingUnlocker");
}

}  // namespace pa
