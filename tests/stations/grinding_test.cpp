/*
 * Runs a grinding machine through whole batches in a small scene and checks what it takes, makes,
 * shows and saves. build() wires the machine by hand, load() gives the player stones and starts
 * the activity, and until() steps simulated time until the batch ends. Preferences and the
 * inventory belong to the fixture, not the scene, so restart() can destroy the scene and build
 * another that reads what the first one saved. Group size and yield are read in build(), so they
 * must be set before SetUp().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "stations/grinding.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// A grinder with its rollers, input belt, fan, waste belt into a bin and output belt into a
// container, three dots and a progress display; 6 units of belt path per 6 s batch.
struct GrindingTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    SaveableObject* saves = nullptr;
    ActivityEventSO onEnter, onStart;
    EventSO<> onExit, onFinish;
    int started = 0, finished = 0;
    std::vector<int32_t> phases;

    int32_t consume = 3, produce = 1;
    GrindingActivity* grinder = nullptr;
    ConveyorBelt *input = nullptr, *waste = nullptr, *output = nullptr;
    GrinderContainer *bin = nullptr, *box = nullptr;
    DoRotate* roller = nullptr;
    std::vector<GameObject*> dots;
    Label* count = nullptr;
    GameObject* player = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        enableAssets(services, {table, inv});
        onStart.AddListener(this, "rec", [this](Activity*) { ++started; });
        onFinish.AddListener(this, "rec", [this] { ++finished; });
        // phaseEvents() is reached through the class, not this grinder, so the listener outlives
        // any scene and TearDown() has to remove it before the fixture and its vector go away.
        GrindingActivity::phaseEvents().Add(this, [this](int32_t p) { phases.push_back(p); });
        build();
    }
    void TearDown() override {
        GrindingActivity::phaseEvents().Remove(this);
        scenePtr.reset();
    }
    GameObject* point(const char* name, glm::vec3 p, GameObject* parent) {
        GameObject* o = scenePtr->createObject(name, parent);
        o->setPosition(p);
        return o;
    }
    ConveyorBelt* belt(const char* name, glm::vec3 from, glm::vec3 to, const char* carries, GameObject* parent) {
        GameObject* o = scenePtr->createObject(name, parent);
        auto* b = o->addComponent<ConveyorBelt>();
        b->_startTransform = point("Start", from, o);
        b->_endTransform = point("End", to, o);
        if (carries) b->_conveyResources = {carries};
        b->_materialOffsetRotateEffect = o->addComponent<MaterialOffsetRotateEffect>();
        return b;
    }
    // Links the container and its belt in both directions and takes the current grinder, so the
    // grinder and the belt must exist before this is called. toInventory marks the product box;
    // the waste bin is made without it.
    GrinderContainer* container(const char* name, glm::vec3 at, bool toInventory, ConveyorBelt* feed) {
        GameObject* o = scenePtr->createObject(name);
        o->setPosition(at);
        auto* c = o->addComponent<Collider>();
        c->shape = Shape::Box;
        c->size = glm::vec3(1);
        c->isTrigger = true;
        auto* g = o->addComponent<GrinderContainer>();
        g->_activity = grinder;
        g->_inventory = inv;
        g->_inventoryItem = toInventory;
        g->_capacity = 4;
        g->_belt = feed;
        feed->_container = g;
        return g;
    }
    // Builds in dependency order: the grinder, then the belts and the fan, then the containers
    // that need both grinder and belts. The closing frame() lets a saved batch resume before
    // build() returns.
    void build() {
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        saves->services = &services;
        scenePtr = std::make_unique<Scene>(services);
        Scene& s = *scenePtr;
        GameObject* root = s.createObject("Grinder");
        auto* trigger = root->addComponent<Collider>();
        trigger->shape = Shape::Box;
        trigger->size = glm::vec3(4.0f);
        trigger->isTrigger = true;
        auto* area = root->addComponent<ActivityArea>();
        area->_onPlayerEnterArea = &onEnter;
        area->_onStartActivity = &onStart;
        area->_onPlayerExitArea = &onExit;
        area->_onFinishActivity = &onFinish;
        grinder = root->addComponent<GrindingActivity>();
        grinder->_activityName = "Grind";
        grinder->_producedResource = "Rock/Mushroom";
        grinder->_inventory = inv;
        grinder->consumeAmount = consume;
        grinder->_produceAmount = produce;
        grinder->requiredTime = 6;
        grinder->phase = 4;
        area->_initialActivity = grinder;
        // The save id is set before attach(), so it is in place for whatever the component does on
        // being attached.
        auto saver = std::make_unique<GrinderProgressSaver>();
        saver->_saveId = "Grinder";
        root->attach(std::move(saver));

        GameObject* rollers = s.createObject("Rollers", root);
        roller = s.createObject("Roller", rollers)->addComponent<DoRotate>();
        roller->axis = {1, 0, 0};
        auto* rg = rollers->addComponent<RollingGrinder>();
        rg->_rollingGrinderRotate = {roller};
        grinder->_rollingGrinderRotate = rg;

        input = belt("Input", {0, 1, 0}, {2, 1, 0}, nullptr, root);
        input->_conveyResources = {"Rock/Stone", "Rock/Mushroom"};
        waste = belt("Waste", {2, 1, 0}, {2, 1, 2}, "Rock/Stone", root);
        output = belt("Output", {2, 1, 0}, {4, 1, 0}, "Rock/Mushroom", root);
        GameObject* fanObj = s.createObject("Fan", root);
        auto* fan = fanObj->addComponent<GrinderFan>();
        fan->_grinder = grinder;
        fan->_fanRotate = s.createObject("Blades", fanObj)->addComponent<DoRotate>();
        fan->_outBelts = {waste, output};
        input->_fan = fan;
        grinder->_fan = fan;
        grinder->_belt = input;
        auto* belts = root->addComponent<Belts>();
        belts->_belts = {input, waste, output};
        grinder->_belts = belts;
        bin = container("Bin", {2, 0.5f, 2.5f}, false, waste);
        box = container("Box", {4.5f, 0.5f, 0}, true, output);
        // three pairs of two units each: 6 units of path
        for (int i = 0; i < 3; ++i) {
            grinder->grinderPoints.emplace_back(point("P", {float(i), 0, 0}, root));
            grinder->grinderPoints.emplace_back(point("P", {float(i), 0, 2}, root));
        }
        // restart() runs build() again, and the pointers from the earlier scene dangle once it is
        // destroyed, so the list starts afresh.
        dots.clear();
        grinder->dots.clear();
        for (int i = 0; i < 3; ++i) {
            dots.push_back(s.createObject("Dot", root));
            grinder->dots.emplace_back(dots.back());
        }

        GameObject* uiObj = s.createObject("Progress");
        auto* ui = uiObj->addComponent<SawingProgressUI>();
        count = s.createObject("Count", uiObj)->addComponent<Label>();
        ui->_count = count;
        grinder->_progressUI = ui;

        player = s.createObject("Panda");
        player->tag = "Player";
        player->setPosition({20, 0, 0});
        auto* c = player->addComponent<Collider>();
        c->radius = 0.3f;
        c->dynamic = true;
        frame();
    }
    // Plays a quit and a relaunch. The inventory is not rebuilt, so mushrooms earned before the
    // restart still count afterwards.
    void restart() {
        saves->Save();
        scenePtr.reset();
        build();
    }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scenePtr->tick();
    }
    // Calls done() once before each frame, so a predicate may also record what it sees. When the
    // simulated seconds run out the loop just returns, and the caller's expectations must catch
    // the unfinished state.
    template <class F>
    void until(F done, float maxSeconds = 120) {
        for (float t = 0; !done() && t < maxSeconds; t += 1.0f / 60) frame();
    }
    // The first frame lets the trigger notice the player before the activity is started. Calling
    // this again while a batch runs adds stones to that batch.
    void load(int32_t stones) {
        inv->AddResource("Rock/Stone", stones);
        player->setPosition({0, 0, 0});
        frame();
        grinder->OnStartActivity();
        frame();
    }
    int mushrooms() const { return inv->GetCount("Rock/Mushroom"); }
    int litDots() const {
        int n = 0;
        for (auto* d : dots) n += d->activeSelf();
        return n;
    }
    std::string shown() const { return count->object().activeSelf() ? count->text : "hidden"; }
};

}  // namespace

TEST_F(GrindingTest, NineStonesInGroupsOfThreeLightTheDotsAndCountTheMushroomsDown) {
    load(9);
    EXPECT_EQ(inv->GetCount("Rock/Stone"), 0) << "every stone held is taken";
    EXPECT_EQ(grinder->Queued(), 9) << "the first load queues all its stones";
    EXPECT_EQ(shown(), "3");
    EXPECT_EQ(phases, std::vector<int32_t>{4});
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1) << "the loading closes the player's activity; the machine runs on";
    EXPECT_TRUE(roller->IsRotating());

    std::vector<int> dotPattern{litDots()};
    std::vector<std::string> counts{shown()};
    // The predicate samples before it tests IsWorking(), so the closing 0 and hidden are recorded
    // even if they come with the very last frame.
    until([&] {
        if (dotPattern.back() != litDots()) dotPattern.push_back(litDots());
        if (counts.back() != shown()) counts.push_back(shown());
        return !grinder->IsWorking();
    });
    EXPECT_EQ(mushrooms(), 3);
    EXPECT_EQ(dotPattern, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2, 3, 0}));
    EXPECT_EQ(counts, (std::vector<std::string>{"3", "2", "1", "hidden"}));
    EXPECT_FALSE(roller->IsRotating());
    EXPECT_EQ(grinder->TranslatedIndex(), 0);
    EXPECT_EQ(grinder->AddedToInventory(), 0);
    EXPECT_EQ(box->shownItems(), 0u) << "the last mushroom empties the container";
}

// Groups, products and batches too small for a group all end, with nothing left queued.
TEST(Grinding, EveryBatchFinishesWithTheMushroomsItsGroupsMake) {
    struct Case {
        int32_t stones, consume, produce, mushrooms;
    };
    // Whole groups only: 10 stones in threes give 3 groups and one stone over, so 3 mushrooms; 6
    // in threes at 2 apiece give 4; 2 stones never fill a group of three. The last two cases have
    // a group size or a yield of zero and must still come to an end.
    for (Case c : {Case{10, 3, 1, 3}, Case{6, 3, 2, 4}, Case{2, 3, 1, 0}, Case{1, 1, 1, 1}, Case{4, 0, 1, 0}, Case{6, 3, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.stones) + " stones, groups of " + std::to_string(c.consume) + " x" +
                     std::to_string(c.produce));
        // A plain TEST has no fixture, so one is derived here with an empty TestBody(), which the
        // base leaves pure virtual. A fresh one each pass takes that case's group size and yield.
        struct T : GrindingTest {
            void TestBody() override {}
        } t;
        t.consume = c.consume;
        t.produce = c.produce;
        LogCapture cap;
        t.SetUp();
        t.load(c.stones);
        t.until([&] { return !t.grinder->IsWorking(); });
        EXPECT_FALSE(t.grinder->IsWorking());
        EXPECT_EQ(t.mushrooms(), c.mushrooms);
        // the next load grinds only its own stones
        t.load(c.consume > 0 ? c.consume : 1);
        t.until([&] { return !t.grinder->IsWorking(); });
        EXPECT_EQ(t.mushrooms(), c.mushrooms + (c.consume > 0 ? c.produce : 0));
        // The warning is for settings that can never yield anything. Two stones for a group of
        // three also make nothing, yet must not log it.
        EXPECT_EQ(cap.contains("makes nothing"), c.consume <= 0 || c.produce <= 0);
        // The framework runs neither SetUp() nor TearDown() for a fixture made by hand; without
        // this call the phase listener would go on pointing at a destroyed object.
        t.TearDown();
    }
}

TEST_F(GrindingTest, StonesAddedMidBatchLengthenIt) {
    load(3);
    for (int i = 0; i < 30; ++i) frame();
    ASSERT_TRUE(grinder->IsStarted());
    load(6);
    EXPECT_EQ(grinder->Queued(), 9);
    EXPECT_EQ(shown(), "3");
    EXPECT_EQ(phases.size(), 1u) << "a running machine achieves its step once";
    until([&] { return !grinder->IsWorking(); });
    EXPECT_EQ(mushrooms(), 3);
}

TEST_F(GrindingTest, SpeedFollowsThePathAndTheTimeWithAFloor) {
    EXPECT_FLOAT_EQ(grinder->Speed(), 1.0f);  // 6 units in 6 s
    grinder->requiredTime = 10;
    for (size_t i = 1; i < grinder->grinderPoints.size(); i += 2)  // three pairs of 20/3 units
        grinder->grinderPoints[i]->setPosition(grinder->grinderPoints[i - 1]->position() + glm::vec3(0, 0, 20.0f / 3));
    // A reduction of zero keeps the 10 seconds but works the new speed out again and passes it to
    // the roller, at 50 degrees a second per unit of speed, and to the belt.
    grinder->UpdateGrinderRequiredTime(0);
    EXPECT_NEAR(grinder->Speed(), 2.0f, 1e-4f) << "20 units in 10 s";
    EXPECT_NEAR(roller->GetSpeed(), 100.0f, 1e-2f);
    EXPECT_NEAR(input->Speed(), 2.0f, 1e-4f);
    // Taking 50 from the time would leave it negative, and the speed with it; the floor keeps both
    // above zero.
    grinder->UpdateGrinderRequiredTime(50);
    EXPECT_FLOAT_EQ(grinder->requiredTime, GrindingActivity::kMinRequiredTime);
    EXPECT_GT(grinder->Speed(), 0);
    // 6 - 2 = 4: the 10 assigned above and the floored value play no part.
    grinder->SetRequiredTimeReduction(2);
    EXPECT_FLOAT_EQ(grinder->requiredTime, 4) << "reductions count from the authored time";
}

TEST_F(GrindingTest, RotorsTurnAtAConstantSpeedWithoutTweens) {
    load(3);
    const size_t tweens = scenePtr->tweens().count();
    const glm::quat before = roller->object().localRotation();
    for (int i = 0; i < 60; ++i) frame();
    // The turn from the old pose to the new one, read as a single angle. It is unambiguous because
    // one second at 50 degrees stays under half a turn.
    const float turned = glm::degrees(glm::angle(roller->object().localRotation() * glm::inverse(before)));
    EXPECT_NEAR(turned, 50.0f, 0.5f) << "speed 1: 50 degrees a second";
    EXPECT_LE(scenePtr->tweens().count(), tweens + 6) << "only the riding items tween";
}

TEST_F(GrindingTest, ABeltSendsNoMoreThanItWasAskedFor) {
    waste->StartRotate(2);
    // Five items are offered to a belt asked for two, so three of them must not ride.
    for (int i = 0; i < 5; ++i) waste->TranslateResources("Rock/Stone");
    EXPECT_EQ(waste->CurrentResourceCount(), 2);
    EXPECT_EQ(waste->riding().size(), 2u);
    until([&] { return waste->riding().empty(); }, 10);
    EXPECT_EQ(waste->RequiredResourcesToTranslate(), 0) << "its last item stops it";
}

TEST_F(GrindingTest, AGameClosedMidBatchResumesWithTheStonesNotYetPaidFor) {
    load(9);
    until([&] { return mushrooms() >= 1; });
    ASSERT_EQ(mushrooms(), 1);
    // The first group has been paid for with one mushroom, leaving 9 - 3 = 6 stones, which is two
    // groups; hence the 2 shown after the restart.
    ASSERT_EQ(grinder->GetRemainingCount(), 6);
    restart();
    EXPECT_EQ(prefs->getString("Grinder", ""), R"({"remainingCount":6,"addedToInventory":0,"translatedIndex":0})");
    EXPECT_TRUE(grinder->IsStarted()) << "the machine resumes on its own, with no stones held";
    EXPECT_EQ(shown(), "2");
    until([&] { return !grinder->IsWorking(); });
    EXPECT_EQ(mushrooms(), 3) << "nothing paid twice and nothing lost";
    EXPECT_EQ(finished, 1) << "a resumed batch announces nothing";
}

TEST_F(GrindingTest, UnreadableSavedBatchesRestoreNothingAndAreKeptAside) {
    for (const char* text : {"garbage", R"({"remainingCount":-4})", R"({"remainingCount":"x"})"}) {
        SCOPED_TRACE(text);
        LogCapture cap;
        prefs->setString("Grinder", text);
        prefs->deleteKey("Grinder.unreadable");
        // restart() would call Save() first and could replace the planted text, so the scene is
        // rebuilt without it.
        scenePtr.reset();
        build();
        EXPECT_FALSE(grinder->IsWorking());
        EXPECT_EQ(prefs->getString("Grinder.unreadable", ""), text);
    }
}
