// Farmhands on the later islands: hired at an island's own warehouse, the worker farms that
// island's field and fills that warehouse, not the first island's.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "activities/movement.h"
#include "ai/ai_farmer.h"
#include "core/inventory.h"
#include "economy/warehouse.h"
#include "economy/warehouse_ui.h"
#include "game/game.h"
#include "game/places.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

// The shipped game with its later islands already unlocked. The store belongs to the caller, so a
// second OpenWorld on the same store plays the next start of the game.
struct OpenWorld {
    PrefsStore& prefs;
    Engine engine{PA_CONTENT_DIR};
    explicit OpenWorld(PrefsStore& store) : prefs(store) {
        for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
            prefs.setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        // The store and the game's types must be in place before load(), which reads the content
        // and builds the main scene from them.
        engine.services().prefs = &prefs;
        registerGameTypes(engine.types());
    }
    // The scene is not tried when the assets fail to load.
    bool load() { return engine.loadAssets() && engine.loadScene("Main"); }
    void seconds(float s) {
        for (int i = 0, n = int(s * 30); i < n; ++i) engine.tick(1.0f / 30);
    }
    InventoryDataContext& inventory() { return *engine.assets().get<InventoryDataContext>("Inventory"); }
    // Adds the difference to the present amount, which may be negative: going from 250 coins to
    // 100 adds -150.
    void setCoins(int64_t n) { inventory().AddResource("Coin", n - inventory().GetCount("Coin")); }
    // Null when the object is not in the scene or carries no warehouse, so callers check before
    // use.
    Warehouse* warehouse(const char* id) {
        GameObject* o = engine.activeScene()->findByContentId(id);
        return o ? o->get<Warehouse>() : nullptr;
    }
};

}  // namespace

