// The shipped grinder on Stone Isle turns the player's stones into stone mushrooms.
#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "stations/grinding.h"

using namespace pa;

namespace {
// A plain struct and not a fixture, so one test can hold two separate games, each with its own
// prefs and engine.
struct ShippedGrinder {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<Engine> engine;
    GrindingActivity* grinder = nullptr;
    InventoryDataContext* inv = nullptr;

    // Takes the saved upgrades as JSON, where an empty string means none are stored. Fatal
    // googletest assertions cannot be used in a constructor, so a failed load returns early and
    // leaves both pointers null for the tests to check.
    explicit ShippedGrinder(const std::string& upgrades = "") {
        for (const char* key : {"Island_2", "Island_3"})
            prefs->setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        if (!upgrades.empty()) prefs->setString("Upgrades", upgrades);
        engine = std::make_unique<Engine>(PA_CONTENT_DIR);
        engine->services().prefs = prefs.get();
        registerGameTypes(engine->types());
        if (!engine->loadAssets() || !engine->loadScene("Main")) return;
        tick(1.0f);  // the island has grown to its size
        auto all = engine->activeScene()->findComponents<GrindingActivity>();
        // With no grinder, or more than one, the pointer stays null and the caller's first
        // assertion fails.
        if (all.size() == 1) grinder = all.front();
        inv = engine->assets().get<InventoryDataContext>("Inventory");
    }
    void tick(float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) engine->tick(1.0f / 60);
    }
};
}  // namespace

TEST(GrindingContent, TheGrinderOnStoneIsleTurnsTheHeldStonesIntoStoneMushrooms) {
    LogCapture cap;
    ShippedGrinder g;
    ASSERT_NE(g.grinder, nullptr) << "one grinder, on Stone Isle";
    ASSERT_NE(g.inv, nullptr);
    const int32_t before = g.inv->GetCount("Rock/Mushroom");
    // Sets the stock to exactly 9 stones, whatever the scene started with, which fixes the
    // expected yield below.
    g.inv->AddResource("Rock/Stone", 9 - g.inv->GetCount("Rock/Stone"));
    auto players = g.engine->activeScene()->findAllWithTag("Player");
    ASSERT_FALSE(players.empty());
    players.front()->setPosition(g.grinder->object().position() + glm::vec3(-1.2f, 0, -2.6f));
    g.tick(0.5f);
    ASSERT_TRUE(g.grinder->area() && g.grinder->area()->PlayerIn()) << "the grinder's pad is where the player stands";
    // Started by a direct call once the player is on the pad. It takes all the held stones at the
    // start, not one at a time.
    g.grinder->OnStartActivity();
    EXPECT_TRUE(g.grinder->IsWorking());
    EXPECT_EQ(g.inv->GetCount("Rock/Stone"), 0);
    // the stones ride the belt: some are on it at once
    g.tick(2.0f);
    auto belts = g.engine->activeScene()->findComponents<ConveyorBelt>();
    // Summed over all belts, because a stone may be on any of them at this moment.
    size_t riding = 0;
    for (auto* b : belts) riding += b->riding().size();
    EXPECT_GT(riding, 0u);
    // Stops when the batch is done and gives up after 60 simulated seconds, so a grinder that
    // never finishes fails the next check and does not hang the run.
    for (int i = 0; i < 60 * 60 && g.grinder->IsWorking(); ++i) g.engine->tick(1.0f / 60);
    EXPECT_FALSE(g.grinder->IsWorking());
    // Nine stones give three mushrooms, so each takes three stones. Comparing with the earlier
    // count leaves out mushrooms already owned.
    EXPECT_EQ(g.inv->GetCount("Rock/Mushroom") - before, 3);
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}

TEST(GrindingContent, BoughtGrindingLevelsStillShortenTheBatchAfterARestart) {
    ShippedGrinder fresh;
    ASSERT_NE(fresh.grinder, nullptr);
    // The game without upgrades supplies the authored batch time, so the test keeps working when
    // that value is changed in the content.
    const float authored = fresh.grinder->requiredTime;
    ShippedGrinder upgraded(R"({"items":[{"activityType":"Grind","level":2}]})");
    ASSERT_NE(upgraded.grinder, nullptr);
    auto* factor = upgraded.engine->assets().get<FloatVariable>("Grinding/TimeMinus");
    ASSERT_NE(factor, nullptr);
    // Each level takes the variable's value off the batch time once, so level 2 takes it off
    // twice. A bonus applied twice on loading, or not at all, would miss this figure.
    EXPECT_NEAR(upgraded.grinder->requiredTime, authored - 2 * factor->Value, 1e-4f);
    EXPECT_GT(upgraded.grinder->Speed(), fresh.grinder->Speed());
    for (auto* b : upgraded.engine->activeScene()->findComponents<ConveyorBelt>())
        EXPECT_FLOAT_EQ(b->Speed(), upgraded.grinder->Speed()) << "every belt runs at the machine's speed";
}
