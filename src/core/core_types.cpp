/*
 * Tells the type registry which core classes exist, pairing each C++ type with the text name it is
 * registered under. It is one flat list and keeps no state of its own.
 */
#include "core/core_types.h"

#include "core/callback.h"
#include "core/catalogues.h"
#include "core/data_context.h"
#include "core/datasets.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "core/tables.h"
#include "platform/content.h"

namespace pa {

void registerCoreTypes(TypeRegistry& t) {
    t.asset<EventSO<>>("EventSO");
    t.asset<ActivityEventSO>("ActivityEventSO");
    t.asset<StringEventSO>("StringEventSO");
    t.asset<IntEventSO>("IntEventSO");
    t.asset<EventSO<int>>("EventSO<int>");
    t.asset<EventSO<std::string>>("EventSO<string>");
    t.asset<ResourcesInventory>("ResourcesInventory");
    t.asset<InventoryDataContext>("InventoryDataContext");
    // Components are registered through component() rather than asset(); in this list that applies
    // to InventoryController and SaveManager.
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
