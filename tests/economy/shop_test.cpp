/*
 * Checks how a shop turns inventory stock into coins, and how the offer panel and item counters
 * react. In the Shop tests a sale is counted when SellItem() is called, the goods leave the
 * inventory a little later, and the coins arrive after that; run() moves the clock and the scene
 * through these stages. Goods that do not go into a sold lot stay in the shop's Storage, which is
 * saved and counted again on the next visit. The UI tests drive their panels through events and
 * inventory changes instead.
 */
#include <gtest/gtest.h>

#include <limits>

#include "support/inventory_assets.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "economy/shop.h"
#include "economy/shop_ui.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

// A shop buying Wheat in lots of 10 for 5 coins, and Carrot in lots of 4 for 3.
struct ShopTest : ::testing::Test {
    // Members are destroyed in reverse order, so the scene goes first, then db and services, and
    // these prefs last.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scene;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    ShopItems* items = nullptr;
    SaveableObject* saves = nullptr;
    Shop* shop = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        items = db.add("ShopItems", std::make_unique<ShopItems>());
        items->_itemsList.resize(2);
        items->_itemsList[0].key = "Wheat";
        // The pair is the lot size, then the price of one lot.
        items->_itemsList[0].value = {10, 5};
        items->_itemsList[1].key = "Carrot";
        items->_itemsList[1].value = {4, 3};
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        saves->services = &services;
        // Enabled once the list is filled; a test that edits _itemsList later calls onEnable()
        // again.
        enableAssets(services, {table, inv, items});
        scene = std::make_unique<Scene>(services);
        shop = makeShop();
    }
    Shop* makeShop() {
        auto s = std::make_unique<Shop>();
        s->_saveId = "Shop";
        s->_items = items;
        s->_inventory = inv;
        // Kept before the move, since the scene owns the shop afterwards.
        Shop* p = s.get();
        scene->createObject("Shop")->attach(std::move(s));
        return p;
    }
    // Time goes forward in steps of 0.05 s, the clock before the tick, so each tick sees the new
    // time.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 0.05f) {
            services.clock.advance(0.05f);
            scene->tick();
        }
    }
    // Rebuilds the scene and the shop, while the same db keeps the inventory and its counts in
    // memory. With save set to false, the prefs keep the text a test put there, which saving could
    // overwrite. Pointers to the old shop are dead afterwards; the member shop is set to the new
    // one.
    void restart(bool save = true) {
        if (save) saves->Save();
        scene.reset();
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        saves->services = &services;
        scene = std::make_unique<Scene>(services);
        shop = makeShop();
    }
    int coins() const { return inv->GetCount("Coin"); }
};

TEST_F(ShopTest, SellsWholeLotsKeepsTheRestAndAnExactLotWaits) {
    struct Visit {
        int32_t wheatAdded;
        int64_t takings;
        int32_t leftover;
    };
    // 25 → 2 lots, 5 kept; then 5 more makes exactly one lot (10), which waits;
    // then 1 more makes 11 → 1 lot, 1 kept.
    const Visit visits[] = {{25, 10, 5}, {5, 0, 10}, {1, 5, 1}};
    int64_t paid = 0;
    for (const Visit& v : visits) {
        // Leftovers sit in the shop, not in the inventory, so each visit counts the added wheat
        // plus what was kept. The figures fit (total - 1) / lot size: 25 gives 2 lots, 10 gives 0
        // and 11 gives 1.
        inv->AddResource("Wheat", v.wheatAdded);
        shop->SellItem();
        EXPECT_EQ(shop->collectedMoney, v.takings);
        run(2.0f);
        paid += v.takings;
        EXPECT_EQ(coins(), paid);
        EXPECT_EQ(inv->GetCount("Wheat"), 0) << "the whole stock leaves the inventory";
        ASSERT_TRUE(shop->Storage().count("Wheat"));
        EXPECT_EQ(shop->Storage().at("Wheat"), v.leftover);
    }
}

TEST_F(ShopTest, LeftoversSurviveARestart) {
    inv->AddResource("Wheat", 25);
    inv->AddResource("Carrot", 3);
    shop->SellItem();
    run(2.0f);
    // The exact text is compared, so the order of the entries counts too: Carrot comes first
    // although Wheat was added first. Three carrots are short of a lot of 4 and are all kept.
    EXPECT_EQ(shop->Save(), R"({"Storage":[{"Resource":"Carrot","Count":3},{"Resource":"Wheat","Count":5}]})");
    restart();
    EXPECT_EQ(shop->Storage().at("Wheat"), 5);
    EXPECT_EQ(shop->Storage().at("Carrot"), 3);
    inv->AddResource("Wheat", 6);  // 5 kept + 6 = 11 → one lot
    shop->SellItem();
    EXPECT_EQ(shop->collectedMoney, 5);
}

