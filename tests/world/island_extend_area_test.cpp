/*
 * Exercises spots that take coins from the player to open an island, a pen or a building, on a
 * real engine with an in-memory store and assets built in code. The builders create an object
 * inactive, fill its fields and then activate it, because stored state is read on activation.
 * Coins are paid during engine.tick calls, so a test decides exactly how much time passes. Results
 * are read from the inventory, from lists filled by event listeners and from the stored text. A
 * restart is imitated within one engine by saving, destroying the spot, emptying the registry and
 * building the spot again.
 */
#include <cmath>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/inventory_assets.h"
#include "core/save_system.h"
#include "activities/upgrades.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "world/extenders.h"
#include "world/island_extend_area.h"
#include "world/land.h"
#include "world/world_types.h"

using namespace pa;

namespace {

// One island spot at the origin for an island template "Isle" (Land 2), a player that can
// step on and off it, and the store it saves to.
struct IslandAreaTest : ::testing::Test {
    // Members are destroyed in reverse order, so the store declared here outlives the engine,
    // whose services hold just a raw pointer to it.
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    StringEventSO badgeChannel, extended;  // outlive the scene's listeners
    EventSO<int> reward;
    Engine engine{"/nonexistent-content"};
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    SaveableObject* saves = nullptr;
    ActivityUpgrades* unlockedTable = nullptr;
    UnlockedUpgradesDataContext* unlocked = nullptr;
    std::vector<int> rewards;
    std::vector<std::string> extendedHeard;
    std::vector<GtCurrencyCost> costs;
    std::vector<GtLandUnlock> lands;
    GameObject* player = nullptr;
    IslandExtendArea* area = nullptr;
    // Turns false once the spot is destroyed, which the raw area pointer cannot show, so test this
    // before using area after a tick or a destroy.
    Ref<GameObject> areaObject;
    Label* count = nullptr;

    Scene& scene() { return engine.persistent(); }

