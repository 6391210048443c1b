/*
 * Plays the farming cycle on small fields built by the shared fixture: planting, watering,
 * harvesting, the worker who does these jobs, and the panda who eats bamboo. A plot goes from
 * Empty to Planted to Grown and back to Empty, and once the plots are through a phase the area's
 * _initialActivity moves to the next one. Many tests act on the plots directly, while the worker
 * tests go through the animation controller. What entering a field raises is read from the
 * recorded events, and seeds and crops from the inventory.
 */
#include <gtest/gtest.h>

#include "farm_fixture.h"
#include "farming/farming_animation_controller.h"
#include "farming/panda_animator.h"
#include "activities/animator.h"

using namespace pa;
using namespace pa::test;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name apart from the worker tests.
struct FarmCycleTest : FarmFixture {};

// Of 10 seeds, starting moves 6 into slicesInventory and leaves 4. The first planting then lowers
// the prepaid count to 5 and leaves the inventory alone, so a seed is not paid for twice.
TEST_F(FarmCycleTest, StartingPrepaysEverySeedAndPlantingSpendsThePrepaid) {
    build(6);
    seeds(10);
    std::vector<GtSeedsCost> reports;
    FarmingActivity::onSeedsCost.Add(this, [&reports](const GtSeedsCost& e) { reports.push_back(e); });
    walkIn();
    EXPECT_TRUE(hasEvent("enter:Farm"));   // the button is offered
    EXPECT_FALSE(hasEvent("start:Farm"));

    farming->OnStartActivity();
    EXPECT_EQ(farming->slicesInventory, 6);
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), 4);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].seeds_type, "seed_mine");
    EXPECT_EQ(reports[0].change_seeds, 6);
    EXPECT_EQ(reports[0].seeds_left, 4);
    EXPECT_EQ(reports[0].automation, "self_auto");
    EXPECT_EQ(reports[0].method, "island_1");

    plots[0]->Farm(Ref<GameObject>(player), 0, false);
    EXPECT_EQ(plots[0]->state, GroundState::Planted);
    EXPECT_EQ(farming->slicesInventory, 5);
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), 4);
    // The event is static and outlives this test, while the listener writes to a local vector.
    FarmingActivity::onSeedsCost.Remove(this);
}

// Entry compares the seeds with the plots still empty. A prepaid field starts without the button;
// 5 seeds for 6 empty plots are refused; with two plots planted the same 5 cover the remaining 4.
// That last field is offered but prepays nothing, so slicesInventory stays 0.
TEST_F(FarmCycleTest, EntryRules) {
    struct Case {
        const char* name;
        int planted;      // plots already planted, from the left
        int seedsHeld;
        int prepaid;
        const char* expected;  // the event entering raises
        int prepaidAfterStart;
    };
    const Case cases[] = {
        {"prepaid covers the empty plots", 0, 0, 6, "start:Farm", 6},
        {"enough seeds", 0, 6, 0, "enter:Farm", 6},
        {"too few seeds", 0, 5, 0, "no seeds", 0},
        {"fewer empty plots than seeds", 2, 5, 0, "enter:Farm", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GroundState> states(6, GroundState::Empty);
        for (int i = 0; i < c.planted; ++i) states[size_t(i)] = GroundState::Planted;
        // The plots point into the scene that is about to be replaced, so they are dropped first.
        plots.clear();
        events.clear();
        scenePtr = std::make_unique<Scene>(services);
        build(6, states);
        seeds(c.seedsHeld);
        farming->slicesInventory = c.prepaid;
        walkIn();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.front(), c.expected);
        if (std::string(c.expected) == "no seeds") {
            EXPECT_EQ(required.GetType(), "Seed/Wheat");
            // The message carries the full need of 6, not the one seed missing from the 5 held.
            EXPECT_EQ(required.GetCount(), 6);
            EXPECT_FALSE(farming->IsActivityRunning());
            continue;
        }
        farming->OnStartActivity();
        EXPECT_EQ(farming->slicesInventory, c.prepaidAfterStart);
        if (c.planted == 2) {  // nothing prepaid: each planting takes its seed from the inventory
            plots[2]->Farm(Ref<GameObject>(player), 0, false);
            EXPECT_EQ(inv->GetCount("Seed/Wheat"), 4);
        }
    }
}

