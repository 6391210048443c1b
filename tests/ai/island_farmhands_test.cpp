// Farmhands on the later islands: hired at Bamboo Isle's warehouse, the worker farms the
// bamboo field and fills that warehouse, not the first island's.
#include <gtest/gtest.h>

#include "ai/ai_farmer.h"
#include "core/inventory.h"
#include "economy/warehouse.h"
#include "economy/warehouse_ui.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

struct OpenWorld {
    PrefsStore& prefs;
    Engine engine{PA_CONTENT_DIR};
    explicit OpenWorld(PrefsStore& store) : prefs(store) {
        for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
            prefs.setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        engine.services().prefs = &prefs;
        registerGameTypes(engine.types());
    }
    bool load() { return engine.loadAssets() && engine.loadScene("Main"); }
    void seconds(float s) {
        for (int i = 0, n = int(s * 30); i < n; ++i) engine.tick(1.0f / 30);
    }
    InventoryDataContext& inventory() { return *engine.assets().get<InventoryDataContext>("Inventory"); }
    Warehouse* warehouse(const char* id) {
        GameObject* o = engine.activeScene()->findByContentId(id);
        return o ? o->get<Warehouse>() : nullptr;
    }
};

}  // namespace

TEST(IslandFarmhands, BambooIslesWarehouseHiresAFarmhandWhoFillsItWithBambooAndKeepsItAfterARestart) {
    auto prefs = makeMemoryPrefs();
    int32_t stored = 0;
    LogCapture cap;
    {
        OpenWorld w(*prefs);
        ASSERT_TRUE(w.load());
        w.seconds(1);
        Warehouse* bamboo = w.warehouse("bambooWarehouse");
        Warehouse* wheat = w.warehouse("warehouse");
        ASSERT_TRUE(bamboo && wheat);
        EXPECT_EQ(bamboo->Resource(), "Bamboo");
        EXPECT_GT(bamboo->GetHirePrice(), wheat->GetHirePrice()) << "a later worker costs more";

        // too poor: nothing is hired and nothing is taken
        w.inventory().AddResource("Coin", bamboo->GetHirePrice() - 1 - w.inventory().GetCount("Coin"));
        bamboo->HireWorker();
        EXPECT_FALSE(bamboo->HasWorker());
        EXPECT_EQ(w.inventory().GetCount("Coin"), bamboo->GetHirePrice() - 1);

        w.inventory().AddResource("Coin", 1);
        w.inventory().AddResource("Seed/Bamboo", 60);
        bamboo->HireWorker();
        ASSERT_TRUE(bamboo->HasWorker());
        EXPECT_EQ(w.inventory().GetCount("Coin"), 0);
        ASSERT_NE(bamboo->Worker(), nullptr);
        auto* farmer = bamboo->Worker()->get<AIFarmer>();
        ASSERT_NE(farmer, nullptr);
        EXPECT_FALSE(wheat->HasWorker()) << "each warehouse hires its own";

        const int64_t seeds = w.inventory().GetCount("Seed/Bamboo");
        for (int i = 0; i < 300 && bamboo->ResourceAmount() == 0; ++i) w.seconds(1);
        EXPECT_EQ(farmer->MyWarehouse(), bamboo);
        EXPECT_GT(bamboo->ResourceAmount(), 0) << "the farmhand brought no bamboo";
        EXPECT_LT(w.inventory().GetCount("Seed/Bamboo"), seeds) << "it plants with the player's seeds";
        EXPECT_EQ(wheat->ResourceAmount(), 0);
        EXPECT_FALSE(farmer->RoadBlocked());

        // the warehouse's own window sells its rows
        auto* window = bamboo->_window.get();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->_hireWorker->_warehouse.get(), bamboo);
        EXPECT_EQ(window->_workerSpeed->_warehouse.get(), bamboo);
        stored = bamboo->ResourceAmount();
        w.engine.quit();
    }
    // the next start brings the farmhand back at its warehouse, with what it had stored
    OpenWorld again(*prefs);
    ASSERT_TRUE(again.load());
    again.seconds(1);
    Warehouse* bamboo = again.warehouse("bambooWarehouse");
    ASSERT_NE(bamboo, nullptr);
    EXPECT_TRUE(bamboo->HasWorker());
    EXPECT_NE(bamboo->Worker(), nullptr);
    EXPECT_GE(bamboo->ResourceAmount(), stored);
    EXPECT_FALSE(again.warehouse("warehouse")->HasWorker());
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}
