/*
 * Exercises one Wheat warehouse in an engine started without content files: buying, filling,
 * saving, handing goods to a visitor, and the row that shows upgrade prices. The fixture enables
 * the inventory and save assets first and attaches the warehouse last, because the warehouse picks
 * up its stored record as it is attached. Coins and goods pass through the shared inventory, while
 * two listeners record refused purchases and full notices.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

#include "support/inventory_assets.h"
#include "activities/activities_types.h"
#include "activities/movement.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "economy/warehouse.h"
#include "economy/warehouse_ui.h"
#include "platform/engine.h"
#include "platform/log.h"

using namespace pa;

namespace {

// A Wheat warehouse: capacities 10/20/40 for 50 and 120 coins, speeds 4/5 for 30, hire 100.
struct WarehouseTest : ::testing::Test {
    // Declared ahead of the engine so that it is destroyed after it; the services hold only a raw
    // pointer.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{"/nonexistent-content"};
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    Warehouses* registry = nullptr;
    SaveableObject* saves = nullptr;
    EventSO<> noCoins;
    StringEventSO full;
    int refusals = 0;
    std::vector<std::string> fullHeard;
    GameObject* spawn = nullptr;
    Warehouse* wh = nullptr;

    Scene& scene() { return engine.persistent(); }
    Services& services() { return engine.services(); }

    void SetUp() override {
        services().prefs = prefs.get();
        registerActivityTypes(engine.types());
        AssetDb& db = engine.assets();
        std::tie(table, inv) = test::addInventory(db, "");
        registry = db.add("Warehouses", std::make_unique<Warehouses>());
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        enableAssets(services(), {table, inv, saves});
        db.addTemplate({"Worker", "test",
                        pa::parseJson(R"({"name":"Worker","components":[{"type":"ThirdPersonController"}]})")});
        noCoins.AddListener(this, "rec", [this] { ++refusals; });
        full.AddListener(this, "rec", [this](std::string r) { fullHeard.push_back(r); });
        spawn = scene().createObject("Spawn");
        spawn->setPosition({3, 0, -2});
        wh = make();
    }
    // The fields are set before attach, which brings the component to life. The raw pointer is
    // taken first because the move leaves w empty.
    Warehouse* make() {
        auto w = std::make_unique<Warehouse>();
        w->_saveId = "Warehouse_Wheat";
        w->_resource = "Wheat";
        w->_inventory = inv;
        w->_warehouses = registry;
        w->_notEnoughCoins = &noCoins;
        w->NotifyFullCapacity = &full;
        w->_workerPrefab = engine.assets().findTemplate("Worker");
        w->_workerSpawnPosition = spawn;
        // Prices are one fewer than levels: price i pays for the step from level i to i + 1, so 50
        // coins lead from 10 to 20 and 120 from 20 to 40.
        w->_storage = {10, 20, 40};
        w->_storagePrices = {50, 120};
        w->_speed = {4.0f, 5.0f};
        w->_speedPrices = {30};
        w->_hireWorkerPrice = 100;
        Warehouse* p = w.get();
        scene().createObject("Warehouse")->attach(std::move(w));
        return p;
    }
    void restart(const std::string& text) {
        // the old warehouse goes first: two live objects under one save id are an error
        if (wh) scene().destroyImmediate(&wh->object());
        // Stored before make(), since the new warehouse reads its record on attach and the tests
        // look at the result without a tick.
        prefs->setString("Warehouse_Wheat", text);
        wh = make();
    }
    int workers() {
        int n = 0;
        for (auto& o : engine.persistent().objects())
            if (o->name == "Worker" && !o->destroyPending()) ++n;
        return n;
    }
};

// Each purchase is tried one coin short and then at the exact price. For hiring, 99 coins raise
// one refusal and change neither the saved text nor the balance; the hundredth coin lets the
// purchase through and leaves 0, so the next case starts with no coins.
TEST_F(WarehouseTest, ExactlyThePriceBuysAndOneCoinShortChangesNothing) {
    struct Case {
        const char* what;
        std::function<void()> buy;
        int price;
    };
    Warehouse* w = wh;
    const Case cases[] = {{"hire", [w] { w->HireWorker(); }, 100},
                          {"storage", [w] { w->UpgradeStorage(); }, 50},
                          {"speed", [w] { w->UpgradeSpeed(); }, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inv->AddResource("Coin", c.price - 1);
        const std::string before = wh->Save();
        c.buy();
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(wh->Save(), before);
        EXPECT_EQ(inv->GetCount("Coin"), c.price - 1);
        inv->AddResource("Coin", 1);
        c.buy();
        EXPECT_EQ(refusals, 1);
        EXPECT_EQ(inv->GetCount("Coin"), 0);
        refusals = 0;
    }
    EXPECT_TRUE(wh->HasWorker());
    EXPECT_EQ(workers(), 1);
    EXPECT_EQ(wh->Capacity(), 20);
    ASSERT_NE(wh->Worker(), nullptr);
    // Hiring came before the speed upgrade, so 5 shows that the upgrade reaches a worker already
    // in service.
    EXPECT_FLOAT_EQ(wh->Worker()->get<ThirdPersonController>()->MoveSpeed, 5.0f);
    EXPECT_EQ(wh->Worker()->position(), spawn->position());
}

// Step texts compare neighbouring levels: 20 - 10 gives +10, 5 / 4 gives +25%, and 40 - 20 gives
// +20. At the top the price is -1 and the text is empty, and the third call costs nothing, leaving
// 830 coins.
TEST_F(WarehouseTest, LaddersShowPricesUntilCompleteAndTheirSteps) {
    EXPECT_EQ(wh->GetStoragePrice(), 50);
    EXPECT_EQ(wh->GetStorageUpgrade(), "(+10)");
    EXPECT_EQ(wh->GetSpeedUpgrade(), "(+25%)");
    inv->AddResource("Coin", 1000);
    wh->UpgradeStorage();
    EXPECT_EQ(wh->GetStoragePrice(), 120);
    EXPECT_EQ(wh->GetStorageUpgrade(), "(+20)");
    wh->UpgradeStorage();
    wh->UpgradeStorage();  // past the top: ignored
    EXPECT_EQ(wh->CurrentStorageIndex(), 2);
    EXPECT_EQ(wh->GetStoragePrice(), -1);
    EXPECT_EQ(wh->GetStorageUpgrade(), "");
    EXPECT_EQ(inv->GetCount("Coin"), 1000 - 50 - 120);
    EXPECT_EQ(FormatGeneral(100.0 / 3.0), "33.33333");
}

// Full is announced on the change from not full to full, and emptying into the inventory arms it
// again. The total counts what was stored, 10 + 10, without the 2 and 3 units that found no room.
TEST_F(WarehouseTest, DeliveriesFillUpToCapacityAndFullIsToldOncePerFilling) {
    wh->AddResources(6);
    wh->AddResources(6);  // 12 into 10: the rest is lost
    EXPECT_EQ(wh->ResourceAmount(), 10);
    EXPECT_EQ(wh->RemainingStorage(), 0);
    wh->AddResources(3);
    wh->AddResources(0);
    EXPECT_EQ(fullHeard, std::vector<std::string>{"Wheat"}) << "later deliveries to a full warehouse stay quiet";
    wh->AddToInventory();
    EXPECT_EQ(inv->GetCount("Wheat"), 10);
    wh->AddResources(10);  // an exact fill is a new filling
    EXPECT_EQ(fullHeard.size(), 2u);
    EXPECT_EQ(wh->FullTimes(), 2);
    EXPECT_EQ(wh->TotalAmount(), 20);
}

TEST_F(WarehouseTest, SaveTextRoundTripsAndRecreatesTheWorker) {
    inv->AddResource("Coin", 200);
    wh->HireWorker();
    wh->UpgradeStorage();
    wh->AddResources(12);
    // CurrentResourceIndex holds the storage level, not a kind of resource. The 12 units fit
    // because the upgrade raised the capacity to 20.
    EXPECT_EQ(wh->Save(), R"({"HasWorker":true,"ResourceAmount":12,"CurrentResourceIndex":1,"CurrentSpeedIndex":0})");
    restart(wh->Save());
    EXPECT_TRUE(wh->HasWorker());
    EXPECT_EQ(wh->ResourceAmount(), 12);
    EXPECT_EQ(wh->Capacity(), 20);
    ASSERT_NE(wh->Worker(), nullptr);
    EXPECT_EQ(wh->Worker()->position(), spawn->position());
    EXPECT_EQ(workers(), 2);  // the first run's worker is still in this test's scene
    EXPECT_EQ(registry->Get("Wheat"), wh) << "the newest warehouse answers for its resource";
}

// The limit on the amount depends on the restored storage level: index 7 becomes 2, whose capacity
// of 40 then cuts 500 down to 40. Negative values become 0, 15 stays because level 1 holds 20, and
// unreadable text gives a fresh warehouse. A corrected record must leave a warning or an error in
// the log.
TEST_F(WarehouseTest, RestoredLevelsAndAmountStayInsideTheLadders) {
    struct Case {
        const char* text;
        int storage, speed, amount;
        bool warned;
    };
    const Case cases[] = {
        {R"({"HasWorker":false,"ResourceAmount":500,"CurrentResourceIndex":7,"CurrentSpeedIndex":3})", 2, 1, 40, true},
        {R"({"HasWorker":false,"ResourceAmount":-4,"CurrentResourceIndex":-1,"CurrentSpeedIndex":-2})", 0, 0, 0, true},
        {R"({"HasWorker":false,"ResourceAmount":15,"CurrentResourceIndex":1,"CurrentSpeedIndex":1})", 1, 1, 15, false},
        {R"(not json)", 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture cap;
        restart(c.text);
        EXPECT_EQ(wh->CurrentStorageIndex(), c.storage);
        EXPECT_EQ(wh->CurrentSpeedIndex(), c.speed);
        EXPECT_EQ(wh->ResourceAmount(), c.amount);
        EXPECT_EQ(cap.count(LogLevel::Warning) + cap.count(LogLevel::Error) > 0, c.warned);
    }
}

// Leaving does not cancel the handover: about 1.7 seconds after entry nothing has arrived, and
// after a further second all 7 units have. The margins around two seconds are wide because summing
// 0.1f may add a tick.
TEST_F(WarehouseTest, EnteringWithGoodsHandsThemOverTwoSecondsLater) {
    wh->AddResources(7);
    auto* trigger = wh->object().addComponent<Collider>();
    trigger->isTrigger = true;
    trigger->shape = Shape::Box;
    trigger->size = glm::vec3(2.0f);
    auto* player = scene().createObject("Player");
    player->tag = "Player";
    player->addComponent<Collider>()->dynamic = true;
    auto step = [&](float seconds) {
        for (float t = 0; t < seconds; t += 0.1f) engine.tick(0.1f);
    };
    step(0.2f);
    player->setPosition({20, 0, 0});  // walks straight out again
    step(1.5f);
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
    step(1.0f);
    EXPECT_EQ(inv->GetCount("Wheat"), 7);
    EXPECT_EQ(wh->ResourceAmount(), 0);
}

}  // namespace

namespace {

TEST_F(WarehouseTest, TheCapacityRowShowsPricesThenTheCompletedState) {
    auto* rowObj = scene().createObject("CapacityRow");
    auto* price = scene().createObject("Price", rowObj)->addComponent<Label>();
    auto* detailsBox = scene().createObject("DetailsBox", rowObj);
    auto* details = scene().createObject("Details", detailsBox)->addComponent<Label>();
    auto* buyObj = scene().createObject("Buy", rowObj);
    auto* buy = buyObj->addComponent<Button>();
    auto* done = scene().createObject("Completed", rowObj);
    auto row = std::make_unique<WarehouseCapacity>();
    row->_price = price;
    row->_details = details;
    row->_buyButton = buy;
    row->_completedText = done;
    row->_warehouse = wh;
    WarehouseCapacity* r = row.get();
    rowObj->attach(std::move(row));
    engine.tick(0.05f);

    inv->AddResource("Coin", 1000);
    const std::pair<const char*, const char*> shown[] = {{"50", "(+10)"}, {"120", "(+20)"}};
    // Each pass reads the row and then buys. No tick runs between a click and the next reading, so
    // the row has to refresh within the click.
    for (auto& [p, d] : shown) {
        EXPECT_FALSE(r->Completed());
        EXPECT_EQ(price->text, p);
        EXPECT_EQ(details->text, d);
        EXPECT_TRUE(buyObj->activeSelf());
        EXPECT_FALSE(done->activeSelf());
        buy->click();
    }
    EXPECT_TRUE(r->Completed());
    EXPECT_FALSE(buyObj->activeSelf());
    // The box around the label is hidden, which is why the details have a parent of their own.
    EXPECT_FALSE(detailsBox->activeSelf());
    EXPECT_TRUE(done->activeSelf());
    EXPECT_EQ(wh->Capacity(), 40);
}

}  // namespace
