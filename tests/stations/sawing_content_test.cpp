// The shipped saw on Timber Isle turns the player's logs into wood slices.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "stations/sawing.h"

using namespace pa;

TEST(SawingContent, TheSawOnTimberIsleTurnsTheHeldLogsIntoWoodSlices) {
    auto prefs = makeMemoryPrefs();
    prefs->setString("Island_2", R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
    Engine engine{PA_CONTENT_DIR};
    LogCapture cap;
    engine.services().prefs = prefs.get();
    registerGameTypes(engine.types());
    ASSERT_TRUE(engine.loadAssets() && engine.loadScene("Main"));
    auto tick = [&](float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) engine.tick(1.0f / 60);
    };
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