TEST_F(ShopTest, UnreadableSavedLeftoversAreLoggedAndIgnored) {
    // This is valid JSON of the wrong shape: Storage is a number instead of a list.
    prefs->setString("Shop", "{\"Storage\":7}");
    LogCapture cap;
    restart(false);
    EXPECT_TRUE(cap.contains("unreadable"));
    EXPECT_TRUE(shop->Storage().empty());
}

TEST_F(ShopTest, GoodsGainedDuringTheDrainDelayStay) {
    inv->AddResource("Wheat", 25);
    shop->SellItem();
    run(2.0f);  // 5 kept
    inv->AddResource("Wheat", 6);
    shop->SellItem();           // 6 + 5 kept = 11: one lot, 1 kept
    inv->AddResource("Wheat", 4);  // harvested before the drain
    run(2.0f);
    EXPECT_EQ(inv->GetCount("Wheat"), 4) << "only the 6 counted leave the inventory";
    EXPECT_EQ(shop->Storage().at("Wheat"), 1);
    // Two visits paid: 2 lots for 10 coins, then 1 lot for 5.
    EXPECT_EQ(coins(), 15);
}

// The second visit comes 0.1 s after the first and the third at 0.4 s, so the goods leave between
// those two and the coins come later than both. A new visit must neither cancel the pending credit
// nor count stock that is already sold.
TEST_F(ShopTest, ReEnteringBeforeTheCreditPaysEveryVisitOnceAndSellsNothingTwice) {
    inv->AddResource("Wheat", 25);
    shop->SellItem();  // 10 coins, 5 kept, 25 about to leave
    EXPECT_EQ(shop->collectedMoney, 10);

    // Back in before the drain: the 25 still shown are already sold, only the 5 kept count.
    run(0.1f);
    shop->SellItem();
    EXPECT_EQ(shop->collectedMoney, 0);
    EXPECT_EQ(shop->Storage().at("Wheat"), 5);

    // And again after the drain but before the credit, with nothing to sell.
    run(0.3f);
    EXPECT_EQ(coins(), 0);
    shop->SellItem();
    run(3.0f);
    EXPECT_EQ(coins(), 10) << "the first visit's coins arrive once";
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
    EXPECT_EQ(shop->Storage().at("Wheat"), 5);
}

TEST_F(ShopTest, PauseBeforeTheCreditTakesTheGoodsAndPaysAtOnce) {
    inv->AddResource("Wheat", 25);
    shop->SellItem();
    // Pausing settles the sale on the spot: the goods go out and 10 coins come in with no clock
    // step in between.
    scene->pause(true);
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
    EXPECT_EQ(coins(), 10);
    scene->pause(false);
    // Long enough for a leftover drain or credit to run, had the pause not settled it.
    run(3.0f);
    EXPECT_EQ(coins(), 10) << "nothing is paid twice after the flush";
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
}

TEST_F(ShopTest, ALotSizeOfZeroIsSkippedWithALogLine) {
    items->_itemsList[1].value = {0, 3};
    items->onEnable();
    inv->AddResource("Carrot", 9);
    LogCapture cap;
    shop->SellItem();
    run(2.0f);
    EXPECT_TRUE(cap.contains("lot size of Carrot is 0"));
    EXPECT_EQ(inv->GetCount("Carrot"), 9) << "goods the shop cannot buy stay with the player";
    EXPECT_EQ(coins(), 0);
}

TEST_F(ShopTest, HugeSalesSaturateInsteadOfWrapping) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    items->_itemsList[0].value = {1, kMax};
    items->_itemsList[1].value = {1, kMax};
    items->onEnable();
    inv->AddResource("Wheat", kMax);
    inv->AddResource("Carrot", kMax);
    shop->SellItem();
    // With lots of 1, each good sells kMax - 1 lots for kMax coins, so the two together come to
    // nearly 2 * kMax * kMax, which still fits in 64 bits. The coin count, though, has to stop at
    // kMax.
    EXPECT_GT(shop->collectedMoney, int64_t(kMax) * int64_t(kMax));
    run(3.0f);
    EXPECT_EQ(coins(), kMax);
    // The helpers are checked at the 64-bit ceiling itself, which the sale above does not reach.
    EXPECT_EQ(SaturatingLotValue(std::numeric_limits<int64_t>::max(), 2), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(SaturatingAdd(std::numeric_limits<int64_t>::max(), 1), std::numeric_limits<int64_t>::max());
}

TEST_F(ShopTest, OnlyAVisitThatSellsRaisesTheOffer) {
    IntEventSO offers;
    std::vector<int> heard;
    offers.AddListener(this, "rec", [&](int v) { heard.push_back(v); });
    shop->shopAdsEvent = &offers;
    auto* player = scene->createObject("Player");
    player->tag = "Player";
    auto* body = player->addComponent<Collider>();
    body->dynamic = true;
    auto* trigger = shop->object().addComponent<Collider>();
    trigger->isTrigger = true;
    trigger->shape = Shape::Box;
    trigger->size = glm::vec3(2.0f);
    // The player starts well outside the 2-unit box, so the first run() makes no entry.
    player->setPosition(glm::vec3(10, 0, 0));
    run(0.1f);

    inv->AddResource("Carrot", 9);  // 2 lots of 4 → 6 coins
    player->setPosition(glm::vec3(0));
    run(0.1f);
    player->setPosition(glm::vec3(10, 0, 0));
    run(0.1f);
    player->setPosition(glm::vec3(0));  // nothing left to sell
    run(0.1f);
    // The second entry finds just the 1 carrot kept from the 9, sells nothing and must stay
    // silent.
    EXPECT_EQ(heard, std::vector<int>{6});
}