TEST(IslandFarmhands, BambooIslesWarehouseHiresAFarmhandWhoFillsItWithBambooAndKeepsItAfterARestart) {
    auto prefs = makeMemoryPrefs();
    int32_t stored = 0;
    // Declared outside the block so that it gathers the log of both runs for the check at the end.
    LogCapture cap;
    {
        // The block destroys the first world before the second opens on the same store.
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
        // Tried with one coin less than the price, the closest amount that must still be refused.
        bamboo->HireWorker();
        EXPECT_FALSE(bamboo->HasWorker());
        EXPECT_EQ(w.inventory().GetCount("Coin"), bamboo->GetHirePrice() - 1);

        // Now the coins match the price exactly, so the zero expected after hiring shows that the
        // full price was taken and no more.
        w.inventory().AddResource("Coin", 1);
        w.inventory().AddResource("Seed/Bamboo", 60);
        bamboo->HireWorker();
        ASSERT_TRUE(bamboo->HasWorker());
        EXPECT_EQ(w.inventory().GetCount("Coin"), 0);
        ASSERT_NE(bamboo->Worker(), nullptr);
        auto* farmer = bamboo->Worker()->get<AIFarmer>();
        ASSERT_NE(farmer, nullptr);
        EXPECT_FALSE(wheat->HasWorker()) << "each warehouse hires its own";

        // Counted after hiring and before any time passes, so a later drop can come only from the
        // farmhand's planting.
        const int64_t seeds = w.inventory().GetCount("Seed/Bamboo");
        // Waits up to 300 simulated seconds for planting, growing and carrying, and stops at the
        // first delivery.
        for (int i = 0; i < 300 && bamboo->ResourceAmount() == 0; ++i) w.seconds(1);
        EXPECT_EQ(farmer->MyWarehouse(), bamboo);
        EXPECT_GT(bamboo->ResourceAmount(), 0) << "the farmhand brought no bamboo";
        EXPECT_LT(w.inventory().GetCount("Seed/Bamboo"), seeds) << "it plants with the player's seeds";
        EXPECT_EQ(wheat->ResourceAmount(), 0);
        EXPECT_FALSE(farmer->RoadBlocked());

        // the warehouse's own window sells its rows
        auto* window = bamboo->_window.get();
        ASSERT_NE(window, nullptr);
        // The rows must point at this warehouse and not at the wheat one, or a purchase made here
        // would go to the wrong worker.
        EXPECT_EQ(window->_hireWorker->_warehouse.get(), bamboo);
        EXPECT_EQ(window->_workerSpeed->_warehouse.get(), bamboo);
        // Read right before quitting, with no tick in between, so it is the amount the next run
        // has to show.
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
    // At least, not exactly: the farmhand is already at work during the second that has just
    // passed.
    EXPECT_GE(bamboo->ResourceAmount(), stored);
    EXPECT_FALSE(again.warehouse("warehouse")->HasWorker());
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}

// Timber Isle, Stone Isle and Frost Isle each grow a crop of their own for a farmhand hired at
// that island's warehouse: it plants the field with the player's seeds and fills its own
// warehouse; its speed and storage levels take effect, and all of it is back after a restart.
TEST(IslandFarmhands, EachLaterIslandsWarehouseHiresAFarmhandForItsOwnCrop) {
    struct Case {
        const char* warehouse;
        const char* crop;
        const char* seed;
        const char* island;
    };
    const Case cases[] = {
        {"carrotWarehouse", "Carrot", "Seed/Carrot", "Timber Isle"},
        {"potatoWarehouse", "Potato", "Seed/Potato", "Stone Isle"},
        {"cabbageWarehouse", "Cabbage", "Seed/Cabbage", "Frost Isle"},
    };
    // Outlives both worlds, so the second one starts from what the first one stored.
    auto prefs = makeMemoryPrefs();
    LogCapture cap;
    std::map<std::string, int32_t> stored;
    std::map<std::string, int64_t> seeds;
    {
        OpenWorld w(*prefs);
        ASSERT_TRUE(w.load());
        w.seconds(2);
        // The first island's price is the yardstick for the later islands. It is read before
        // anything is hired.
        const int32_t firstHire = w.warehouse("warehouse")->GetHirePrice();
        std::set<std::string> resources;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.warehouse);
            Warehouse* wh = w.warehouse(c.warehouse);
            ASSERT_NE(wh, nullptr) << "not placed";
            EXPECT_EQ(wh->Resource(), c.crop);
            // insert() reports false for a name already in the set, which catches two islands
            // growing the same crop.
            EXPECT_TRUE(resources.insert(wh->Resource()).second) << "two warehouses share a crop";
            // on its island
            bool onIsland = false;
            // Walks from the warehouse up through its parents; the island may be any number of
            // levels above.
            for (GameObject* o = &wh->object(); o; o = o->parent()) onIsland |= o->name == c.island;
            EXPECT_TRUE(onIsland);
            EXPECT_GT(wh->GetHirePrice(), firstHire) << "a later island's farmhand costs more";
            // The shared registry is looked up by crop, so it must lead back to this same
            // warehouse.
            EXPECT_EQ(w.engine.assets().get<Warehouses>("Warehouses")->Get(c.crop), wh);

            // the island's seed stall sells the crop's seeds
            GameObject* stall = w.engine.activeScene()->find(std::string(c.crop) + " Seed Stand");
            ASSERT_NE(stall, nullptr);
            auto* stand = stall->get<SeedStand>();
            ASSERT_NE(stand, nullptr);
            w.setCoins(100);
            // Takes away the seeds already owned, so that those counted after TopUp were bought at
            // this stall.
            w.inventory().AddResource(c.seed, -w.inventory().GetCount(c.seed));
            EXPECT_GT(stand->TopUp(c.seed), 0);
            EXPECT_GT(w.inventory().GetCount(c.seed), 0);
            EXPECT_LT(w.inventory().GetCount("Coin"), 100) << "seeds are paid for";

            // Set again because the seeds have used up part of the coins; the exact price makes
            // zero the right remainder.
            w.setCoins(wh->GetHirePrice());
            w.inventory().AddResource(c.seed, 60);
            // Includes the seeds bought at the stall as well as the 60 added, since both may be
            // planted.
            seeds[c.seed] = w.inventory().GetCount(c.seed);
            wh->HireWorker();
            ASSERT_TRUE(wh->HasWorker());
            EXPECT_EQ(w.inventory().GetCount("Coin"), 0);
            ASSERT_NE(wh->Worker(), nullptr);
            EXPECT_NE(wh->Worker()->get<AIFarmer>(), nullptr);
        }
        // all three farm at once, each into its own warehouse
        for (int i = 0; i < 400; ++i) {
            bool all = true;
            for (const Case& c : cases) all &= w.warehouse(c.warehouse)->ResourceAmount() > 0;
            if (all) break;
            w.seconds(1);
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.warehouse);
            Warehouse* wh = w.warehouse(c.warehouse);
            auto* farmer = wh->Worker()->get<AIFarmer>();
            EXPECT_EQ(farmer->MyWarehouse(), wh);
            EXPECT_GT(wh->ResourceAmount(), 0) << "the farmhand brought no " << c.crop;
            EXPECT_LT(w.inventory().GetCount(c.seed), seeds[c.seed]) << "it plants with the player's seeds";
            EXPECT_FALSE(farmer->RoadBlocked());

            auto* legs = wh->Worker()->get<ThirdPersonController>();
            ASSERT_NE(legs, nullptr);
            // Speed and capacity are noted before the purchases, because the test asks only that
            // they grow and not by how much.
            const float before = legs->MoveSpeed;
            const int32_t room = wh->Capacity();
            // Both prices are read before either upgrade is bought. Their sum is given exactly, so
            // a purchase that failed or cost too much would leave a remainder other than zero.
            w.setCoins(wh->GetSpeedPrice() + wh->GetStoragePrice());
            wh->UpgradeSpeed();
            wh->UpgradeStorage();
            EXPECT_EQ(w.inventory().GetCount("Coin"), 0);
            EXPECT_GT(legs->MoveSpeed, before) << "speed bought, the farmhand walks faster";
            EXPECT_GT(wh->Capacity(), room) << "storage bought, the warehouse holds more";
            // No time passes between here and quitting, so the restart has to show at least this
            // much.
            stored[c.warehouse] = wh->ResourceAmount();
        }
        w.engine.quit();
    }
    OpenWorld again(*prefs);
    ASSERT_TRUE(again.load());
    again.seconds(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.warehouse);
        Warehouse* wh = again.warehouse(c.warehouse);
        ASSERT_NE(wh, nullptr);
        EXPECT_TRUE(wh->HasWorker());
        EXPECT_NE(wh->Worker(), nullptr);
        // One upgrade of each kind was bought in the first run, so both levels stand at 1.
        EXPECT_EQ(wh->CurrentSpeedIndex(), 1);
        EXPECT_EQ(wh->CurrentStorageIndex(), 1);
        EXPECT_GE(wh->ResourceAmount(), stored[c.warehouse]) << "the stored crop is kept";
        // Taken out only after the comparison above, so that the wait below looks for crop brought
        // in this run. Fresh seeds make sure planting cannot stop for want of them.
        wh->AddToInventory();
        again.inventory().AddResource(c.seed, 60);
    }
    // and goes back to work: its road is found though the island was still growing in
    for (int i = 0; i < 300; ++i) {
        bool all = true;
        for (const Case& c : cases) all &= again.warehouse(c.warehouse)->ResourceAmount() > 0;
        if (all) break;
        again.seconds(1);
    }
    // Asked for each warehouse separately, so a failure names the one whose farmhand stands still.
    for (const Case& c : cases) EXPECT_GT(again.warehouse(c.warehouse)->ResourceAmount(), 0) << c.warehouse << " idles";
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}
