// Any saved text under any of the island's keys (inventory, upgrades, shop, warehouse,
// basket) is either restored or rejected with a log line; the island plays on and saves.
//
// Building the whole island took nearly all of an input's time, so it is built once per
// process. Each input gets the store as it stood after that build plus its text, the
// inventory and upgrade tables back at their authored records and loaded from it, and new
// copies of the places that read it (shop, warehouse, the two fields), built from the
// island's own scene and wired to the rest of it; what the previous input left in the world
// is removed first. The few references the rest of the island holds to those places (the
// warehouse window's rows, two screen anchors, the tutorial) stay empty for the copies: only
// a player walking in uses them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "activities/upgrades.h"
#include "core/inventory.h"
#include "game/game.h"
#include "platform/log.h"

namespace {

const char* const kKeys[] = {"Inventory",      "Upgrades",      "UnlockedUpgrades",
                             "Shop",           "Warehouse_Wheat", "Warehouse_Wheat/Basket",
                             "Wheat Field",    "Carrot Field"};
// the places that read those keys, by their ids in the scene
const std::set<std::string> kPlaces = {"shop", "warehouse", "wheatField", "carrotField"};

struct Island {
    std::unique_ptr<pa::PrefsStore> prefs = pa::makeMemoryPrefs();  // outlives the engine
    pa::Engine engine{PA_CONTENT_DIR};
    pa::Json places;                             // their part of the scene document
    std::vector<pa::Ref<pa::GameObject>> kept;   // the rest of the island, as built
    std::map<std::string, pa::PrefValue> stored;  // the store after the build

    Island() {
        pa::Log::setQuiet(true);
        engine.services().prefs = prefs.get();
        pa::registerGameTypes(engine.types());
        engine.loadAssets();
        const std::string file = std::string(PA_CONTENT_DIR) + "/scenes/Main.json";
        std::string err;
        auto doc = pa::readJsonFile(file, &err);
        if (!doc || !engine.loadScene("Main")) std::abort();
        places = pa::Json{{"objects", pa::Json::array()}};
        for (const pa::Json& o : (*doc)["objects"])
            if (kPlaces.count(o.value("id", std::string()))) places["objects"].push_back(o);
        if (places["objects"].size() != kPlaces.size()) std::abort();
        tick(20);
        for (auto& o : scene().objects()) {
            if (o->parent() || o->destroyPending()) continue;
            if (kPlaces.count(o->contentId))
                scene().destroy(o.get());
            else
                kept.emplace_back(o.get());
        }
        tick(1);
        stored = prefs->all();
    }

    pa::Scene& scene() { return *engine.activeScene(); }
    void tick(int frames) {
        for (int i = 0; i < frames; ++i) engine.tick(1.0f / 60);
    }
    template <class T>
    void reload(const char* id) {
        auto* context = engine.assets().get<T>(id);
        if (!context) std::abort();
        if (context->data) context->data->onEnable();  // the authored records
        context->Load();
    }

    void play(const std::string& text) {
        // what the last input brought into the world goes: its places, a worker, flights
        std::set<const pa::GameObject*> keep;
        for (auto& k : kept)
            if (k) keep.insert(k.get());
        for (auto& o : scene().objects())
            if (!o->parent() && !o->destroyPending() && !keep.count(o.get())) scene().destroy(o.get());
        tick(1);

        // the same store (the island's savers hold it), back as it was
        for (auto& [key, value] : prefs->all()) prefs->deleteKey(key);
        for (auto& [key, value] : stored) {
            if (auto* i = std::get_if<int64_t>(&value)) prefs->setInt(key, int32_t(*i));
            else if (auto* f = std::get_if<double>(&value)) prefs->setFloat(key, float(*f));
            else prefs->setString(key, std::get<std::string>(value));
        }
        for (const char* key : kKeys) prefs->setString(key, text);
        reload<pa::InventoryDataContext>("Inventory");
        reload<pa::UpgradesDataContext>("Upgrades");
        reload<pa::UnlockedUpgradesDataContext>("UnlockedUpgrades");
        engine.loader().addToScene(places, "Main.json", scene());
        tick(20);
        engine.pause(true);
        engine.pause(false);
        // the quit notifications (the last saves); the copies' destroy hooks run at the next input
        engine.persistent().quit();
        scene().quit();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Island island;
    island.play(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