// IceBamboo holds two of the words and gets bamboo_sell, so bamboo is tested before ice. A name
// with none of them gives an empty string.
TEST(ShopSaleMethod, FirstMatchingWordInOrder) {
    const std::pair<const char*, const char*> cases[] = {
        {"Bamboo", "bamboo_sell"},           {"Mushroom/Triangle", "yellow_mush_sell"},
        {"Square", "red_mush_sell"},         {"FairyMushroom", "magic_mush_sell"},
        {"Hexagon", "white_mush_sell"},      {"Ice", "ice_mush_sell"},
        {"Rock/Stone", "stone_mush_sell"},   {"Stone", "stone_mush_sell"},
        {"IceBamboo", "bamboo_sell"},        {"Wheat", ""},
    };
    for (auto& [r, m] : cases) EXPECT_EQ(ShopSaleMethod(r), m) << r;
}

TEST(ShopUIOffer, ShowsDoubleAndPaysOncePerSale) {
    Services services;
    AssetDb db;
    services.assets = &db;
    auto* table = db.add("Resources", std::make_unique<ResourcesInventory>());
    auto* inv = db.add("Inventory", std::make_unique<InventoryDataContext>());
    inv->data = table;
    IntEventSO offers;
    Scene scene{services};
    auto* panel = scene.createObject("Offer");
    auto* labelObj = scene.createObject("Double", panel);
    auto* doubleLabel = labelObj->addComponent<Label>();
    auto ui = std::make_unique<ShopUI>();
    ui->inventory = inv;
    ui->shopAdsEvent = &offers;
    ui->doubleMoneyAmount = doubleLabel;
    ShopUI* offer = ui.get();
    panel->attach(std::move(ui));
    EXPECT_FALSE(panel->activeSelf());

    offers.Invoke(40);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_EQ(doubleLabel->text, "80");

    // Holding the callback lets the test decide when the video ends, and call it a second time.
    std::function<void(bool)> pending;
    offer->showRewardVideo = [&](std::function<void(bool)> done) { pending = std::move(done); };
    offer->AddMoney();
    pending(true);
    // The label shows the doubled sum of 80, but the panel adds just the second 40.
    EXPECT_EQ(inv->GetCount("Coin"), 40);
    EXPECT_FALSE(panel->activeSelf());
    pending(true);  // a second reward for the same sale grants nothing
    EXPECT_EQ(inv->GetCount("Coin"), 40);
}

}  // namespace

namespace {

TEST_F(ShopTest, ACounterPulsesOnlyAboveTheHighestCountAndSlidesOutOnceAtZero) {
    auto* panelObj = scene->createObject("WheatPanel");
    auto* rect = panelObj->addComponent<UiRect>();
    rect->size = glm::vec2(120, 60);
    auto* iconObj = scene->createObject("Icon", panelObj);
    auto* icon = iconObj->addComponent<Image>();
    auto* label = scene->createObject("Count", panelObj)->addComponent<Label>();
    auto p = std::make_unique<ItemPanel>();
    p->inventory = inv;
    p->resource = "Wheat";
    p->icon = icon;
    p->countText = label;
    ItemPanel* panel = p.get();
    panelObj->attach(std::move(p));
    run(0.1f);
    EXPECT_FALSE(panel->IsVisible()) << "nothing held: slid out";
    EXPECT_EQ(panel->ResourceCount(), 0);
    run(0.3f);
    // The slid-out x is kept so that a second slide would show up as a different value.
    const float outX = rect->position.x;
    EXPECT_FLOAT_EQ(outX, 240.0f);
    inv->AddResource("Wheat", 0);  // still nothing: no second slide
    run(0.3f);
    EXPECT_FLOAT_EQ(rect->position.x, outX);

    struct Step {
        int64_t add;
        bool pulses;
    };
    const Step steps[] = {{5, true}, {-2, false}, {1, false}, {3, true}};
    // The highest count so far is the bar: 5 pulses, 3 and 4 stay below it, and 7 passes it.
    for (const Step& s : steps) {
        inv->AddResource("Wheat", s.add);
        EXPECT_EQ(scene->tweens().isTweening(iconObj), s.pulses) << s.add;
        // Lets a pulse end, so that the next isTweening() check cannot see the previous one.
        run(0.5f);
    }
    EXPECT_TRUE(panel->IsVisible());
    EXPECT_EQ(label->text, "7");
    EXPECT_EQ(panel->ResourceCount(), 7);
}

}  // namespace
