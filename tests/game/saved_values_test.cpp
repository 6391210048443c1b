// Every saver of the shipped island keeps a value it cannot read under "<key>.unreadable"
// before its next save writes the start state over it.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/game.h"
#include "platform/log.h"

namespace pa {
namespace {

// A readable warehouse record with a worker. Both basket cases store it next to the basket, so the
// basket is the one value that cannot be read.
constexpr const char* kHired = R"({"HasWorker":true,"ResourceAmount":0,"CurrentResourceIndex":0,"CurrentSpeedIndex":0})";

TEST(SavedValues, EverySaverKeepsWhatItCannotRead) {
    // Well-formed JSON that is wrong only by its size: an entry is 22 characters and a comma, so a
    // million of them make about 23 MB. The copy has to hold all of it, not a shortened text.
    std::string million = R"({"items":[)";
    for (int i = 0; i < 1000000; ++i) million += (i ? "," : "") + std::string(R"({"Type":"x","Count":1})");
    million += "]}";
    // store puts the bad value in under key, and copy is the text expected under the ".unreadable"
    // key. A number is expected as text too: setInt with 40 gives "40", setFloat with 1.5 gives
    // "1.5".
    struct Case {
        const char* name;
        const char* key;
        std::function<void(PrefsStore&)> store;
        std::string copy;
    };
    const Case cases[] = {
        {"inventory cut short", "Inventory", [](PrefsStore& p) { p.setString("Inventory", "{\"items\":["); },
         "{\"items\":["},
        {"inventory stored as a number", "Inventory", [](PrefsStore& p) { p.setInt("Inventory", 40); }, "40"},
        {"a million inventory entries", "Inventory", [&](PrefsStore& p) { p.setString("Inventory", million); },
         million},
        {"upgrades not an object", "Upgrades", [](PrefsStore& p) { p.setString("Upgrades", "[]"); }, "[]"},
        {"unlocked upgrades stored as a decimal", "UnlockedUpgrades",
         [](PrefsStore& p) { p.setFloat("UnlockedUpgrades", 1.5f); }, "1.5"},
        {"shop leftovers of the wrong shape", "Shop", [](PrefsStore& p) { p.setString("Shop", R"({"Storage":5})"); },
         R"({"Storage":5})"},
        {"shop stored as a number", "Shop", [](PrefsStore& p) { p.setInt("Shop", 3); }, "3"},
        {"a warehouse with a worker in bad text", "Warehouse_Wheat",
         [](PrefsStore& p) { p.setString("Warehouse_Wheat", R"({"HasWorker":"yes")"); }, R"({"HasWorker":"yes")"},
        {"a warehouse stored as a number", "Warehouse_Wheat", [](PrefsStore& p) { p.setInt("Warehouse_Wheat", 1); },
         "1"},
        {"a worker basket that is not a count", "Warehouse_Wheat/Basket",
         [](PrefsStore& p) {
             p.setString("Warehouse_Wheat", kHired);
             p.setString("Warehouse_Wheat/Basket", "many");
         },
         "many"},
        {"a farm record cut short", "Wheat Field",
         [](PrefsStore& p) { p.setString("Wheat Field", R"({"currentActivity":"Grow","areaStates":[1,1)"); },
         R"({"currentActivity":"Grow","areaStates":[1,1)"},
        {"a farm record of the wrong shape", "Carrot Field",
         [](PrefsStore& p) { p.setString("Carrot Field", R"({"areaStates":"all grown"})"); },
         R"({"areaStates":"all grown"})"},
        {"a farm record stored as a number", "Wheat Field", [](PrefsStore& p) { p.setInt("Wheat Field", 2); }, "2"},
        {"a worker basket stored as a number", "Warehouse_Wheat/Basket",
         [](PrefsStore& p) {
             p.setString("Warehouse_Wheat", kHired);
             p.setInt("Warehouse_Wheat/Basket", 2);
         },
         "2"},
        {"an island area of the wrong shape", "Island_2",
         [](PrefsStore& p) { p.setString("Island_2", R"({"IsUnlocked":3})"); }, R"({"IsUnlocked":3})"},
        {"a bridge flag that is neither true nor false", "Bridge_2",
         [](PrefsStore& p) { p.setString("Bridge_2", "maybe"); }, "maybe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store, so a copy found at the end was made in this run.
        auto prefs = makeMemoryPrefs();
        c.store(*prefs);
        // Capturing starts before the engine exists, so messages written while assets and scene
        // load are caught as well.
        LogCapture log;
        {
            // The engine lives in a block of its own and is gone before the checks, so they see
            // the final state of the store. prefs is declared outside because the engine is given
            // a bare pointer to it.
            Engine engine(PA_CONTENT_DIR);
            // The store has to be in place before anything is loaded, or the bad value would not
            // be the one the scene meets.
            engine.services().prefs = prefs.get();
            registerGameTypes(engine.types());
            ASSERT_TRUE(engine.loadAssets());
            ASSERT_TRUE(engine.loadScene("Main"));
            for (int i = 0; i < 10; ++i) engine.tick(1.0f / 60);
            engine.pause(true);  // saves over the unreadable value
            engine.pause(false);
            engine.quit();
        }
        const std::string copyKey = std::string(c.key) + ".unreadable";
        // The copy must match exactly, and the log must name its key in quotes so that a player
        // can find it.
        EXPECT_EQ(prefs->getString(copyKey), c.copy);
        EXPECT_TRUE(log.contains(Log::quote(copyKey))) << "no log line names the copy";
        // Two checks are needed: the key must still exist, since a merely deleted one would also
        // differ from the old text, and its value must no longer be the unreadable one.
        EXPECT_TRUE(prefs->value(c.key).has_value());
        EXPECT_NE(prefs->getString(c.key), c.copy) << "the key was not saved afresh";
    }
}

}  // namespace
}  // namespace pa
