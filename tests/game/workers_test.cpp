// Workers on the shipped island when the seeds run out: they wait, start nothing, and plant
// again once seeds arrive; and how the summary counts every kind of worker.
#include <gtest/gtest.h>

#include <filesystem>

#include "ai/timed_workers.h"
#include "core/inventory.h"
#include "economy/warehouse.h"
#include "farming/plant_area.h"
#include "game/game.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

struct Island {
    std::string dir = (std::filesystem::temp_directory_path() / ("pa-workers-" + std::to_string(::getpid()))).string();
    std::unique_ptr<Game> game;
    explicit Island(bool autoplay = false) {
        std::filesystem::remove_all(dir);
        GameOptions o;
        o.headless = true;
        o.autoplay = autoplay;
        o.autosaveSeconds = 0;
        o.dataDir = dir;
        game = std::make_unique<Game>(o);
    }
    ~Island() {
        game.reset();
        std::filesystem::remove_all(dir);
    }
    Scene& scene() { return *game->engine().activeScene(); }
    InventoryDataContext& inventory() { return *game->engine().assets().get<InventoryDataContext>("Inventory"); }
    void setCount(const std::string& r, int64_t n) { inventory().AddResource(r, n - inventory().GetCount(r)); }
    // farmhands in rows of ten by the first fields, as the warehouse would hire them
    void placeFarmhands(int count) {
        const Template* worker = game->engine().assets().findTemplate("FarmerWorker");
        ASSERT_NE(worker, nullptr);
        for (int i = 0; i < count; ++i)
            game->engine().instantiate(worker, glm::vec3(-9 + float(i % 10) * 0.6f, 0, 12 - float(i / 10) * 0.6f),
                                       glm::quat(1, 0, 0, 0));
    }
    // the player empties the warehouses now and then, so they never fill and idle the workers
    void run(double seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            game->frame(1.0f / 60);
            if (i % 60 == 0)
                for (Warehouse* w : scene().findComponents<Warehouse>()) w->AddToInventory();
        }
    }
    int plots(GroundState s) {
        int n = 0;
        for (PlantArea* p : scene().findComponents<PlantArea>()) n += p->state == s;
        return n;
    }
};

TEST(Workers, WithoutSeedsTheyStartNothingUntilSeedsArriveThenPlant) {
    Log::setQuiet(true);
    Island island;
    ASSERT_TRUE(island.game->start());
    ASSERT_NO_FATAL_FAILURE(island.placeFarmhands(20));
    island.setCount("Seed/Wheat", 24);
    island.setCount("Seed/Carrot", 24);
    island.run(60);  // the seeds go into the ground and the first crops come in
    island.setCount("Seed/Wheat", 0);
    island.setCount("Seed/Carrot", 0);
    island.run(120);  // harvested plots stay empty: nothing to plant
    const size_t waiting = island.scene().routineCount();
    const int empty = island.plots(GroundState::Empty);
    island.run(120);
    Log::setQuiet(false);
    ASSERT_GT(empty, 0);
    // two more minutes by empty plots add no routines (they once grew by hundreds a second)
    EXPECT_LE(island.scene().routineCount(), waiting + 10) << "waiting with " << waiting;

    island.setCount("Seed/Wheat", 100);
    island.setCount("Seed/Carrot", 100);
    int planted = 0;
    for (int s = 0; s < 90 && !planted; ++s) {
        island.run(1);
        planted = island.plots(GroundState::Planted);
    }
    EXPECT_GT(planted, 0) << "seeds arrived: the workers plant again";
}

// Workers waiting by their warehouse and the farmer standing still take their push-out out of
// the buildings from memo: on the shipped island, with the autoplay player building and the
// workers running out of seeds, every answer from memo equals the one worked out afresh.
TEST(Workers, PushOutsFromMemoEqualFreshOnesOnTheShippedIsland) {
    Log::setQuiet(true);
    Island island(true);
    ASSERT_TRUE(island.game->start());
    ASSERT_NO_FATAL_FAILURE(island.placeFarmhands(30));
    Scene& scene = island.scene();
    scene.physics().checkPushOutMemos(true);
    island.run(300);
    Log::setQuiet(false);
    ASSERT_EQ(&island.scene(), &scene);
    const size_t hits = scene.physics().pushOutMemoHits(), mismatches = scene.physics().pushOutMemoMismatches();
    EXPECT_GT(hits, 100000u) << "waiting workers ask from the same point";
    EXPECT_EQ(mismatches, 0u);
}

// The summary's workers: every farmhand hired, and a chopper or the wizard while its advert's
// time runs, each kind also on its own.
TEST(Workers, TheCountTakesInEveryKindAtWork) {
    Island island;
    ASSERT_TRUE(island.game->start());
    PrefsStore& prefs = *island.game->engine().services().prefs;
    for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
        prefs.setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
    ASSERT_TRUE(island.game->engine().loadScene("Main"));
    island.run(1);
    EXPECT_EQ(island.game->workersHired(), 0);

    Warehouse* wheat = nullptr;
    for (Warehouse* w : island.scene().findComponents<Warehouse>())
        if (w->Resource() == "Wheat") wheat = w;
    ASSERT_NE(wheat, nullptr);
    island.setCount("Coin", wheat->GetHirePrice());
    wheat->HireWorker();
    auto choppers = island.scene().findComponents<AIChopper>();
    auto wizards = island.scene().findComponents<AIWizard>();
    ASSERT_EQ(choppers.size(), 2u) << "the chopper and the miner";
    ASSERT_EQ(wizards.size(), 1u);
    choppers[0]->Activate();
    wizards[0]->Activate();
    island.run(1);
    Game::WorkerKinds k = island.game->workerKinds();
    EXPECT_EQ(k.farmhands, 1);
    EXPECT_EQ(k.choppers, 1);
    EXPECT_EQ(k.wizards, 1);
    EXPECT_EQ(island.game->workersHired(), 3);

    island.run(TimedWorker::kWorkSeconds);  // the advert's time is up; the farmhand stays
    k = island.game->workerKinds();
    EXPECT_EQ(k.choppers + k.wizards, 0);
    EXPECT_EQ(island.game->workersHired(), 1);
}

}  // namespace