    void SetUp() override {
        engine.services().prefs = prefs.get();
        registerWorldTypes(engine.types());
        AssetDb& db = engine.assets();
        std::tie(table, inv) = test::addInventory(db, "");
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        unlockedTable = db.add("Unlocked", std::make_unique<ActivityUpgrades>());
        unlocked = db.add("UnlockedCtx", std::make_unique<UnlockedUpgradesDataContext>());
        unlocked->data = unlockedTable;
        enableAssets(engine.services(), {table, inv, saves, unlockedTable, unlocked});
        db.addTemplate({"Isle", "test", pa::parseJson(R"({"name":"Isle","position":[50,0,0],
            "components":[{"type":"Land","index":2}]})")});
        reward.AddListener(this, "rec", [this](int v) { rewards.push_back(v); });
        extended.AddListener(this, "rec", [this](std::string id) { extendedHeard.push_back(id); });
        LandAnalytics::onCurrencyCost.Add(this, [this](const GtCurrencyCost& c) { costs.push_back(c); });
        LandAnalytics::onLandUnlock.Add(this, [this](const GtLandUnlock& l) { lands.push_back(l); });
        player = scene().createObject("Player");
        player->layer = 6;
        player->tag = "Player";
        player->addComponent<Collider>()->radius = 0.3f;
        // Starts 20 units away, so a spot made at the origin takes no coins until the test steps
        // on it.
        stepOff();
    }
    // The LandAnalytics events outlive the fixture, and the lambdas added in SetUp capture this.
    // Without the removal, a payment in a later test would call into a destroyed object.
    void TearDown() override {
        LandAnalytics::onCurrencyCost.Remove(this);
        LandAnalytics::onLandUnlock.Remove(this);
    }
    // Only moves the player. The spot reacts to the new position in the ticks that follow, so a
    // test has to tick before it checks anything.
    void stepOn() { player->setPosition({0, 0, 0}); }
    void stepOff() { player->setPosition({0, 0, 20}); }

    // Points area, areaObject and count at the new spot without destroying an earlier one, so
    // callers that build twice remove the old spot first. With unlockedNow false the spot starts
    // locked and needs its badge or a stored record to open.
    IslandExtendArea* make(int32_t price, bool unlockedNow = true) {
        GameObject* o = scene().createObject("Spot");
        o->setActive(false);  // wire first; creation runs on activation
        auto* a = o->addComponent<IslandExtendArea>();
        a->_saveId = "Island_2";
        a->_saveableObject = saves;
        a->inventory = inv;
        a->unlockedUpgradesDataContext = unlocked;
        a->islandPrefab = engine.assets().findTemplate("Isle");
        a->numOfRequiredResource = price;
        a->unlockBadge = "Harvest";
        a->onBadgeUnlocked = &badgeChannel;
        a->_onAreaExtended = &extended;
        a->_treasureBoxRewardEvent = &reward;
        a->_isUnlocked = unlockedNow;
        a->activitiesToUnlock = {"Chop", "ChopRock"};
        count = scene().createObject("Count")->addComponent<Label>();
        a->unlockCountText = count;
        o->setActive(true);
        area = a;
        areaObject = o;
        return a;
    }
    // Saves, removes the spot and builds it again from the store, as a restart does.
    void restart(int32_t price) {
        // Has to come before freshRegistry, which drops the registrations and would leave nothing
        // to write.
        saves->Save();
        if (areaObject) scene().destroyImmediate(areaObject.get());
        freshRegistry();
        // Built locked, so a spot that is unlocked afterwards can have got that state only from
        // the store.
        make(price, false);
    }
    // A new run's registry: nothing registered yet.
    void freshRegistry() {
        *saves = SaveableObject{};
        // The assignment above replaces the whole object, services pointer included, so the
        // pointer has to be set again before the registry is used.
        saves->services = &engine.services();
    }
    // Null until the template has been instantiated, so the payment loops use it as their signal
    // that the price is paid.
    GameObject* island() const { return scene().find("Isle"); }
    // Lets the const island() reach the scene through an engine that is const there.
    Scene& scene() const { return const_cast<Engine&>(engine).persistent(); }
};

TEST_F(IslandAreaTest, PaysSixtyASecondAtFirstAndTheLastFramePaysExactlyTheRest) {
    inv->AddResource("Coin", 100);
    make(20);
    stepOn();
    std::vector<int32_t> paid;
    // The limit of 60 ticks ends the loop if the island never appears, and the checks below then
    // fail instead of hanging.
    for (int i = 0; i < 60 && island() == nullptr; ++i) {
        int32_t before = inv->GetCount("Coin");
        engine.tick(1.0f / 30);
        paid.push_back(before - inv->GetCount("Coin"));
    }
    // Sixty coins a second over 1/30 s is 2 a tick, so a price of 20 takes ten equal payments and
    // 100 coins fall to 80.
    EXPECT_EQ(paid, std::vector<int32_t>(10, 2));
    EXPECT_EQ(inv->GetCount("Coin"), 80);
    // The label counts up the coins paid and does not show the rest still owed.
    EXPECT_EQ(count->text, "20");
    ASSERT_NE(island(), nullptr);
    EXPECT_EQ(island()->position(), glm::vec3(50, 0, 0));
    EXPECT_EQ(extendedHeard, std::vector<std::string>{"Island_2"});
    EXPECT_EQ(unlocked->GetUnlocked("Chop"), 1);
    EXPECT_EQ(unlocked->GetUnlocked("ChopRock"), 1);
    ASSERT_EQ(lands.size(), 1u);
    EXPECT_EQ(lands[0].unlock_result, "success");
    EXPECT_EQ(lands[0].land_id, "land_2");
    // One report carries the sum of the visit, 20, and not the 2 coins of a single tick.
    EXPECT_EQ(costs[0].currency_change, 20);
    EXPECT_EQ(costs[0].method, "unlock_land_2");
    engine.tick(0.25f);
    EXPECT_FALSE(areaObject) << "the spot leaves the world once paid";
    // The fixture has no starting island, so the one counted here is the island just paid for.
    EXPECT_EQ(islandsInWorld(scene()), 1);
}

// Sixty a second until sixty are paid, then as fast as the paid amount: a slow device takes
// as long as a fast one (within a frame) and pays exactly the price.
struct IslandAreaPace : IslandAreaTest, ::testing::WithParamInterface<int> {};

TEST_P(IslandAreaPace, PaysTheSameStretchInTheSameTimeAtAnyFrameRate) {
    const float dt = 1.0f / float(GetParam());
    inv->AddResource("Coin", 1000);
    make(400);
    stepOn();
    double t = 0;
    // The ten-second limit stops a spot that never completes. It is far above the expected 2.9 s.
    while (island() == nullptr && t < 10) {
        engine.tick(dt);
        t += dt;
    }
    // The first 60 coins take 1 s. After that the rate equals the amount paid, so the amount grows
    // exponentially and going from 60 to 400 takes ln(400/60), about 1.9 s. The tolerance is one
    // frame plus 0.05 s, since completion can only fall on a frame boundary.
    EXPECT_NEAR(t, 1.0 + std::log(400.0 / 60.0), double(dt) + 0.05);  // about 2.9 s
    EXPECT_EQ(inv->GetCount("Coin"), 600);
}

// At 4 frames a second a step is 0.25 s and would carry 15 coins at the opening rate, which is
// where a careless step would miss the curve or overshoot the price.
INSTANTIATE_TEST_SUITE_P(FrameRates, IslandAreaPace, ::testing::Values(120, 60, 30, 20, 4));

TEST_F(IslandAreaTest, SteppingOffReportsWhatWasPaidAndTheNextVisitAfterARestartContinues) {
    inv->AddResource("Coin", 100);
    make(10);
    stepOn();
    for (int i = 0; i < 4; ++i) engine.tick(1.0f / 60);
    // RequiredCount is the amount already paid, despite its name: four ticks at one coin each give
    // 4, while 6 are still owed.
    EXPECT_EQ(area->RequiredCount(), 4);
    stepOff();
    // Leaving is noticed in the tick after the move, and that is when the visit's payment is
    // reported as one failed unlock.
    engine.tick(1.0f / 60);
    ASSERT_EQ(lands.size(), 1u);
    EXPECT_EQ(lands[0].unlock_result, "fail");
    EXPECT_EQ(lands[0].land_type, "mushroom_land");
    EXPECT_EQ(costs[0].currency_change, 4);
    EXPECT_EQ(costs[0].currency_left, 96);

    restart(10);
    EXPECT_TRUE(area->IsUnlocked());
    // The 4 coins come back from the store, because the rebuilt spot was given just its price and
    // a locked state.
    EXPECT_EQ(area->RequiredCount(), 4);
    engine.tick(1.0f / 60);
    EXPECT_EQ(count->text, "4");
    stepOn();
    engine.tick(1.0f / 60);
    // One more tick adds one coin to the restored 4, and the inventory goes from 96 to 95.
    EXPECT_EQ(area->RequiredCount(), 5);
    EXPECT_EQ(inv->GetCount("Coin"), 95);
}

TEST_F(IslandAreaTest, TheBadgeOpensTheSpotWithAQuarterOfThePriceAsTheTreasureReward) {
    struct Case {
        int32_t price, reward;
    };
    for (Case c : {Case{10, 2}, Case{7, 1}, Case{400, 100}, Case{3, 0}}) {
        // Cleared for each case, so the comparison below also proves that the badge sends exactly
        // one reward.
        rewards.clear();
        if (areaObject) scene().destroyImmediate(areaObject.get());
        make(c.price, false);
        badgeChannel.Invoke("Carrot");  // another badge: nothing
        EXPECT_FALSE(area->IsUnlocked());
        badgeChannel.Invoke("Harvest");
        EXPECT_TRUE(area->IsUnlocked());
        // A quarter is rounded down: 7 gives 1 and 400 gives 100. A price of 3 gives 0, and the
        // event is still sent with that value.
        EXPECT_EQ(rewards, std::vector<int>{c.reward}) << c.price;
        EXPECT_EQ(area->TreasureBoxRewardValue(), c.reward);
    }
}

TEST_F(IslandAreaTest, ACompletedIslandIsCreatedAtLoadAndStillSavedAfterItsSpotIsGone) {
    struct Case {
        const char* stored;
        int32_t price;
        bool created;
    };
    // NumOfRequiredResource in the record is the amount paid. An island counts as complete when
    // that amount is at least the current price: 10 covers 10 and also 8, while 9 does not cover
    // 10.
    for (Case c : {Case{R"({"NumOfRequiredResource":10,"IsUnlocked":true})", 10, true},
                   Case{R"({"NumOfRequiredResource":10,"IsUnlocked":true})", 8, true},  // the price was lowered
                   Case{R"({"NumOfRequiredResource":9,"IsUnlocked":true})", 10, false}}) {
        // An island left from the case before would be found by name and make the last case look
        // as if it had created one.
        if (GameObject* i = island()) scene().destroyImmediate(i);
        if (areaObject) scene().destroyImmediate(areaObject.get());
        freshRegistry();
        prefs->setString("Island_2", c.stored);
        make(c.price, false);
        // Checked before any tick, so a completed island has to be created while the spot is being
        // activated.
        EXPECT_EQ(island() != nullptr, c.created) << c.stored << " for " << c.price;
        engine.tick(1.0f / 60);
        // The completed spot is gone after one tick, while the unfinished one stays to take the
        // missing coin.
        EXPECT_EQ(bool(areaObject), !c.created);
        // With the key deleted, the text compared below can come only from Save, even where the
        // spot itself is already destroyed. The paid amount is written back as it was: 10 stays 10
        // under the lowered price of 8.
        prefs->deleteKey("Island_2");
        saves->Save();
        EXPECT_EQ(prefs->getString("Island_2"), c.stored) << "the state is still written";
    }
}

TEST_F(IslandAreaTest, AnUnreadableSaveKeepsTheAuthoredStateAndSaysSo) {
    prefs->setString("Island_2", "{not json");
    // Capturing starts before make, because the record is read and the error logged while the spot
    // is activated.
    LogCapture cap;
    make(10, false);
    EXPECT_FALSE(area->IsUnlocked());
    EXPECT_EQ(area->RequiredCount(), 0);
    bool logged = false;
    for (auto& l : cap.lines()) logged |= l.level == LogLevel::Error && l.text.find("Island_2") != std::string::npos;
    EXPECT_TRUE(logged);
}

// ---- area extenders and building unlockers ----

struct ExtenderTest : IslandAreaTest {
    AreaExtender* ext = nullptr;
    PandaAreaExtender* panda = nullptr;
    GameObject* pandaModel = nullptr;
    // Tells the two endings apart: a spot paid off live stays in the scene but inactive, while one
    // loaded as already upgraded is destroyed.
    Ref<GameObject> extObject;
    Label* text = nullptr;

