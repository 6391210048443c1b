#pragma once
// The player's inventory as content makes it: a table and its data context, not yet enabled
// (wire stack capacities or other references, then enableAssets).
#include <string>
#include <utility>

#include "core/inventory.h"

namespace pa::test {

// (table, data context), for std::tie
using InventoryAssets = std::pair<ResourcesInventory*, InventoryDataContext*>;

inline InventoryAssets addInventory(AssetDb& db, const std::string& playerPrefsKey = "inv") {
    auto* table = db.add("Resources", std::make_unique<ResourcesInventory>());
    auto* inv = db.add("Inventory", std::make_unique<InventoryDataContext>());
    inv->playerPrefsKey = playerPrefsKey;
    inv->data = table;
    return {table, inv};
}

}  // namespace pa::test
