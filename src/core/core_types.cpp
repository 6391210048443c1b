#include "core/core_types.h"

#include "core/catalogues.h"
#include "core/datasets.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"

namespace pa {

void registerCoreTypes(TypeRegistry& t) {
    registerEventChannelTypes(t);
    t.asset<ResourcesInventory>("ResourcesInventory");
    t.asset<InventoryDataContext>("InventoryDataContext");
    t.component<InventoryController>("InventoryController");
    t.asset<RequiredResourceSO>("RequiredResourceSO");
    t.asset<StringDataset>("StringDataset");
    t.asset<PrefabsDataset>("PrefabsDataset");
    t.asset<SaveableObject>("SaveableObject");
    t.component<SaveManager>("SaveManager");
    t.asset<ResourcesIcons>("ResourcesIcons");
    t.asset<ResourcesPrefab>("ResourcesPrefab");
    t.asset<ResourecUIlocations>("ResourecUIlocations");
    t.asset<AnimationCurveSO>("AnimationCurveSO");
}

}  // namespace pa
