// Every activity announces its finish on one shared channel. The saw on Timber Isle saws on
// through its batch after the farmer walks away; when the batch ends he may be working
// somewhere else, and what he wears and rides for that work must stay as it is.
#include <gtest/gtest.h>

#include "activities/activity_animation_controller.h"
#include "activities/animation_swapper.h"
#include "activities/animator.h"
#include "core/inventory.h"
#include "farming/farm_activities.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "skins/skin_ui.h"
#include "skins/vehicles.h"
#include "stations/sawing.h"
#include "support/timber_isle.h"

using namespace pa;

struct WorkEndingElsewhere : test::TimberIsleTest {};

TEST_F(WorkEndingElsewhere, TheSawsBatchEndingLeavesTheFarmerHarvestingAsHeIs) {
    prefs->setInt("Skin_Scooter", 1);  // the scooter is unlocked
    prefs->setInt("Vehicle", 1);       // and ridden
    // the carrot field beside the saw left ripe: walking in starts the harvest
    prefs->setString("Timber Carrot Field",
                     R"({"currentActivity":"Release","areaStates":[2,2,2,2,2,2],"upgradesCount":0,)"
                     R"("slicesInventory":0,"upgradePrice":0})");
    ASSERT_TRUE(load());
    tick(1.0f);
    Scene& scene = *engine.activeScene();
    SawingActivity* saw = scene.findComponents<SawingActivity>().front();
    GameObject* field = scene.find("Timber Carrot Field");
    ASSERT_NE(field, nullptr);
    auto* harvest = field->get<ReleasingActivity>();
    ASSERT_NE(harvest, nullptr);
    GameObject* player = scene.findAllWithTag("Player").front();
    auto* tools = player->get<ActivityAnimationController>();
    auto* animator = tools ? tools->CharacterAnimator() : nullptr;
    auto* vehicles = player->get<VehiclesOnPlayer>();
    auto stores = scene.findComponents<SkinStore>();
    ASSERT_TRUE(animator && vehicles && !stores.empty());
    SkinStore* wardrobe = stores.front();
    ASSERT_EQ(vehicles->Ridden(), 1);
    ASSERT_TRUE(wardrobe->Enabled());
    auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
    inv->AddResource("Log", 1 - inv->GetCount("Log"));
    inv->AddResource("Rock/Stone", 2);  // carried on his back
    ASSERT_EQ(animator->controller, "Heavy");

    player->setPosition(saw->object().position() + glm::vec3(0, 0, 2.4f));
    tick(0.5f);
    saw->OnStartActivity();
    ASSERT_TRUE(saw->IsWorking());
    EXPECT_EQ(vehicles->Ridden(), 0);
    EXPECT_FALSE(wardrobe->Enabled());

    // off to the field while the saw runs; he stands in its corner, the far crops still ripe
    player->setPosition(field->transformPoint(glm::vec3(-2.3f, 0, -1.8f)));
    tick(0.5f);
    ASSERT_TRUE(harvest->IsActivityRunning());
    ASSERT_TRUE(saw->IsWorking()) << "the batch outlasts the walk";
    auto working = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(vehicles->Ridden(), 0) << "no scooter while he cuts carrots";
        EXPECT_FALSE(wardrobe->Enabled()) << "the wardrobe stays shut while he works";
        EXPECT_EQ(animator->controller, "Normal") << "he works with the working set";
    };
    working("harvest started");
    for (int i = 0; i < 60 * 60 && saw->IsWorking(); ++i) engine.tick(1.0f / 60);
    ASSERT_FALSE(saw->IsWorking());
    ASSERT_TRUE(harvest->IsActivityRunning());
    working("the saw's batch has ended");

    // walking out of the field ends his harvest: back on the scooter, carrying, wardrobe open
    player->setPosition(field->position() + glm::vec3(0, 0, 6.0f));
    tick(0.5f);
    EXPECT_FALSE(harvest->IsActivityRunning());
    EXPECT_EQ(vehicles->Ridden(), 1);
    EXPECT_TRUE(wardrobe->Enabled());
    EXPECT_EQ(animator->controller, "Heavy");
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}
