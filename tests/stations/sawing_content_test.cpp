// The shipped saw on Timber Isle turns the player's logs into wood slices.
#include <gtest/gtest.h>

#include "activities/activity_animation_controller.h"
#include "core/inventory.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "stations/chopping.h"
#include "stations/sawing.h"
#include "support/timber_isle.h"

using namespace pa;

struct SawingContent : test::TimberIsleTest {};

TEST_F(SawingContent, TheSawOnTimberIsleTurnsTheHeldLogsIntoWoodSlices) {
    ASSERT_TRUE(load());
    tick(1.0f);  // the island has grown to its size
    Scene& scene = *engine.activeScene();
    auto saws = scene.findComponents<SawingActivity>();
    ASSERT_EQ(saws.size(), 1u);
    SawingActivity* saw = saws.front();
    auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
    ASSERT_NE(inv, nullptr);
    const int32_t before = inv->GetCount("Seed/Wood");
    inv->AddResource("Log", 3 - inv->GetCount("Log"));

    auto players = scene.findAllWithTag("Player");
    ASSERT_FALSE(players.empty());
    players.front()->setPosition(saw->object().position() + glm::vec3(0, 0, 2.4f));
    tick(0.5f);
    ASSERT_TRUE(saw->area() && saw->area()->PlayerIn()) << "the saw's pad is where the player stands";
    saw->OnStartActivity();
    EXPECT_TRUE(saw->IsWorking());
    EXPECT_EQ(inv->GetCount("Log"), 0);
    for (int i = 0; i < 60 * 60 && saw->IsWorking(); ++i) engine.tick(1.0f / 60);
    EXPECT_FALSE(saw->IsWorking());
    EXPECT_EQ(inv->GetCount("Seed/Wood") - before, 6);
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}

// The saw works on through its batch after the farmer walks on. Its batch ending must not
// put away the axe he is chopping with in the grove beside it (the grove's chopping would
// wait, still running, until he walked out and back in).
TEST_F(SawingContent, TheSawFinishingItsBatchLeavesTheFarmersWorkElsewhereGoing) {
    ASSERT_TRUE(load());
    tick(1.0f);
    Scene& scene = *engine.activeScene();
    SawingActivity* saw = scene.findComponents<SawingActivity>().front();
    GameObject* grove = scene.find("Timber Grove");
    ChoppingActivity* chop = grove ? grove->get<ChoppingActivity>() : nullptr;
    ASSERT_NE(chop, nullptr);
    GameObject* tree = grove->findChild("Tree 0", false);
    ASSERT_NE(tree, nullptr);
    auto* inv = engine.assets().get<InventoryDataContext>("Inventory");
    GameObject* player = scene.findAllWithTag("Player").front();
    auto* tools = player->get<ActivityAnimationController>();
    ASSERT_NE(tools, nullptr);

    inv->AddResource("Log", 1 - inv->GetCount("Log"));
    player->setPosition(saw->object().position() + glm::vec3(0, 0, 2.4f));
    tick(0.5f);
    saw->OnStartActivity();
    ASSERT_TRUE(saw->IsWorking());
    // on to the grove, beside a tree on the camera's side, while the saw runs
    player->setPosition(tree->position() + glm::vec3(0, 0, -1.0f));
    tick(0.5f);
    ASSERT_TRUE(chop->area() && chop->area()->PlayerIn());
    chop->OnStartActivity();
    ASSERT_TRUE(saw->IsWorking()) << "the batch outlasts the walk";
    ASSERT_TRUE(tools->IsWorking());
    for (int i = 0; i < 60 * 60 && saw->IsWorking(); ++i) engine.tick(1.0f / 60);
    ASSERT_FALSE(saw->IsWorking());
    ASSERT_TRUE(chop->IsActivityRunning());
    EXPECT_TRUE(tools->IsWorking()) << "the axe is still out in the grove";
    EXPECT_EQ(tools->Animated(), chop);
    // and leaving the grove ends its work and puts the axe away
    player->setPosition(saw->object().position() + glm::vec3(0, 0, 8.0f));
    tick(0.5f);
    EXPECT_FALSE(chop->IsActivityRunning());
    EXPECT_FALSE(tools->IsWorking());
}
