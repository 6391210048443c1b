// Any saved text under any of the island's keys (inventory, upgrades, shop, warehouse,
// basket) is either restored or rejected with a log line; the island plays on and saves.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/game.h"
#include "platform/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (pa::Log::setQuiet(true), true);
    (void)quiet;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto prefs = pa::makeMemoryPrefs();
    for (const char* key : {"Inventory", "Upgrades", "UnlockedUpgrades", "Shop", "Warehouse_Wheat",
                            "Warehouse_Wheat/Basket", "Wheat Field", "Carrot Field"})
        prefs->setString(key, text);
    pa::Engine engine(PA_CONTENT_DIR);
    engine.services().prefs = prefs.get();
    pa::registerGameTypes(engine.types());
    engine.loadAssets();
    if (engine.loadScene("Main")) {
        for (int i = 0; i < 20; ++i) engine.tick(1.0f / 60);
        engine.pause(true);
        engine.pause(false);
    }
    engine.quit();
    return 0;
}