TEST_F(FarmCycleTest, SeedsRunningOutMidPhaseKeepTheFieldAtPlanting) {
    build(6, {GroundState::Planted, GroundState::Planted});
    seeds(4);
    walkIn();
    farming->OnStartActivity();
    // With nothing prepaid, the 4 seeds stay in the inventory, where they can still be spent
    // elsewhere before the planting is done.
    EXPECT_EQ(farming->slicesInventory, 0);
    inv->AddResource("Seed/Wheat", -2);  // spent at another field meanwhile
    plantAll();
    EXPECT_EQ(count(GroundState::Planted), 4);
    EXPECT_EQ(count(GroundState::Empty), 2);
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), 0);
    step();
    EXPECT_FALSE(farming->IsActivityRunning());
    EXPECT_EQ(area->_initialActivity.get(), farming);
    EXPECT_TRUE(hasEvent("no seeds"));  // offered again, and refused
}

TEST_F(FarmCycleTest, PhasesChainPlantingGrowingHarvestingPlanting) {
    build(6);
    // Two rounds of seeds: 6 are prepaid now, and the other 6 let the planting after the harvest
    // be offered instead of refused.
    seeds(12);
    walkIn();
    farming->OnStartActivity();
    plantAll();
    step();
    EXPECT_EQ(area->_initialActivity.get(), growing);
    EXPECT_TRUE(growing->IsActivityRunning());  // watering starts without a button

    for (auto* p : plots) p->Grow(false);
    EXPECT_EQ(count(GroundState::Grown), 6);
    step();
    EXPECT_EQ(area->_initialActivity.get(), releasing);
    EXPECT_TRUE(releasing->IsActivityRunning());

    std::vector<std::string> produced;
    StringEventSO onProduced;
    releasing->_onResourceProduced = &onProduced;
    onProduced.AddListener(this, "rec", [&produced](std::string r) { produced.push_back(r); });
    for (auto* p : plots) p->Release(nullptr);
    EXPECT_EQ(count(GroundState::Empty), 6);
    EXPECT_EQ(inv->GetCount("Wheat"), 0);  // the crops are still in the air
    step();
    // One notice for the whole field, not one for each of the six plots.
    EXPECT_EQ(produced, std::vector<std::string>{"Wheat"});
    EXPECT_EQ(area->_initialActivity.get(), farming);
    EXPECT_EQ(events.back(), "enter:Farm");  // the next planting is offered
    run(1.6f);
    EXPECT_EQ(inv->GetCount("Wheat"), 6);
    EXPECT_FALSE(plots[0]->plant->activeSelf());
}

// One plot of four is watered before the player leaves. Growing stops running but stays the phase
// to offer, so the next visit picks up the watering instead of starting again at planting.
TEST_F(FarmCycleTest, WalkingOutKeepsTheUnfinishedPhase) {
    build(4);
    seeds(4);
    walkIn();
    farming->OnStartActivity();
    plantAll();
    step();
    plots[0]->Grow(false);
    walkOut();
    step();
    EXPECT_FALSE(growing->IsActivityRunning());
    EXPECT_EQ(area->_initialActivity.get(), growing);
}

// The plot is replanted 0.2 seconds into the harvest animation. Waiting 2.5 seconds more shows
// that what remains of the animation neither hides the new seedling nor pays for the old crop a
// second time.
TEST_F(FarmCycleTest, ReplantedPlotStaysVisibleAfterTheHarvestAnimation) {
    build(1, {GroundState::Grown});
    seeds(1);
    plots[0]->Release(nullptr);
    run(0.2f);
    plots[0]->Farm(Ref<GameObject>(player), 0, false);
    ASSERT_EQ(plots[0]->state, GroundState::Planted);
    run(2.5f);
    EXPECT_EQ(plots[0]->state, GroundState::Planted);
    EXPECT_TRUE(plots[0]->slice->activeSelf());
    EXPECT_FALSE(plots[0]->plant->activeSelf());
    EXPECT_EQ(inv->GetCount("Wheat"), 1);  // credited once, when the plot was replanted
}

