/*
 * Checks how a field is enlarged: coins are paid into a pad, and a fully paid pad carries out its
 * step, which grows the trigger box and outline, shows a row and takes down a fence. The fixture
 * wires three steps with a pad each and collects the analytics reports in vectors. Payment runs
 * over engine ticks and slows as the price falls. The field's record keeps the number of finished
 * steps and the rest due on the next pad, and rebuild checks that both come back.
 */
#include <gtest/gtest.h>

#include "support/inventory_assets.h"
#include "activities/activity.h"
#include "analytics/land_events.h"
#include "core/save_system.h"
#include "farming/farm_area_saver.h"
#include "farming/farm_enlargement.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/render.h"

using namespace pa;

namespace {

// A field with three enlargement steps; each step's hidden row, fence and pad (price 600).
struct EnlargementTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{"/nonexistent-content"};
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    SaveableObject* saves = nullptr;
    GameObject* field = nullptr;
    GameObject* outline = nullptr;
    std::vector<FarmAreaUpgrader*> steps;
    // A paid pad is destroyed, so pads are held as Ref, which then tests false. The steps stay on
    // the field and can be plain pointers.
    std::vector<Ref<FarmExtender>> pads;
    std::vector<GameObject*> rows, fences;
    std::vector<GtLandUnlock> lands;
    std::vector<GtCurrencyCost> costs;

    Scene& scene() { return engine.persistent(); }

    void SetUp() override {
        engine.services().prefs = prefs.get();
        std::tie(table, inv) = test::addInventory(engine.assets(), "");
        saves = engine.assets().add("SaveableObject", std::make_unique<SaveableObject>());
        enableAssets(engine.services(), {table, inv, saves});
        // This hook and the two events are static, so TearDown clears them before the fixture they
        // point to is gone. The index 1 ends up in the method name unlock_land_1.
        FarmExtender::landIndexOf = [](const GameObject&) { return 1; };
        LandAnalytics::onLandUnlock.Add(this, [this](const GtLandUnlock& l) { lands.push_back(l); });
        LandAnalytics::onCurrencyCost.Add(this, [this](const GtCurrencyCost& c) { costs.push_back(c); });
    }
    void TearDown() override {
        LandAnalytics::onLandUnlock.Remove(this);
        LandAnalytics::onCurrencyCost.Remove(this);
        FarmExtender::landIndexOf = nullptr;
    }
    void build(const char* stored = nullptr) {
        if (stored) prefs->setString("Field", stored);
        steps.clear(), pads.clear(), rows.clear(), fences.clear();
        field = scene().createObject("Field");
        // Kept inactive while components and references are put in place; activating it at the end
        // lets them start fully wired, with the stored record already in the prefs.
        field->setActive(false);
        auto* box = field->addComponent<Collider>();
        box->shape = Shape::Box;
        box->isTrigger = true;
        box->size = {5, 2, 4};
        auto* area = field->addComponent<ActivityArea>();
        outline = scene().createObject("Outline", field);
        outline->addComponent<MeshRenderer>()->size = {22, 0.4f, 16};
        area->activityOutline = outline;
        auto* saver = field->addComponent<FarmAreaSaver>();
        saver->_saveableObject = saves;
        for (int i = 0; i < 3; ++i) {
            auto* u = field->addComponent<FarmAreaUpgrader>();
            // Absolute values, not increments. The centre moves by half of the added depth, so the
            // field grows on one side: the first step turns z -2 to 2 into -2 to 3.5.
            u->colliderBounds = {{0, 1, 0.75f * float(i + 1)}, {5, 2, 4 + 1.5f * float(i + 1)}};
            // Added to the outline's position, unlike its size, so a step applied twice would show
            // as 1.5.
            u->outlineShift = {0, 0, 0.75f};
            u->outlineSize = {22, 0.4f, 16 + 6.0f * float(i + 1)};
            GameObject* row = scene().createObject("Row " + std::to_string(i), field);
            row->setActive(false);
            GameObject* fence = scene().createObject("Fence " + std::to_string(i), field);
            u->upgradableArea = row;
            u->border = fence;
            GameObject* padObj = scene().createObject("Pad " + std::to_string(i), field);
            auto* pad = padObj->addComponent<FarmExtender>();
            pad->_inventoryDataContext = inv;
            pad->requiredResources = 600;
            pad->_farmAreaUpgrader = u;
            steps.push_back(u), pads.push_back(pad), rows.push_back(row), fences.push_back(fence);
        }
        field->setActive(true);
        engine.tick(1.0f / 60);
    }
    void rebuild(const char* stored = nullptr) {
        // Saving has to come first, as the record is taken from the field that the next line
        // destroys.
        saves->Save();
        scene().destroyImmediate(field);
        *saves = SaveableObject{};
        // The fresh object forgets the old field, but it also loses its services, which have to be
        // put back before build.
        saves->services = &engine.services();
        build(stored);
    }
};

