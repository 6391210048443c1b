/*
 * Loads the farming content from disk and plays it, so that a mistake in the authored fields,
 * prices or icons shows up as well as one in the code that reads them. The fixture registers the
 * types, loads assets and then templates, enables the assets and creates the scene. The tests
 * instantiate fields from the templates, play one from planting to harvest, and feed stored
 * records through the prefs into new ones. Time moves through step, which drives the clock and the
 * scene together.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "activities/activity.h"
#include "activities/upgrades.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "farming/farm_activities.h"
#include "farming/farm_area_saver.h"
#include "farming/plant_area.h"
#include "game/game.h"
#include "platform/content.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "platform/variables.h"

using namespace pa;

namespace {

// The authored fields, loaded with the assets they lean on, played through one cycle.
struct FarmContentTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    TypeRegistry types;
    AssetDb db;
    std::unique_ptr<ContentLoader> loader;
    std::unique_ptr<Scene> scenePtr;

    // A missing or malformed file trips an ASSERT, which ends SetUp and keeps the test body from
    // running on half-loaded content.
    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        types.component<Collider>("Collider");  // the engine's own
        registerVariableTypes(types);
        registerGameTypes(types);
        loader = std::make_unique<ContentLoader>(types, db, services);
        const std::string dir = PA_CONTENT_DIR;
        for (const char* f : {"/assets/core.json", "/assets/player.json", "/assets/farming.json"}) {
            std::string err;
            auto doc = readJsonFile(dir + f, &err);
            ASSERT_TRUE(doc) << f << ": " << err;
            ASSERT_TRUE(loader->loadAssetsDocument(*doc, dir + f)) << f;
        }
        std::string err;
        auto doc = readJsonFile(dir + "/templates/farming.json", &err);
        ASSERT_TRUE(doc) << err;
        ASSERT_TRUE(loader->loadTemplatesDocument(*doc, dir + "/templates/farming.json"));
        loader->enableAssets();
        scenePtr = std::make_unique<Scene>(services);
    }
    // The scene goes first, while the assets, prefs and services its objects use are still alive.
    void TearDown() override { scenePtr.reset(); }
    // The clock moves before the tick so that the tick sees the new time. At the default 1/30
    // second, 75 steps make 2.5 seconds.
    void step(float dt = 1.0f / 30.0f) {
        services.clock.advance(dt);
        scenePtr->tick();
    }
};

TEST_F(FarmContentTest, EveryFieldHasSixPlotsAndPlaysAWholeCycle) {
    for (const char* id : {"Farming/WheatField", "Farming/CarrotField", "Farming/BambooField"}) {
        SCOPED_TRACE(id);
        const Template* t = db.findTemplate(id);
        ASSERT_NE(t, nullptr);
        GameObject* field = loader->instantiate(*t, *scenePtr);
        ASSERT_NE(field, nullptr);
        auto* farming = field->get<FarmingActivity>();
        ASSERT_NE(farming, nullptr);
        EXPECT_EQ(farming->GetResourceCount(), 6);
        EXPECT_EQ(field->get<ActivityArea>()->_initialActivity.get(), farming);
        scenePtr->destroy(field);
        // Gives the scene a tick to finish the removal before the next field is built.
        step();
    }

    auto* inv = db.get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);
    inv->AddResource("Seed/Wheat", 6);
    // The loaded inventory may already hold seeds, so the prepayment is checked as a difference:
    // one seed for each of the six plots.
    const int32_t seedsBefore = inv->GetCount("Seed/Wheat");
    GameObject* field = loader->instantiate(*db.findTemplate("Farming/WheatField"), *scenePtr);
    GameObject* player = scenePtr->createObject("Panda");
    player->tag = "Player";
    auto* body = player->addComponent<Collider>();
    body->dynamic = true;
    step();
    auto* farming = field->get<FarmingActivity>();
    farming->OnStartActivity();
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), seedsBefore - 6);
    auto plots = field->getAllInChildren<PlantArea>();
    ASSERT_EQ(plots.size(), 6u);
    for (auto* p : plots) p->Farm(Ref<GameObject>(player), 0, false);
    // The area gets a tick to notice that no plot is empty and to move on to growing.
    step();
    EXPECT_EQ(field->get<ActivityArea>()->_initialActivity.get(), field->get<GrowingActivity>());

    auto* soil = plots[0]->object().findChild("Soil")->get<MeshRenderer>();
    // Planting leaves the soil as it was; the blend starts with watering.
    EXPECT_EQ(soil->GetFloat("_Blend"), 0.0f);
    for (auto* p : plots) p->Grow(false);
    for (int i = 0; i < 75; ++i) step();
    EXPECT_EQ(soil->GetFloat("_Blend"), 1.0f);  // watered earth is darker
    EXPECT_NEAR(plots[0]->plant->localScale().y, 1.0f, 1e-3f);

    for (auto* p : plots) p->Release(nullptr);
    // The crops need time to reach the inventory, so the count is read after 2.5 seconds.
    for (int i = 0; i < 75; ++i) step();
    EXPECT_EQ(inv->GetCount("Wheat"), 6);
    EXPECT_EQ(field->get<ActivityArea>()->_initialActivity.get(), farming);
}

TEST_F(FarmContentTest, FirstUpgradesAreOpenAndPricedForTheFirstMinute) {
    auto* upgrades = db.get<UpgradesDataContext>("Upgrades");
    ASSERT_NE(upgrades, nullptr);
    for (const char* a : {"Grow", "Chop", "ChopRock"}) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(upgrades->CanUpgrade(a));
        // Together the two bounds hold the price between 1 and 60, so a free upgrade fails as
        // surely as an expensive one.
        EXPECT_GT(upgrades->GetActivityCost(a), 0);
        EXPECT_LE(upgrades->GetActivityCost(a), 60);
    }
    // planting and harvesting levels change nothing yet, so none is for sale
    for (const char* a : {"Release", "Farm"}) EXPECT_FALSE(upgrades->CanUpgrade(a)) << a;
    auto* icons = db.get<ActionButtonIcons>("ActionButtonIcons");
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetIcon("Farm"), "Seed");
}

// A field's stored record comes back as the phase to offer, every plot's state and the
// prepaid seeds, held to what the field can hold; and it is written back unchanged.
TEST_F(FarmContentTest, AStoredFieldComesBackInsideTheFieldsRanges) {
    using G = GroundState;
    struct Case {
        const char* stored;  // nullptr: no record
        const char* initial;
        std::vector<G> plots;
        int32_t seeds;
        bool warned;
    };
    // States are stored as 0 Empty, 1 Planted and 2 Grown, and are held to that range: 7 becomes
    // Grown and -2 Empty. A short list leaves the remaining plots Empty, and entries past the
    // sixth are ignored. Prepaid seeds lie between 0 and one per plot, so 40 becomes 6 and -5
    // becomes 0. An unknown activity falls back to Farm.
    const Case cases[] = {
        {R"({"currentActivity":"Release","areaStates":[2,2,1,0,0,0],"upgradesCount":0,"slicesInventory":3,"upgradePrice":0})",
         "Release", {G::Grown, G::Grown, G::Planted, G::Empty, G::Empty, G::Empty}, 3, false},
        {R"({"currentActivity":"Grow","areaStates":[1,7,-2],"slicesInventory":40,"upgradesCount":2,"upgradePrice":350})",
         "Grow", {G::Planted, G::Grown, G::Empty, G::Empty, G::Empty, G::Empty}, 6, true},
        {R"({"currentActivity":"Harvest","areaStates":[1,1,1,1,1,1,1,1],"slicesInventory":-5})", "Farm",
         {G::Planted, G::Planted, G::Planted, G::Planted, G::Planted, G::Planted}, 0, true},
        {"not json", "Farm", std::vector<G>(6, G::Empty), 0, true},
        {nullptr, "Farm", std::vector<G>(6, G::Empty), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no record");
        if (c.stored) prefs->setString("Wheat Field", c.stored);
        else prefs->deleteKey("Wheat Field");
        // Must exist before the field is instantiated, or warnings raised while restoring would be
        // missed.
        LogCapture cap;
        GameObject* field = loader->instantiate(*db.findTemplate("Farming/WheatField"), *scenePtr);
        ASSERT_NE(field, nullptr);
        step();
        auto* area = field->get<ActivityArea>();
        ASSERT_NE(area->_initialActivity.get(), nullptr);
        EXPECT_EQ(area->_initialActivity->_activityName, c.initial);
        auto* saver = field->get<FarmAreaSaver>();
        ASSERT_NE(saver, nullptr);
        auto plots = saver->Plots();
        ASSERT_EQ(plots.size(), c.plots.size());
        for (size_t i = 0; i < plots.size(); ++i) {
            EXPECT_EQ(plots[i]->state, c.plots[i]) << "plot " << i;
            EXPECT_EQ(plots[i]->plant->activeSelf(), c.plots[i] == G::Grown) << "plot " << i << " shows its crop";
        }
        EXPECT_EQ(field->get<FarmingActivity>()->slicesInventory, c.seeds);
        EXPECT_EQ(cap.count(LogLevel::Warning) > 0, c.warned);
        // Corrected records cannot match their source, so just the valid one is compared. The
        // comparison is on text, so the order of the keys counts too.
        if (c.stored && !c.warned) {
            EXPECT_EQ(saver->Save(), c.stored) << "written back as it was read";
        }
        // The old field has to be gone before the next one takes over the same save key.
        scenePtr->destroy(field);
        step();
    }
}

}  // namespace