// Pausing pays both crops at once. The run after resuming shows that their flight does not pay
// again.
TEST_F(FarmCycleTest, ProduceStillInTheAirIsCreditedOnPause) {
    build(2, {GroundState::Grown, GroundState::Grown});
    plots[0]->Release(nullptr);
    plots[1]->Release(nullptr);
    scene().pause(true);
    EXPECT_EQ(inv->GetCount("Wheat"), 2);
    scene().pause(false);
    run(2.0f);
    EXPECT_EQ(inv->GetCount("Wheat"), 2);
}

// Four steps of 30 ms are needed to cover 0.1 seconds, so the blend rises by a quarter each time
// and then stays at 1. A length of 0 jumps to 1 without a tick.
TEST_F(FarmCycleTest, BlendEffectStepsEveryThirtyMilliseconds) {
    build(1);
    GameObject* soil = scene().createObject("Soil", plots[0]->object().parent());
    auto* r = soil->addComponent<MeshRenderer>();
    auto* effect = soil->addComponent<TextureBlendEffect>();
    std::vector<float> seen;
    effect->Play(0.1f);
    seen.push_back(r->GetFloat("_Blend"));
    for (int i = 0; i < 5; ++i) {
        step(0.03f);
        seen.push_back(r->GetFloat("_Blend"));
    }
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}));
    effect->Reset();
    EXPECT_EQ(r->GetFloat("_Blend"), 0.0f);
    effect->Play(0);
    EXPECT_EQ(r->GetFloat("_Blend"), 1.0f);
}

// ---- the worker's controller ----

struct WorkerTest : FarmFixture {
    FarmingAnimationController* worker = nullptr;
    GameObject* hand = nullptr;
    void makeWorker(glm::vec3 at) {
        GameObject* o = scene().createObject("Farmer");
        o->setPosition(at);
        scene().beginBuild();
        o->addComponent<Animator>();
        worker = o->addComponent<FarmingAnimationController>();
        // The mask holds one bit per layer, so the layer number is turned into a shift.
        worker->layerMask = 1u << kPlotLayer;
        hand = scene().createObject("Hand", o);
        worker->hand = hand;
        scene().endBuild({o});
    }
};

TEST_F(WorkerTest, FarmAreasPlantsInReachWithStaggeredDelays) {
    build(6);
    seeds(6);
    makeWorker(glm::vec3(-4, 0, 0));  // reaches plots 0 and 1 (x -5, -3)
    worker->FarmAreas();
    EXPECT_EQ(plots[0]->state, GroundState::Planted);  // delay 0
    EXPECT_EQ(plots[1]->state, GroundState::Empty);    // delay 0.05
    // Just past the second plot's delay of 0.05 seconds. The two plantings take 2 of the 6 seeds
    // from the inventory, as no phase was started to prepay them.
    step(0.06f);
    EXPECT_EQ(plots[1]->state, GroundState::Planted);
    EXPECT_EQ(count(GroundState::Planted), 2);
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), 4);
}

// A second start must replace the running routine, so the count rises by one and not by two. One
// plot begins Grown, so two grown plots mean the planted one advanced and the other was left as it
// was.
TEST_F(WorkerTest, WateringGrowsEveryPlantedPlotInReachAndASecondStartOrphansNothing) {
    build(2, {GroundState::Planted, GroundState::Grown});
    makeWorker(glm::vec3(-4, 0, 0));
    worker->growingRadius = 1.5f;
    const size_t before = scene().routineCount();
    worker->StartActivity(growing);
    worker->StartActivity(growing);
    EXPECT_TRUE(worker->characterAnimator()->IsTriggerSet("Grow"));
    step();
    EXPECT_EQ(scene().routineCount(), before + 1);
    EXPECT_EQ(count(GroundState::Grown), 2);
    worker->StopActivity();
    EXPECT_FALSE(worker->working());
    EXPECT_TRUE(worker->characterAnimator()->IsTriggerSet("Done"));
    // The unused Grow trigger is cleared on stopping, or it could still set off the watering
    // animation afterwards.
    EXPECT_FALSE(worker->characterAnimator()->IsTriggerSet("Grow"));
}

