#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "activities/activity.h"
#include "activities/upgrades.h"
#include "core/event_channels.h"
#include "core/inventory.h"
#include "farming/farm_activities.h"
#include "farming/plant_area.h"
#include "game/game.h"
#include "platform/content.h"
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
    void TearDown() override { scenePtr.reset(); }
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
        step();
    }

    auto* inv = db.get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);
    inv->AddResource("Seed/Wheat", 6);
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
    step();
    EXPECT_EQ(field->get<ActivityArea>()->_initialActivity.get(), field->get<GrowingActivity>());

    auto* soil = plots[0]->object().findChild("Soil")->get<MeshRenderer>();
    EXPECT_EQ(soil->GetFloat("_Blend"), 0.0f);
    for (auto* p : plots) p->Grow(false);
    for (int i = 0; i < 75; ++i) step();
    EXPECT_EQ(soil->GetFloat("_Blend"), 1.0f);  // watered earth is darker
    EXPECT_NEAR(plots[0]->plant->localScale().y, 1.0f, 1e-3f);

    for (auto* p : plots) p->Release(nullptr);
    for (int i = 0; i < 75; ++i) step();
    EXPECT_EQ(inv->GetCount("Wheat"), 6);
    EXPECT_EQ(field->get<ActivityArea>()->_initialActivity.get(), farming);
}

TEST_F(FarmContentTest, FirstUpgradesAreOpenAndPricedForTheFirstMinute) {
    auto* upgrades = db.get<UpgradesDataContext>("Upgrades");
    ASSERT_NE(upgrades, nullptr);
    for (const char* a : {"Grow", "Release", "Farm"}) {
        SCOPED_TRACE(a);
        EXPECT_TRUE(upgrades->CanUpgrade(a));
        EXPECT_GT(upgrades->GetActivityCost(a), 0);
        EXPECT_LE(upgrades->GetActivityCost(a), 60);
    }
    auto* icons = db.get<ActionButtonIcons>("ActionButtonIcons");
    ASSERT_NE(icons, nullptr);
    EXPECT_EQ(icons->GetIcon("Farm"), "Seed");
}

}  // namespace
