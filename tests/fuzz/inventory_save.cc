// Any saved inventory text either loads (counts never negative) or is rejected with a log
// line, leaving the authored counts and a copy of the text under the backup key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/inventory.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (pa::Log::setQuiet(true), true);
    (void)quiet;
    auto prefs = pa::makeMemoryPrefs();
    pa::Services services;
    services.prefs = prefs.get();
    prefs->setString("Inventory", std::string(reinterpret_cast<const char*>(data), size));

    pa::ResourcesInventory table;
    table.services = &services;
    table._itemsList.push_back(pa::InventoryItem{"Coin", 30});
    table.onEnable();
    pa::InventoryDataContext inv;
    inv.services = &services;
    inv.playerPrefsKey = "Inventory";
    inv.data = &table;
    inv.onEnable();
    inv.Load();
    for (const auto& key : table.Keys())
        if (table[key] < 0) std::abort();
    inv.AddResource("Coin", 5);
    inv.Save();
    inv.Load();
    return 0;
}
