/*
 * Runs the worker's state machine against a small made-up world, then checks path finding, and
 * last a hired worker in the real game. In the fake, each update lets the current state choose a
 * direction and a work animation, then moves the worker, changes the plots it stands by and hands
 * over the basket at the warehouse. The states see those changes on the next update, which closes
 * the loop. Tests steer it by editing FakeWorld and read the outcome from the recorded states, the
 * bubble and the stock.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <typeinfo>

#include "ai/ai_farmer.h"
#include "economy/resource_basket.h"
#include "economy/warehouse.h"
#include "farming/farm_activities.h"
#include "game/game.h"
#include "platform/log.h"
#include "platform/navigation.h"
#include "platform/scene.h"

using namespace pa;

namespace {

// A farm, a warehouse and a basket made of plain numbers. The worker walks by its own
// direction at a fixed speed; plots under it change as the worker's tools would change them.
struct FakeWorld {
    // The plots lie 1.5 apart and tools reach 0.6, so no spot works both at once and the worker
    // has to walk between them.
    std::vector<glm::vec3> plotPos{{0, 0, 10}, {1.5f, 0, 10}};
    std::vector<GroundState> plots{GroundState::Empty, GroundState::Empty};
    // Kept apart from the plots: the worker sets the phase through SetPhase, while its tools
    // change the plots one by one.
    GroundState phase = GroundState::Empty;
    glm::vec3 farmCentre{0.75f, 0, 10};
    // The usual road ends at (0.5, 0, 9), about 1.03 from the centre and so inside the farm.
    float farmRadius = 2.5f;
    glm::vec3 warehousePos{0, 0, 0};
    int seeds = 100;
    int capacity = 100;
    int stored = 0;
    int basket = 0;
    int basketMax = 100;
    std::string bubble;  // empty: closed
    std::string work;    // the running work animation
};

// Replaces the worker's links to farm, basket and warehouse with FakeWorld, while the states and
// the walking decisions stay those of AIFarmer. The world is borrowed and must be set before the
// worker starts.
struct FakeFarmer : AIFarmer {
    FakeWorld* w = nullptr;
    std::vector<glm::vec3> road;
    float speed = 4.0f;
    // Starts true so that a worker placed at the warehouse does not count as arriving on its first
    // update.
    bool atWarehouse = true;
    // Holds one entry per change of state as seen after a step, not one per frame.
    std::vector<std::string> states;

    glm::vec3 StartPosition() const override { return w->warehousePos + glm::vec3(-1, 0, 0); }
    glm::quat StartRotation() const override { return glm::quat(glm::radians(glm::vec3(0, 90, 0))); }
    GroundState State() const override { return w->phase; }
    bool IsAllPlantAreas(GroundState s) const override {
        for (auto p : w->plots)
            if (p != s) return false;
        return true;
    }
    // Gives the worker's own position when it returns false. A full basket refuses every state,
    // not just grown plots, and so does asking for a state other than the current phase.
    bool GoToAreaWithState(GroundState s, glm::vec3& location) const override {
        location = object().position();
        if (s != w->phase || BasketIsFull()) return false;
        for (size_t i = 0; i < w->plots.size(); ++i)
            if (w->plots[i] == s) {
                location = w->plotPos[i];
                return true;
            }
        return false;
    }
    // Seeds must cover all empty plots at once: with two empty, one seed is not enough. With none
    // empty the answer is yes even at zero seeds.
    bool CanStartFarming() const override {
        int empty = 0;
        for (auto p : w->plots) empty += p == GroundState::Empty;
        return w->seeds >= empty;
    }
    void StartFarming() override {
        if (State() != GroundState::Empty) return;
        // The whole field is paid for here, so two empty plots cost 2 seeds and the planting in
        // update takes no more.
        for (auto p : w->plots) w->seeds -= p == GroundState::Empty;
        w->work = "Farm";
    }
    // In any other phase the running animation is left as it was.
    void StartWatering() override { w->work = State() == GroundState::Planted ? "Grow" : w->work; }
    void StartHarvesting() override { w->work = State() == GroundState::Grown ? "Release" : w->work; }
    void StopWork() override { w->work.clear(); }
    void SetPhase(GroundState p) override { w->phase = p; }
    bool IsAvailableWarehouseSpace() const override { return w->capacity - w->stored > 0; }
    // The limit is the smaller of the basket's size and the room left in the warehouse. With 100
    // of 100 stored the limit is 0, so even an empty basket counts as full.
    bool BasketIsFull() const override { return w->basket >= std::min(w->basketMax, w->capacity - w->stored); }
    bool BasketHasResources() const override { return w->basket > 0; }
    void OpenTalkingBubble(std::string_view m) override { w->bubble = m; }
    void CloseTalkingBubble() override { w->bubble.clear(); }

    void onStart() override {
        takeControllerDirection();
        // The road is set before work begins, so the first state already has it.
        SetRoad(road);
        BeginWork();
        // Recorded here because update notes a state only when it differs from the last one.
        states.push_back(typeid(*CurrentState()).name());
    }
    void update() override {
        Step();
        const char* name = typeid(*CurrentState()).name();
        if (states.empty() || states.back() != name) states.push_back(name);
        const float dt = services().clock.dt();
        glm::vec3 d = CurrentDirection();
        d.y = 0;
        // The direction is the offset to the target, not a unit vector, so its length is the
        // distance left. Capping the step at that length stops the worker from overshooting; at 4
        // units a second a 0.05 s tick moves it 0.2 at most.
        if (glm::length(d) > 1e-4f) {
            const float step = std::min(speed * dt, glm::length(d));
            object().setPosition(object().position() + glm::normalize(d) * step);
        }
        const glm::vec3 pos = object().position();
        // Set on arrival and not cleared by this fake. The states use it to tell that the road has
        // led to the farm.
        if (glm::distance(pos, w->farmCentre) < w->farmRadius) IsInArea = true;
        // The tools work the plot under the worker.
        for (size_t i = 0; i < w->plots.size(); ++i) {
            if (glm::distance(pos, w->plotPos[i]) > 0.6f) continue;
            GroundState& p = w->plots[i];
            // Each tool moves a plot on from one stage only. A grown plot stays grown when the
            // basket is full, which is what leaves work for another trip.
            if (w->work == "Farm" && p == GroundState::Empty) p = GroundState::Planted;
            else if (w->work == "Grow" && p == GroundState::Planted) p = GroundState::Grown;
            else if (w->work == "Release" && p == GroundState::Grown && !BasketIsFull()) {
                p = GroundState::Empty;
                ++w->basket;
            }
        }
        // The warehouse trigger.
        const bool in = glm::distance(pos, w->warehousePos) < 0.8f;
        // Goods are handed over on entering, not on every frame spent inside. With capacity 2, 1
        // stored and 1 carried, the stock becomes 2 and the basket 0.
        if (in && !atWarehouse && w->basket > 0) {
            w->stored = std::min(w->capacity, w->stored + w->basket);
            w->basket = 0;
        }
        atWarehouse = in;
    }
};

template <class S>
std::string name() {
    // The text differs between compilers, so it is only good for comparing with names made the
    // same way.
    return typeid(S).name();
}

struct AiFarmerTest : ::testing::Test {
    // Declared before the scene that is built on it, so it is destroyed after it.
    Services services;
    Scene scene{services};
    FakeWorld world;
    FakeFarmer* farmer = nullptr;

    // The world and road are filled in before the worker is attached, as its start reads both. The
    // scene owns the worker; the returned pointer ends with its object.
    FakeFarmer* make(std::vector<glm::vec3> road, glm::vec3 at = {-1, 0, 0}) {
        auto f = std::make_unique<FakeFarmer>();
        f->w = &world;
        f->road = std::move(road);
        auto* obj = scene.createObject("Worker");
        obj->setPosition(at);
        farmer = f.get();
        obj->attach(std::move(f));
        return farmer;
    }
    static std::vector<glm::vec3> farmRoad() { return {{0, 0, 0}, {0, 0, 5}, {0.5f, 0, 9}}; }
    void run(float seconds) {
        // The clock moves before the tick so that the update sees a step of 0.05. A run of 0.05 is
        // exactly one tick.
        for (float t = 0; t < seconds; t += 0.05f) {
            services.clock.advance(0.05f);
            scene.tick();
        }
    }
};

TEST_F(AiFarmerTest, FarmsWateringHarvestsDeliversAndRestsInTurn) {
    make(farmRoad());
    run(30.0f);
    const std::vector<std::string> cycle = {name<IdleState>(),    name<GoToFarmState>(), name<FarmingState>(),
                                            name<WateringState>(), name<HarvestState>(), name<GoToWarehouseState>(),
                                            name<IdleState>(),    name<GoToFarmState>()};
    ASSERT_GE(farmer->states.size(), cycle.size());
    // Compares just the start of the record, since the worker goes on into further rounds.
    EXPECT_EQ(std::vector<std::string>(farmer->states.begin(), farmer->states.begin() + long(cycle.size())), cycle);
    EXPECT_GE(world.stored, 2);
    EXPECT_EQ((100 - world.seeds) % 2, 0) << "each trip prepays both plots";
    // One round costs 2 seeds, so 4 spent shows that a second planting was paid for.
    EXPECT_GE(100 - world.seeds, 4);
}

TEST_F(AiFarmerTest, AHarvestCutShortByAFullBasketResumesHarvestingNextTrip) {
    // With room for one item, the first trip has to leave the second plot grown.
    world.basketMax = 1;
    world.phase = GroundState::Grown;
    world.plots = {GroundState::Grown, GroundState::Grown};
    make(farmRoad());
    run(40.0f);
    auto first = std::find(farmer->states.begin(), farmer->states.end(), name<HarvestState>());
    ASSERT_NE(first, farmer->states.end());
    auto second = std::find(first + 1, farmer->states.end(), name<GoToFarmState>());
    ASSERT_NE(second, farmer->states.end());
    // Makes sure a state follows the walk before it is read below.
    ASSERT_NE(second + 1, farmer->states.end());
    EXPECT_EQ(*(second + 1), name<HarvestState>()) << "one plot was still grown";
    // A basket of one needs two deliveries to store 2.
    EXPECT_GE(world.stored, 2);
}

TEST_F(AiFarmerTest, IdleSaysWhyAndWalksHomeTurningOnceClose) {
    struct Case {
        int seeds, stored;
        const char* message;
    };
    const Case cases[] = {
        {0, 0, AIFarmer::kNoResources},
        {100, 100, AIFarmer::kWarehouseFull},
        {0, 100, AIFarmer::kNoResources},  // missing seeds win
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        world.seeds = c.seeds;
        world.stored = c.stored;
        // Four units from its resting place: the 0.1 s run covers at most 0.4, so it is still on
        // the way, while 2 more seconds are ample at 4 units a second.
        make(farmRoad(), {-1, 0, 4});
        run(0.1f);
        EXPECT_EQ(world.bubble, c.message);
        auto* idle = dynamic_cast<IdleState*>(farmer->CurrentState());
        ASSERT_NE(idle, nullptr);
        EXPECT_FALSE(idle->InPlace());
        run(2.0f);
        EXPECT_TRUE(idle->InPlace());
        EXPECT_LE(glm::distance(farmer->object().position(), farmer->StartPosition()), 0.5f);
        EXPECT_EQ(farmer->CurrentDirection(), glm::vec3(0));
        // Turning is gradual and gets a moment after the worker has stopped.
        run(0.3f);
        const glm::quat r = farmer->object().rotation();
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped.
        EXPECT_NEAR(std::abs(glm::dot(r, farmer->StartRotation())), 1.0f, 1e-4f);
        // The same state object, so it has not left idle and come back in between.
        EXPECT_EQ(farmer->CurrentState(), idle) << "it waits";
        scene.destroy(&farmer->object());
        run(0.05f);
    }
    world.stored = 0;
}

TEST_F(AiFarmerTest, AWaitingWorkersBubbleFollowsTheReasonItWaits) {
    world.seeds = 100;
    world.stored = 100;
    make(farmRoad(), {-1, 0, 4});
    run(0.5f);
    EXPECT_EQ(world.bubble, AIFarmer::kWarehouseFull);
    // Now both reasons hold, and missing seeds take the bubble over from the full warehouse.
    world.seeds = 0;
    run(0.1f);
    EXPECT_EQ(world.bubble, AIFarmer::kNoResources);
    world.seeds = 100;
    run(0.1f);
    EXPECT_EQ(world.bubble, AIFarmer::kWarehouseFull);
    EXPECT_NE(dynamic_cast<IdleState*>(farmer->CurrentState()), nullptr);
    world.stored = 0;
}

TEST_F(AiFarmerTest, AFullWarehouseStopsTheWorkerAfterDeliveringUntilEmptied) {
    // Both plots together fill the warehouse, so one round is enough to stop the worker.
    world.capacity = 2;
    make(farmRoad());
    run(30.0f);
    EXPECT_EQ(world.stored, 2);
    EXPECT_EQ(world.bubble, AIFarmer::kWarehouseFull);
    EXPECT_NE(dynamic_cast<IdleState*>(farmer->CurrentState()), nullptr);
    world.stored = 0;  // the player collects
    // The idle state checks its reasons again while waiting, so freeing the room is enough to send
    // the worker off.
    run(0.1f);
    EXPECT_EQ(world.bubble, "");
    EXPECT_NE(dynamic_cast<GoToFarmState*>(farmer->CurrentState()), nullptr);
}

TEST_F(AiFarmerTest, RoadsThatLeadNowhereLeaveTheWorkerStandingAndSayingSo) {
    struct Case {
        const char* what;
        std::vector<glm::vec3> road;
    };
    // The short road stops at z 3, about 7 units from the farm's centre and well outside its
    // radius of 2.5, so IsInArea is not set.
    const Case cases[] = {
        {"empty road", {}},
        {"road ends short of the farm", {{0, 0, 0}, {0, 0, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture cap;
        make(c.road);
        run(20.0f);
        EXPECT_EQ(world.bubble, AIFarmer::kNoRoad);
        EXPECT_TRUE(farmer->RoadBlocked());
        EXPECT_TRUE(cap.contains("it waits at its warehouse"));
        // One trip out at most, then it stays idle: no walking back and forth.
        EXPECT_LE(std::count(farmer->states.begin(), farmer->states.end(), name<GoToFarmState>()), 1);
        EXPECT_NE(dynamic_cast<IdleState*>(farmer->CurrentState()), nullptr);
        // After the failed trip the worker has to walk back, not stay where the road ended.
        EXPECT_LE(glm::distance(farmer->object().position(), farmer->StartPosition()), 0.5f);
        scene.destroy(&farmer->object());
        run(0.05f);
    }
}

TEST_F(AiFarmerTest, MoveToLocationStandsStillWithinAboutAThirdOfAUnit) {
    make(farmRoad());
    run(0.05f);
    const glm::vec3 at = farmer->object().position();
    farmer->MoveToLocation(at + glm::vec3(0.3f, 0, 0));  // squared 0.09
    EXPECT_EQ(farmer->CurrentDirection(), glm::vec3(0));
    farmer->MoveToLocation(at + glm::vec3(0.4f, 0, 0));  // squared 0.16
    // The offset comes through unscaled, which the fake's walking relies on to know how far is
    // left.
    EXPECT_NEAR(farmer->CurrentDirection().x, 0.4f, 1e-5f);
}

// Road states built straight on a worker placed anywhere.
TEST_F(AiFarmerTest, RoadStartsAtTheFirstPointAheadAndAdvancesWithinHalfAUnit) {
    const std::vector<glm::vec3> road = {{0, 0, 0}, {0, 0, 10}, {10, 0, 10}};
    make(road);
    // One tick, so that the worker's start has set the road before states are built on it by hand.
    run(0.05f);
    struct Case {
        glm::vec3 at;
        int next;
    };
    const Case cases[] = {
        {{0, 0, -3}, 1},  // before the road
        {{0, 0, 4}, 1},   // on the first leg
        {{1, 0, 10}, 2},  // past the corner
        {{12, 0, 10}, 0}, // beyond every leg: the first point
    };
    for (const Case& c : cases) {
        farmer->object().setPosition(c.at);
        // The constructor picks the next point from where the worker stands, so it has to be moved
        // first.
        GoToFarmState s(*farmer);
        EXPECT_EQ(s.NextPoint(), c.next) << c.at.x << "," << c.at.z;
    }
    // Exactly 0.5 away counts as reached.
    farmer->object().setPosition({0, 0, 9.5f});
    GoToFarmState s(*farmer);
    ASSERT_EQ(s.NextPoint(), 1);
    s.DoState(*farmer);
    EXPECT_EQ(s.NextPoint(), 2);

    // A worker back at the warehouse with goods heads home, not out to the farm first.
    farmer->object().setPosition({0.2f, 0, 0.5f});
    GoToWarehouseState back(*farmer);
    // The way home is the road reversed, so its last point is the road's first, by the warehouse.
    // Index 2 of three points means both farther ones are skipped.
    EXPECT_EQ(back.WayPoints().back(), glm::vec3(0));
    EXPECT_EQ(back.NextPoint(), 2);
}

TEST(AiFarmerWorld, AWorkerWithoutRegistriesWaitsAndLogsWhy) {
    Services services;
    Scene scene{services};
    LogCapture cap;
    auto* obj = scene.createObject("Worker");
    // A plain AIFarmer with its real bindings, in a scene that has neither a warehouse nor a farm
    // for it to find.
    auto* f = obj->addComponent<AIFarmer>();
    // Set before the first tick, since the worker looks for its warehouse by this name once it
    // runs.
    f->_resource = "Wheat";
    for (int i = 0; i < 10; ++i) {
        services.clock.advance(0.05f);
        scene.tick();
    }
    EXPECT_TRUE(cap.contains("no warehouse for Wheat"));
    EXPECT_TRUE(cap.contains("has no road to its farm"));
    EXPECT_TRUE(f->RoadBlocked());
    EXPECT_NE(dynamic_cast<IdleState*>(f->CurrentState()), nullptr);
}

TEST(Navigation, PathsGoRoundAGapAndFallBackToAStraightLine) {
    LogCapture cap;
    NavMesh mesh;
    std::vector<glm::vec3> v;
    std::vector<int> t;
    // A U of ground: two arms joined at the far end.
    NavMesh::AddBoxTop({0, -1, 0}, {3, 0, 20}, v, t);
    NavMesh::AddBoxTop({7, -1, 0}, {10, 0, 20}, v, t);
    NavMesh::AddBoxTop({0, -1, 17}, {10, 0, 20}, v, t);
    const auto straight = mesh.FindPath({1.5f, 0, 2}, {8.5f, 0, 2});
    EXPECT_EQ(straight.size(), 2u) << "no mesh yet";
#ifdef PA_HAVE_RECAST
    ASSERT_TRUE(mesh.Build(v, t));
    const auto path = mesh.FindPath({1.5f, 0, 2}, {8.5f, 0, 2});
    // Two points would be a straight line across the gap, so a real way round needs at least one
    // more.
    ASSERT_GE(path.size(), 3u);
    float farthest = 0;
    for (auto& p : path) farthest = std::max(farthest, p.z);
    // The joining strip starts at z 17; the bound of 16 leaves a unit of slack for the mesh's
    // precision.
    EXPECT_GT(farthest, 16.0f) << "the path goes round by the far end";
    EXPECT_NEAR(path.back().x, 8.5f, 0.3f);
#endif
    Services services;
    Scene scene{services};
    // This scene has no navigation mesh, so the path is just its two ends, and the log says so.
    const auto fallback = FindWalkPath(scene, {0, 0, 0}, {5, 0, 0});
    EXPECT_EQ(fallback.size(), 2u);
    EXPECT_TRUE(cap.contains("walking straight lines"));
}

}  // namespace

// The real bindings of a hired worker on the shipped island: the farm's phase as the
// worker reads and sets it, the seeds it prepays, and the delivery through the warehouse's
// trigger.
TEST(AiFarmerOnTheIsland, ReadsAndSetsThePhasePrepaysAsAiAndDeliversAtTheWarehouse) {
    // mkdtemp writes the unique name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/pa-worker-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    GameOptions o;
    o.headless = true;
    o.dataDir = dir;
    o.contentDir = PA_CONTENT_DIR;
    o.scene = "Main";
    o.autosaveSeconds = 0;
    o.quiet = true;
    Game game(o);
    ASSERT_TRUE(game.start());
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) game.frame(1.0f / 60);
    };
    frames(5);
    Scene& scene = *game.engine().activeScene();
    auto* inv = game.engine().assets().get<InventoryDataContext>("Inventory");
    auto* wh = scene.findComponent<Warehouse>();
    ASSERT_TRUE(inv && wh);
    // Hiring is paid in coins, so the exact price is added first.
    inv->AddResource("Coin", wh->GetHirePrice());
    wh->HireWorker();
    frames(2);
    ASSERT_NE(wh->Worker(), nullptr);
    auto* farmer = wh->Worker()->get<AIFarmer>();
    ASSERT_NE(farmer, nullptr);
    GameObject* field = scene.findByContentId("wheatField");
    ASSERT_NE(field, nullptr);
    auto* area = field->get<ActivityArea>();

    // phase: the farm's next activity, both ways
    const std::pair<Activity*, GroundState> phases[] = {
        {field->get<FarmingActivity>(), GroundState::Empty},
        {field->get<GrowingActivity>(), GroundState::Planted},
        {field->get<ReleasingActivity>(), GroundState::Grown},
    };
    for (auto [activity, state] : phases) {
        area->_initialActivity = activity;
        EXPECT_EQ(farmer->State(), state) << activity->_activityName;
        // Going through Empty first means that, for the planted and grown rows, the next call
        // really has to change the activity.
        farmer->SetPhase(GroundState::Empty);
        farmer->SetPhase(state);
        EXPECT_EQ(area->_initialActivity.get(), activity) << activity->_activityName;
    }

    // planting prepays every free plot from the inventory, reported as the worker's
    farmer->SetPhase(GroundState::Empty);
    auto* farming = field->get<FarmingActivity>();
    // Zeroed so that the 6 checked below can only come from this prepayment.
    farming->slicesInventory = 0;
    std::vector<GtSeedsCost> reports;
    // The handler refers to a local vector, so it is removed under the same key before that vector
    // goes away.
    FarmingActivity::onSeedsCost.Add(&reports, [&reports](const GtSeedsCost& e) { reports.push_back(e); });
    const int32_t seeds = inv->GetCount("Seed/Wheat");
    farmer->StartFarming();
    FarmingActivity::onSeedsCost.Remove(&reports);
    EXPECT_EQ(farming->slicesInventory, 6);
    EXPECT_EQ(inv->GetCount("Seed/Wheat"), seeds - 6);
    // Six plots are paid for in a single report, not one report per seed.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].automation, "ai_auto");
    farmer->StopWork();

    // a basket walked into the warehouse's trigger is handed over there
    ResourceBasket* basket = wh->Worker()->getInChildren<ResourceBasket>(true);
    ASSERT_NE(basket, nullptr);
    const int32_t stored = wh->ResourceAmount();
    ASSERT_TRUE(basket->AddResources(3));
    GameObject* door = nullptr;
    // With several tagged objects the last one found is used.
    for (GameObject* g : scene.findAllWithTag("Warehouse")) door = g;
    ASSERT_NE(door, nullptr) << "the warehouse's trigger is tagged for the workers";
    // The offset is in the door's own space, so it lands in the trigger however the building is
    // placed or turned.
    wh->Worker()->setPosition(door->transformPoint(glm::vec3(0, 0, 2.6f)));  // the trigger's centre
    frames(3);
    EXPECT_EQ(wh->ResourceAmount(), stored + 3);
    EXPECT_FALSE(basket->HasResources());
    // The game is told to quit before its data directory is deleted.
    game.quit();
    std::filesystem::remove_all(dir);
}