TEST_F(EnlargementTest, APadPaysFastestFirstAndThePaidStepGrowsTheFieldOnce) {
    build();
    inv->AddResource("Coin", 1000);
    FarmExtender* pad = pads[0].get();
    // The first payment is made within this call, before any tick.
    pad->StartDeductingResources();
    EXPECT_EQ(pad->requiredResources, 590) << "(600 + 60) a second over the first frame: 10 whole";
    std::vector<int32_t> paid;
    for (int i = 0; i < 400 && pads[0]; ++i) {
        int32_t before = pads[0]->requiredResources;
        engine.tick(1.0f / 60);
        // The last payment destroys the pad inside the tick, so it is tested again before its rest
        // is read.
        if (pads[0]) paid.push_back(before - pads[0]->requiredResources);
    }
    ASSERT_FALSE(paid.empty());
    EXPECT_EQ(paid.back(), 1) << "at the end it pays about 60 a second";
    EXPECT_FALSE(pads[0]) << "a paid pad leaves";
    EXPECT_EQ(inv->GetCount("Coin"), 400);
    EXPECT_TRUE(steps[0]->IsUpgraded());
    EXPECT_TRUE(rows[0]->activeSelf());
    EXPECT_FALSE(fences[0]->activeSelf());
    EXPECT_EQ(field->get<Collider>()->size, glm::vec3(5, 2, 5.5f));
    EXPECT_EQ(outline->localPosition().z, 0.75f);
    steps[0]->Upgrade();  // once only
    EXPECT_EQ(outline->localPosition().z, 0.75f);
    ASSERT_EQ(lands.size(), 1u);
    EXPECT_EQ(lands[0].unlock_result, "success");
    EXPECT_EQ(lands[0].land_type, "seed_land");
    // The cost is reported as one total, not frame by frame.
    EXPECT_EQ(costs[0].currency_change, 600);
    EXPECT_EQ(costs[0].method, "unlock_land_1");
}

// All 30 coins go in, leaving 600 - 30 = 570 on the pad and the step undone. Starting twice does
// not double the payment, whereas each stop sends its own report.
TEST_F(EnlargementTest, NotEnoughCoinsLeaveTheRestOnThePadAndEveryLeaveReportsAFailure) {
    build();
    inv->AddResource("Coin", 30);
    pads[0]->StartDeductingResources();
    pads[0]->StartDeductingResources();  // a second collider: still one payment
    for (int i = 0; i < 20; ++i) engine.tick(1.0f / 60);
    EXPECT_EQ(pads[0]->requiredResources, 570);
    EXPECT_EQ(inv->GetCount("Coin"), 0);
    pads[0]->StopDeducting();
    pads[0]->StopDeducting();
    ASSERT_EQ(lands.size(), 2u);
    EXPECT_EQ(lands[1].unlock_result, "fail");
    EXPECT_EQ(costs[0].currency_change, 30);
    EXPECT_FALSE(steps[0]->IsUpgraded());
}

TEST_F(EnlargementTest, TheSavedStepsAreRedoneAndTheNextPadKeepsItsRest) {
    build();
    inv->AddResource("Coin", 5000);
    pads[0]->StartDeductingResources();
    for (int i = 0; i < 400 && pads[0]; ++i) engine.tick(1.0f / 60);
    // Empties the purse whatever the first pad left, so that exactly 100 coins can go into the
    // second one and bring it to 500.
    inv->AddResource("Coin", -inv->GetCount("Coin"));
    inv->AddResource("Coin", 100);
    pads[1]->StartDeductingResources();
    for (int i = 0; i < 200; ++i) engine.tick(1.0f / 60);
    EXPECT_EQ(pads[1]->requiredResources, 500);

    rebuild();
    EXPECT_TRUE(steps[0]->IsUpgraded());
    EXPECT_FALSE(steps[1]->IsUpgraded());
    EXPECT_FALSE(pads[0]) << "the done step's pad is gone";
    ASSERT_TRUE(pads[1]);
    EXPECT_EQ(pads[1]->requiredResources, 500);
    // The stored rest belongs to the next pad alone; the one after it keeps its authored price.
    EXPECT_EQ(pads[2]->requiredResources, 600);
    EXPECT_EQ(outline->localPosition().z, 0.75f) << "redone once";
}

TEST_F(EnlargementTest, RestoredCountsOutsideTheFieldsRangesAreClamped) {
    struct Case {
        const char* stored;
        int done;
        int32_t nextPrice;
    };
    // Seven steps become 3, after which no pad is left, so -1 skips the price check. Minus four
    // becomes 0, and a rest of 90000 is cut to the pad's own price of 600.
    for (Case c : {Case{R"({"upgradesCount":2,"upgradePrice":350})", 2, 350},
                   Case{R"({"upgradesCount":7,"upgradePrice":350})", 3, -1},
                   Case{R"({"upgradesCount":-4,"upgradePrice":90000})", 0, 600}}) {
        if (field) {
            // Nothing is saved here, unlike in rebuild, because the record comes from the case
            // itself.
            scene().destroyImmediate(field);
            *saves = SaveableObject{};
            saves->services = &engine.services();
        }
        build(c.stored);
        int done = 0;
        for (auto* s : steps) done += s->IsUpgraded() ? 1 : 0;
        EXPECT_EQ(done, c.done) << c.stored;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[size_t(i)]->activeSelf(), i < c.done) << c.stored;
        if (c.nextPrice >= 0) {
            ASSERT_TRUE(pads[size_t(c.done)]) << c.stored;
            // Pads are paid in order, so the count of finished steps is also the index of the next
            // pad.
            EXPECT_EQ(pads[size_t(c.done)]->requiredResources, c.nextPrice) << c.stored;
        }
        prefs->deleteKey("Field");
    }
}

}  // namespace