    // Puts the hidden panda and its PandaAreaExtender on a pen, with the paying spot as a separate
    // object that points at the pen. No player is needed, because the tests start and stop the
    // payment by calling the spot directly.
    AreaExtender* makeExtender(int32_t price) {
        GameObject* pen = scene().createObject("Pen");
        pandaModel = scene().createObject("Panda", pen);
        pandaModel->setActive(false);
        panda = pen->addComponent<PandaAreaExtender>();
        panda->unluckablePanda = pandaModel;
        GameObject* o = scene().createObject("Panda Spot");
        o->setActive(false);
        ext = o->addComponent<AreaExtender>();
        ext->_saveId = "PandaSpot";
        ext->_saveableObject = saves;
        ext->_inventoryDataContext = inv;
        // Counts down from the price to 0, unlike the island spot's count, which goes up from 0.
        ext->requiredResources = price;
        ext->extendedArea = pen;
        ext->_countSFX = "Count";
        text = scene().createObject("Text")->addComponent<Label>();
        ext->resourceText = text;
        o->setActive(true);
        extObject = o;
        return ext;
    }
};

TEST_F(ExtenderTest, PaysWhatIsHeldAndKeepsTheRestAcrossARestart) {
    inv->AddResource("Coin", 3);
    makeExtender(25);
    engine.tick(1.0f / 60);
    ext->StartDeductingResources();
    for (int i = 0; i < 5; ++i) engine.tick(1.0f / 60);
    EXPECT_EQ(ext->requiredResources, 22);
    EXPECT_EQ(inv->GetCount("Coin"), 0);
    // Payment ends by itself once the 3 coins are used up, leaving 25 - 3 = 22 to pay.
    EXPECT_FALSE(ext->Deducting());
    EXPECT_EQ(text->text, "22");

    saves->Save();
    scene().destroyImmediate(extObject.get());
    freshRegistry();
    makeExtender(25);
    // The builder wrote 25 into the field, and activation replaced it with the stored 22.
    EXPECT_EQ(ext->requiredResources, 22) << "coins paid before a restart are not lost";
    engine.tick(1.0f / 60);
    EXPECT_EQ(text->text, "22");

    inv->AddResource("Coin", 100);
    ext->StartDeductingResources();
    for (int i = 0; i < 40 && extObject->activeSelf(); ++i) engine.tick(1.0f / 60);
    EXPECT_EQ(ext->requiredResources, 0);
    // Just the remaining 22 are taken from the new 100 coins, which leaves 78.
    EXPECT_EQ(inv->GetCount("Coin"), 78);
    EXPECT_TRUE(panda->IsUpgraded());
    EXPECT_TRUE(pandaModel->activeSelf());
    EXPECT_FALSE(extObject->activeSelf());
}

TEST_F(ExtenderTest, ASecondStartDoesNotLeaveAPaymentRunningAfterTheStop) {
    inv->AddResource("Coin", 1000);
    makeExtender(600);
    engine.tick(1.0f / 60);
    ext->StartDeductingResources();  // two "Player" colliders step on
    ext->StartDeductingResources();
    engine.tick(1.0f / 60);
    ext->StopDeducting();
    // Taken right after the stop, so a second payment still running would show up as a lower count
    // over the next ten ticks.
    const int32_t left = inv->GetCount("Coin");
    for (int i = 0; i < 10; ++i) engine.tick(1.0f / 60);
    EXPECT_EQ(inv->GetCount("Coin"), left);
    // Compares the coins taken with the drop in the price, so it holds however many coins the one
    // tick paid.
    EXPECT_EQ(1000 - inv->GetCount("Coin"), 600 - ext->requiredResources) << "paid once, counted once";
}

TEST_F(ExtenderTest, AnOldTrueFlagStillMeansUpgradedAndAnUpgradedSpotLeaves) {
    // A bare word instead of a JSON record, which the spot must also accept as a stored state.
    prefs->setString("PandaSpot", "True");
    makeExtender(25);
    EXPECT_TRUE(pandaModel->activeSelf());
    engine.tick(1.0f / 60);
    EXPECT_FALSE(extObject);
}

TEST_F(IslandAreaTest, ABuildingOpensWithItsIslandAndStaysOpenAfterARestart) {
    auto makeUnlocker = [&] {
        GameObject* bridge = scene().createObject("Bridge");
        bridge->setActive(false);
        GameObject* o = scene().createObject("Bridge Unlocker");
        o->setActive(false);
        auto* u = o->addComponent<BuildingUnlocker>();
        u->_saveId = "Bridge_2";
        u->_saveableObject = saves;
        u->_building = bridge;
        u->_onIslansUnlocked = &extended;
        u->_island = "Island_2";
        o->setActive(true);
        return std::make_pair(u, bridge);
    };
    // Built before the island is paid for, so the unlocker is already listening when the spot
    // announces its id.
    auto [u, bridge] = makeUnlocker();
    // The event carries the id of the opened island, and the unlocker ignores ids other than its
    // own Island_2.
    extended.Invoke("Island_9");
    EXPECT_FALSE(bridge->activeSelf());
    inv->AddResource("Coin", 10);
    make(5);
    stepOn();
    // Five coins at one a tick are paid after five ticks, so ten leave some to spare.
    for (int i = 0; i < 10; ++i) engine.tick(1.0f / 60);
    EXPECT_TRUE(bridge->activeSelf()) << "opened live";
    saves->Save();
    EXPECT_EQ(prefs->getString("Bridge_2"), "True");
    scene().destroyImmediate(&u->object());
    scene().destroyImmediate(bridge);
    freshRegistry();
    auto [u2, bridge2] = makeUnlocker();
    // No event is sent after the rebuild, so the open state must come from the stored True.
    EXPECT_TRUE(u2->_isUnlocked);
    EXPECT_TRUE(bridge2->activeSelf()) << "open after a restart";
}

TEST_F(IslandAreaTest, ASpotThatAppearsAfterItsBadgeWasEarnedOpensAtOnce) {
    auto* holder = engine.assets().add("BadgeTable", std::make_unique<BadgesHolder>());
    holder->_itemsList.push_back({});
    holder->_itemsList.back().key = "Harvest";
    auto* badges = engine.assets().add("Badges", std::make_unique<BadgesHolderDataContext>());
    badges->data = holder;
    enableAssets(engine.services(), {holder, badges});
    // The badge is earned before the spot exists and nothing is sent on badgeChannel, so the spot
    // has to ask _badges when it is activated.
    badges->UnlockBadge("Harvest");
    GameObject* o = scene().createObject("Late Spot");
    o->setActive(false);
    auto* a = o->addComponent<IslandExtendArea>();
    a->_saveId = "Island_3";
    a->_saveableObject = saves;
    a->unlockBadge = "Harvest";
    a->numOfRequiredResource = 100;
    a->onBadgeUnlocked = &badgeChannel;
    a->_treasureBoxRewardEvent = &reward;
    a->_badges = badges;
    o->setActive(true);
    EXPECT_TRUE(a->IsUnlocked());
    // The late unlock still pays the treasure reward, a quarter of 100.
    EXPECT_EQ(rewards, std::vector<int>{25});
}

}  // namespace
