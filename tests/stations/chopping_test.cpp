/*
 * Tries out trees, chopping areas, a worker's tools and the carry upgrade in small scenes built by
 * hand, and loads the shipped tree and rock templates. In the fixture SetUp() makes the inventory
 * and the recording listeners, makeArea() builds an area with its tree, and makePlayer() adds a
 * visitor who starts far away. Most hits go straight to Chop(): a null chopper fills the player's
 * inventory, a worker its own pile. Areas react to where the player stands, so tests move the
 * player and then run a frame. The upgrade and template tests do without the fixture and build
 * their own services.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "support/inventory_assets.h"
#include "activities/activity.h"
#include "core/inventory.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "core/core_types.h"
#include "platform/render.h"
#include "game/game.h"
#include "activities/animator.h"
#include "stations/chopping_animation_controller.h"
#include "platform/variables.h"
#include "stations/chopping.h"

using namespace pa;

namespace {

// A chopping area ("Chop", produces "Log", carry capacity 12) with one tree as its child.
struct ChoppingTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    ResourcesInventory* caps = nullptr;
    InventoryDataContext* inv = nullptr;
    ActivityEventSO onEnter, onStart;
    EventSO<> onExit, onFinish;
    StringEventSO fullStack;
    // Keeps each raise in order, repeats included, so a test can tell one report from two.
    std::vector<std::string> fullStackRaised;
    int offered = 0, finished = 0;

    GameObject* areaObj = nullptr;
    ActivityArea* area = nullptr;
    ChoppingActivity* activity = nullptr;
    GameObject* treeObj = nullptr;
    CuttableObject* tree = nullptr;
    GameObject* whole = nullptr;
    GameObject* stump = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        caps = db.add("Caps", std::make_unique<ResourcesInventory>());
        // Only "Log" gets a capacity. Any other resource has none, which a later test uses.
        caps->_itemsList = {{"Log", 12}};
        inv->stackCapacities = caps;
        // Enabled after their fields are linked and before the scene is made, so components find
        // the inventory ready.
        enableAssets(services, {table, caps, inv});
        scenePtr = std::make_unique<Scene>(services);
        fullStack.AddListener(this, "rec", [this](std::string r) { fullStackRaised.push_back(r); });
        // The enter event is what offers the start button, so this counts offers, not entries: an
        // area that starts at once leaves it at 0.
        onEnter.AddListener(this, "rec", [this](Activity*) { ++offered; });
        onFinish.AddListener(this, "rec", [this] { ++finished; });
    }
    // The scene goes first, by hand. Its components point at the event members, which are declared
    // after scenePtr and would otherwise be destroyed before it.
    void TearDown() override { scenePtr.reset(); }
    Scene& scene() { return *scenePtr; }

    // Builds everything by plain calls, with fields set right after each component is added. Run a
    // frame before relying on the result, as the tests do.
    void makeArea(const std::string& name = "Chop", int maxChops = 3, int planes = 0) {
        areaObj = scene().createObject("Chop spot");
        auto* trigger = areaObj->addComponent<Collider>();
        trigger->shape = Shape::Box;
        trigger->size = glm::vec3(6.0f);
        trigger->isTrigger = true;
        area = areaObj->addComponent<ActivityArea>();
        activity = areaObj->addComponent<ChoppingActivity>();
        activity->_activityName = name;
        activity->_producedResource = "Log";
        activity->_inventory = inv;
        activity->fullStackEvent = &fullStack;
        // The area and its activity are separate components on one object; the area has to be told
        // which activity it runs.
        area->_initialActivity = activity;
        area->_onPlayerEnterArea = &onEnter;
        area->_onStartActivity = &onStart;
        area->_onPlayerExitArea = &onExit;
        area->_onFinishActivity = &onFinish;

        treeObj = scene().createObject("Tree", areaObj);
        treeObj->setPosition({2, 0, 0});
        // The tree carries two colliders: a solid trunk, switched off while the tree is felled,
        // and a wider trigger that notices who is near. Regrowth waits until the trigger is empty.
        auto* solid = treeObj->addComponent<Collider>();
        solid->radius = 0.4f;
        auto* presence = treeObj->addComponent<Collider>();
        presence->radius = 0.8f;
        presence->isTrigger = true;
        auto* cut = treeObj->addComponent<ObjectCuttingController>();
        for (int i = 0; i < planes; ++i) {
            GameObject* p = scene().createObject("Cut " + std::to_string(i), treeObj);
            // Cut planes start hidden; hits show them one at a time in the order they are pushed
            // here.
            p->setActive(false);
            cut->_cuttingPlanes.push_back(p);
        }
        // Added once the colliders and the cutting controller are already on the object.
        tree = treeObj->addComponent<CuttableObject>();
        tree->inventory = inv;
        tree->producedResource = "Log";
        tree->maxChopCount = maxChops;
        whole = scene().createObject("Whole", treeObj);
        stump = scene().createObject("Stump", treeObj);
        tree->wholeObject = whole;
        tree->brokenObject = stump;
        // With no falling time, the stump replaces the whole tree at once, and tests can check it
        // straight after the last hit.
        tree->fallSeconds = 0;
    }
    GameObject* makePlayer() {
        GameObject* p = scene().createObject("Panda");
        p->tag = "Player";
        // Well outside the area, whose visitors stand at the origin, so entering is always a move
        // made by the test.
        p->setPosition({20, 0, 0});
        auto* c = p->addComponent<Collider>();
        c->radius = 0.3f;
        c->dynamic = true;
        return p;
    }
    void frame(float dt = 1.0f / 60) {
        // The clock moves before the tick, so components see the new time within the same frame.
        services.clock.advance(dt);
        scene().tick();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The extra frame makes sure that the time asked for has passed: 0.2 seconds runs 13 frames,
    // not 12.
    void seconds(float s) { frames(int(s * 60.0f) + 1); }
    int logs() const { return inv->GetCount("Log"); }
};

}  // namespace

TEST_F(ChoppingTest, HitsCutThroughPlanesThenFellAndRegrowOnlyOnceTheTriggerIsEmpty) {
    makeArea("Chop", 3, 2);
    GameObject* player = makePlayer();
    frame();
    auto* cut = treeObj->get<ObjectCuttingController>();

    tree->Chop(nullptr);
    // Planes count from 0, and -1 stands for none shown.
    EXPECT_EQ(cut->currentPlane, 0);
    tree->Chop(nullptr);
    EXPECT_EQ(cut->currentPlane, 1);
    EXPECT_FALSE(tree->IsGrowing());
    tree->Chop(nullptr);  // the third hit fells it
    EXPECT_TRUE(tree->IsGrowing());
    EXPECT_FALSE(whole->activeSelf());
    EXPECT_TRUE(stump->activeSelf());
    EXPECT_FALSE(tree->ObjectCollider()->enabled());
    // The felling hit pays out as well, so three hits give three logs.
    EXPECT_EQ(logs(), 3);

    // while felled, a hit neither gives produce nor counts
    tree->Chop(nullptr);
    EXPECT_EQ(logs(), 3);
    // The count is already back at 0 after felling, ready for the next growth.
    EXPECT_EQ(tree->chopCount, 0);

    player->setPosition(treeObj->position());  // someone stands at the stump
    // Longer than the growing time, so the only thing still holding the tree back is the player at
    // the stump.
    seconds(6.0f);
    EXPECT_TRUE(tree->IsGrowing()) << "it must not grow under someone's feet";
    player->setPosition({20, 0, 0});
    // The grown-up time has long passed, so the tree returns within two frames of the trigger
    // becoming empty.
    frames(2);
    EXPECT_FALSE(tree->IsGrowing());
    EXPECT_TRUE(whole->activeSelf());
    EXPECT_FALSE(stump->activeSelf());
    EXPECT_TRUE(tree->ObjectCollider()->enabled());
    EXPECT_EQ(cut->currentPlane, -1);
    for (auto& p : cut->_cuttingPlanes) EXPECT_FALSE(p->activeSelf()) << "the last cut is cleared on regrowth";
}

TEST_F(ChoppingTest, RegrowthWaitsTheFullGrowTime) {
    makeArea();
    frame();
    for (int i = 0; i < 3; ++i) tree->Chop(nullptr);
    // 295 frames, about 4.92 seconds. With the 13 frames below, the total is 308 frames or about
    // 5.13 seconds, so the growing time must end between the two.
    seconds(4.9f);
    EXPECT_TRUE(tree->IsGrowing());
    seconds(0.2f);
    EXPECT_FALSE(tree->IsGrowing());
}

TEST_F(ChoppingTest, TwoPlanesWithFourHitsShowZeroThenOneThenNoneAndFellOnTheFourth) {
    makeArea("Chop", 4, 2);
    frame();
    auto* cut = treeObj->get<ObjectCuttingController>();
    // Reads all the planes at once, so a test also notices an old cut that was left showing.
    auto shown = [&] {
        std::vector<bool> s;
        for (auto& p : cut->_cuttingPlanes) s.push_back(p->activeSelf());
        return s;
    };
    tree->Chop(nullptr);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false}));
    tree->Chop(nullptr);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true}));
    tree->Chop(nullptr);
    // The third hit is past the last of the two planes: it hides the old cut and has none to show.
    // Only the fourth reaches maxChopCount and fells the tree.
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(tree->IsGrowing());
    tree->Chop(nullptr);
    EXPECT_TRUE(tree->IsGrowing());
}

TEST_F(ChoppingTest, PlayerHitsGiveNothingWithAFullStackOrWithoutACapacity) {
    makeArea();
    frame();
    // Fills the stack to exactly its capacity of 12, so the next log has no room.
    inv->AddResource("Log", 12);
    tree->Chop(nullptr);
    EXPECT_EQ(logs(), 12);
    EXPECT_EQ(tree->chopCount, 0) << "a hit that gives nothing does not count";

    tree->producedResource = "Rock/Stone";  // no capacity authored for it
    tree->Chop(nullptr);
    // A missing capacity counts as no room at all, not as no limit.
    EXPECT_EQ(inv->GetCount("Rock/Stone"), 0);
}

TEST_F(ChoppingTest, WorkerHitsFillTheWorkersOwnPileUpToItsCapacity) {
    struct Worker : IAIChopper {
        // Room for two, so the third of the three hits below meets a full pile.
        int32_t pile = 0, cap = 2;
        Vector3Variable where;
        int32_t ChopStack() const override { return pile; }
        int32_t StackCapacity() const override { return cap; }
        // The interface method is const but hands out a pointer that can be written through, hence
        // the cast. The test reads the variable afterwards.
        Vector3Variable* ActivityLocation() const override { return const_cast<Vector3Variable*>(&where); }
        void IncrementChopStack() override { ++pile; }
    } worker;
    // Five hits are needed to fell it, so the count of 2 can still be read; felling would set it
    // back to 0.
    makeArea("Chop", 5);
    frame();
    for (int i = 0; i < 3; ++i) tree->Chop(&worker);
    EXPECT_EQ(worker.pile, 2);
    EXPECT_EQ(tree->chopCount, 2) << "a full worker's hit is ignored completely";
    // A worker's hit also leaves the tree's position in the worker's location variable.
    EXPECT_EQ(worker.where.Value, treeObj->position());
    EXPECT_EQ(logs(), 0);
}

TEST_F(ChoppingTest, ElevenOfTwelveLogsFinishesWithAFullStackAfterOneMoreHit) {
    makeArea();
    GameObject* player = makePlayer();
    // One short of full, so the area still offers the button on entry and the next hit fills the
    // stack.
    inv->AddResource("Log", 11);
    frame();
    player->setPosition({0, 0, 0});
    frame();
    ASSERT_EQ(offered, 1);
    // Stands in for pressing the offered button.
    activity->OnStartActivity();
    EXPECT_TRUE(activity->IsActivityRunning());
    tree->Chop(nullptr);
    EXPECT_EQ(logs(), 12);
    // The full stack is noticed while frames run, not inside Chop(), so the activity ends a moment
    // after the hit.
    frames(2);
    EXPECT_FALSE(activity->IsActivityRunning());
    EXPECT_EQ(finished, 1);
    // the finish raises it, and the re-offer while the player stays reports it again
    EXPECT_EQ(fullStackRaised, (std::vector<std::string>{"Log", "Log"}));
    // The player is still inside, but with no room left the area reports the full stack instead of
    // offering the button a second time.
    EXPECT_EQ(offered, 1);
}

TEST_F(ChoppingTest, EntryOffersTheButtonOrStartsAtOnceByName) {
    struct Case {
        const char* name;
        bool startsAtOnce;
    } cases[] = {{"Chop", false}, {"ChopRock", false}, {"ChopIce", true}, {"Magic", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each name gets a scene of its own. The old one is destroyed before the fixture's object
        // pointers are overwritten, while the inventory and the listeners carry on, so the offer
        // count is reset by hand.
        TearDown();
        scenePtr = std::make_unique<Scene>(services);
        offered = 0;
        makeArea(c.name);
        GameObject* player = makePlayer();
        frame();
        if (std::string(c.name) == "Magic") {
            // an orb with hit points keeps the magic area open
            struct Orb : Component, IMagicOrb {
                int32_t HitPoints() const override { return 3; }
            };
            // Placed under the area before the player enters. Without an orb the magic area counts
            // as released and would not start, as the next test shows.
            scene().createObject("Orb", areaObj)->addComponent<Orb>();
        }
        player->setPosition({0, 0, 0});
        frame();
        EXPECT_EQ(activity->IsActivityRunning(), c.startsAtOnce);
        // Starting and offering exclude each other: "Chop" and "ChopRock" wait for the button, the
        // other two run on entry.
        EXPECT_EQ(offered, c.startsAtOnce ? 0 : 1);
        player->setPosition({20, 0, 0});
        frames(2);
        EXPECT_FALSE(activity->IsActivityRunning()) << "leaving ends the run";
    }
}

TEST_F(ChoppingTest, ReleasedMagicAreaStartsNothing) {
    makeArea("Magic");
    GameObject* player = makePlayer();
    frame();
    // No orb was placed, so there is nothing left to free and the area is finished before anyone
    // comes.
    EXPECT_TRUE(activity->IsMagicReleased());
    player->setPosition({0, 0, 0});
    frame();
    EXPECT_FALSE(activity->IsActivityRunning());
    EXPECT_EQ(offered, 0);
    // Entering a released area is silent: no start, no offer and no full-stack report either.
    EXPECT_TRUE(fullStackRaised.empty());
}

TEST_F(ChoppingTest, FinishReportsTheRawMaterialWithTheToolMethodOnlyWhileBoosted) {
    ActivityAdsSO boost;
    boost.services = &services;
    std::vector<RawMaterialGet> events;
    // The event list is static and outlives this test, while the lambda refers to a local vector.
    // It therefore has to be removed before the test ends.
    ChoppingActivity::rawMaterialEvents().Add(this, [&](const RawMaterialGet& e) { events.push_back(e); });
    makeArea();
    GameObject* player = makePlayer();
    activity->activityAdsSO = &boost;
    frame();
    player->setPosition({0, 0, 0});
    frame();

    activity->OnStartActivity();
    tree->Chop(nullptr);
    activity->FinishActivity();
    // The run did yield one log; the missing event is due to the empty material name alone.
    EXPECT_TRUE(events.empty()) << "no raw-material name, no event";

    activity->analytic_rawmaterial_type = "wood";
    // Switched on before the second run starts, so that both hits fall under the boost.
    boost.IncreaseFarmingRadius();
    activity->OnStartActivity();
    tree->Chop(nullptr);
    tree->Chop(nullptr);
    activity->FinishActivity();
    // Removed before the ASSERT below, which can leave the test early and would then keep a
    // listener on a dead vector.
    ChoppingActivity::rawMaterialEvents().Remove(this);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rawmaterial_type, "wood");
    // The change covers this run's two logs only, while the amount left is 3 because it includes
    // the one from the first run.
    EXPECT_EQ(events[0].change_rawmaterial, 2);
    EXPECT_EQ(events[0].rawmaterialcyleft, 3);
    EXPECT_EQ(events[0].method, boost.IsActive() ? "tool" : "general");
    // Pins down which branch the line above took: the boost is active, so the method has to be
    // "tool".
    EXPECT_TRUE(boost.IsActive());
}

// A hired chopper's tools: the tool for the area's name, a swing at whatever is in reach
// every half second into the worker's own pile, and everything put away on stop.
TEST_F(ChoppingTest, AWorkersToolsSwingAtWhatIsInReachAndFillItsOwnPile) {
    struct WorkerChopper : Component, IAIChopper {
        int32_t pile = 0;
        Vector3Variable where;
        int32_t ChopStack() const override { return pile; }
        int32_t StackCapacity() const override { return 10; }
        Vector3Variable* ActivityLocation() const override { return const_cast<Vector3Variable*>(&where); }
        void IncrementChopStack() override { ++pile; }
    };
    makeArea("Chop", 5);
    scene().beginBuild();  // fields first, then the creation hooks, as content builds it
    GameObject* w = scene().createObject("Chopper");
    w->setPosition({1, 0, 0});  // within 1.5 of the tree
    auto* worker = w->addComponent<WorkerChopper>();
    auto* animator = w->addComponent<Animator>();
    GameObject* axe = scene().createObject("Axe", w);
    GameObject* pick = scene().createObject("PickAxe", w);
    auto* tools = w->addComponent<ChoppingAnimationController>();
    tools->axe = axe;
    tools->pickAxe = pick;
    // The creation hooks run here, after the axe and the pick have been assigned.
    scene().endBuild({w});
    frame();
    // Tools are put away from the start, before any activity has been given.
    EXPECT_FALSE(axe->activeSelf());

    // A bare activity outside the scene: only its name matters here, as it decides between the axe
    // and the pick.
    ChoppingActivity rock;
    rock._activityName = "ChopRock";
    tools->StartActivity(&rock);
    EXPECT_TRUE(pick->activeSelf());
    EXPECT_FALSE(axe->activeSelf());
    tools->StopActivity();
    EXPECT_FALSE(pick->activeSelf());

    tools->StartActivity(activity);
    EXPECT_TRUE(axe->activeSelf());
    EXPECT_TRUE(tools->IsWorking());
    // 25 frames, about 0.42 seconds, which is short of the half-second swing. The 13 frames below
    // bring it to about 0.63 seconds, past the first hit and before the second.
    seconds(0.4f);
    EXPECT_EQ(worker->pile, 0) << "the hit lands at the end of the swing";
    seconds(0.2f);
    EXPECT_EQ(worker->pile, 1);
    EXPECT_EQ(tree->chopCount, 1);
    EXPECT_EQ(animator->lastTrigger(), "Chop");
    seconds(1.0f);
    // At least 2 rather than an exact number, so the test does not depend on which frame a later
    // swing lands in.
    EXPECT_GE(worker->pile, 2);
    EXPECT_EQ(logs(), 0) << "a worker fills its own pile, not the player's";
    tools->StopActivity();
    EXPECT_FALSE(tools->IsWorking());
    EXPECT_FALSE(axe->activeSelf());
    // Noted after the stop. A further second would bring two more hits if the swinging went on.
    const int32_t pile = worker->pile;
    seconds(1.0f);
    EXPECT_EQ(worker->pile, pile);
}

TEST(ChoppingStackUpgraderTest, CarryCapacityAndColumnHeightsFollowTheLevel) {
    struct Case {
        int32_t level, capacity;
        float height;
    } cases[] = {{0, 12, 2}, {1, 18, 3}, {5, 42, 7}};
    // Each level adds 6 to the capacity and 1 to the column height, from 12 and 2 at level 0.
    // Level 5 gives 12 + 5 * 6 = 42 and 2 + 5 = 7.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        auto prefs = makeMemoryPrefs();
        Services services;
        services.prefs = prefs.get();
        ResourcesInventory table, caps;
        ActivityUpgrades levels;
        levels.SetValue("Chop", c.level);
        InventoryDataContext inv;
        inv.data = &table;
        inv.stackCapacities = &caps;
        UpgradesDataContext upgrades;
        upgrades.services = &services;
        upgrades.data = &levels;
        Scene scene{services};
        int stackUpdates = 0;
        // Registered before the upgrader is built, so no update is missed. The scene's address
        // serves only as the listener's key.
        inv.onStackUpdate.Add(static_cast<const void*>(&scene), [&] { ++stackUpdates; });
        GameObject* column = scene.createObject("Column");
        // Building in a bracket holds back the creation hooks until the fields below are set;
        // endBuild() then runs them.
        scene.beginBuild();
        GameObject* o = scene.createObject("Upgrader");
        auto* up = o->addComponent<ChoppingStackUpgrader>();
        up->activity = "Chop";
        up->_upgradesDataContext = &upgrades;
        up->resource = "Log";
        up->_inventory = &inv;
        up->stackPivots = {column};
        scene.endBuild({o});
        services.clock.advance(1.0f / 60);
        scene.tick();  // applied on the first frame
        // The capacity table began empty, so this value was written by the upgrader.
        EXPECT_EQ(caps["Log"], c.capacity);
        EXPECT_EQ(column->localScale(), glm::vec3(1, c.height, 1));
        // One notice for the whole change, not one for each column or for each frame.
        EXPECT_EQ(stackUpdates, 1);
    }
}

TEST(ChoppingContentTest, TreeAndRockTemplatesLoadAndStandReadyToChop) {
    Services services;
    auto prefs = makeMemoryPrefs();
    services.prefs = prefs.get();
    TypeRegistry types;
    // The component types are registered before the loader reads any document, because content
    // refers to them by name.
    types.component<Collider>("Collider");
    registerVariableTypes(types);
    registerGameTypes(types);
    AssetDb db;
    services.assets = &db;
    ContentLoader loader(types, db, services);
    std::string err;
    auto assets = readJsonFile(std::string(PA_CONTENT_DIR) + "/assets/chopping.json", &err);
    auto templates = readJsonFile(std::string(PA_CONTENT_DIR) + "/templates/chopping.json", &err);
    // Both documents are checked before use; the loader calls below dereference them.
    ASSERT_TRUE(assets && templates) << err;
    // the sway reads the player's heading, whose assets lean on the core ones
    for (const char* f : {"core.json", "player.json"}) {
        auto doc = readJsonFile(std::string(PA_CONTENT_DIR) + "/assets/" + f, &err);
        ASSERT_TRUE(doc) << err;
        ASSERT_TRUE(loader.loadAssetsDocument(*doc, f));
    }
    // Loaded after the core and player documents, since its assets refer to theirs.
    ASSERT_TRUE(loader.loadAssetsDocument(*assets, "chopping.json"));
    ASSERT_TRUE(loader.loadTemplatesDocument(*templates, "chopping.json"));
    // Comes after the last document, so that no asset is enabled while one it refers to is still
    // to be loaded.
    loader.enableAssets();
    Scene scene{services};
    for (const char* id : {"Chopping/Tree", "Chopping/Rock"}) {
        SCOPED_TRACE(id);
        const Template* t = db.findTemplate(id);
        ASSERT_NE(t, nullptr);
        GameObject* o = loader.instantiate(*t, scene);
        ASSERT_NE(o, nullptr);
        // One frame lets the new object start up before its parts are looked at.
        services.clock.advance(1.0f / 60);
        scene.tick();
        auto* c = o->get<CuttableObject>();
        ASSERT_NE(c, nullptr);
        EXPECT_TRUE(c->wholeObject && c->brokenObject);
        EXPECT_NE(c->ObjectCollider(), nullptr);
        EXPECT_NE(c->CuttingController(), nullptr);
        // A fresh tree or rock stands whole, so the stump must be hidden from the start.
        EXPECT_FALSE(c->brokenObject->activeSelf());
    }
    // The loader collects its errors instead of stopping at them. Checked last, this covers the
    // two instantiations as well as the documents.
    EXPECT_TRUE(loader.errors().empty());
}