TEST_F(WorkerTest, CuttingWithoutABasketLeavesTheCrops) {
    build(1, {GroundState::Grown});
    makeWorker(glm::vec3(-5, 0, 0));
    worker->StartActivity(releasing);
    run(0.5f);
    EXPECT_EQ(plots[0]->state, GroundState::Grown);
    EXPECT_EQ(inv->GetCount("Wheat"), 0);
}

// ---- the panda ----

TEST_F(FarmCycleTest, PandaEatsOneStickAtATimeAndExtendsTheSameRun) {
    build(0);
    GameObject* o = scene().createObject("Panda Eater");
    auto* panda = o->addComponent<PandaAnimator>();
    std::vector<double> paid;
    panda->OnPandaEatBamboo = [this, &paid] { paid.push_back(scene().time()); };
    const double t0 = scene().time();
    panda->StartEating(3);
    EXPECT_TRUE(panda->isEating());
    // The first stick takes 3.75 + 8.333 seconds, about 12.08, so after 13 seconds one of the
    // three is eaten. Adding 2 to the remaining 2 gives 4.
    run(13.0f);
    panda->StartEating(2);
    EXPECT_EQ(panda->bambooCount(), 4);
    run(40.0f);
    ASSERT_EQ(paid.size(), 5u);
    EXPECT_NEAR(paid[0] - t0, 3.75 + 8.333, 0.05);
    // The sticks were added during the second one, and its 8.333 seconds are unchanged: more
    // bamboo neither restarts the stick nor repeats the 3.75 seconds at the start.
    EXPECT_NEAR(paid[1] - paid[0], 8.333, 0.05);
    EXPECT_NEAR(paid[4] - paid[3], 8.333, 0.05);
    EXPECT_FALSE(panda->isEating());
}

}  // namespace

// Asked every frame by a worker: one planting per plot, the earliest asked for, and none
// without a seed.
TEST_F(FarmCycleTest, APlotAskedEveryFrameStartsOnePlantingAndNoneWithoutSeeds) {
    build(3);
    seeds(0);
    // Taken before the first request, so that routines left behind by repeated asking show up as a
    // difference.
    const size_t base = scene().routineCount();
    for (int i = 0; i < 30; ++i) {
        for (auto* p : plots) p->Farm(Ref<GameObject>(player), 0.5f, true);
        step();
    }
    EXPECT_EQ(scene().routineCount(), base);
    EXPECT_EQ(count(GroundState::Empty), 3);

    seeds(3);
    for (int i = 0; i < 20; ++i) {
        // A request for one second from now always falls later than the first one, so the earlier
        // stands. Sixty requests may therefore leave at most three routines, one per plot.
        for (auto* p : plots) p->Farm(Ref<GameObject>(player), 1.0f, true);
        step();
    }
    EXPECT_LE(scene().routineCount(), base + 3);
    for (auto* p : plots) EXPECT_TRUE(p->plantingPending());
    plots[0]->Farm(Ref<GameObject>(player), 0.05f, true);  // an earlier ask wins
    // Long enough for the new delay of 0.05 seconds on plot 0, while plot 1 still waits for its
    // first request.
    run(0.1f);
    EXPECT_EQ(plots[0]->state, GroundState::Planted);
    EXPECT_EQ(plots[1]->state, GroundState::Empty);
    run(1.0f);
    EXPECT_EQ(count(GroundState::Planted), 3);
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), 0);  // one seed each, however often it was asked
}
