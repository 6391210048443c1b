/*
 * Runs small scenes frame by frame and checks what components hear, when they hear it and what is
 * left afterwards. The fixture advances the clock and ticks the scene, while Probe components
 * write their callbacks into the shared g_log, whose exact order or entry counts are then
 * compared. Other helper components carry coroutines that count their progress. The tests cover
 * object lifetime, routines, delayed calls, tweens, saving, trigger pairs and physics queries.
 * Several act between two ticks on purpose, to tell what happens at once from what waits for the
 * next frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/scene.h"

using namespace pa;

namespace {

// Shared by the helper components and cleared in SetUp. Tests also clear it midway to drop setup
// noise, so a count covers only what came after the last clear.
std::vector<std::string> g_log;

// Writes "tag:event" for each callback, and for triggers adds the tag of the other collider's
// object. The probe's own tag and the tag of the GameObject it sits on are separate strings, so
// "area:enter:Player" joins a probe tag with an object tag.
struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void onCreate() override { g_log.push_back(tag + ":create"); }
    void onEnable() override { g_log.push_back(tag + ":enable"); }
    void onStart() override { g_log.push_back(tag + ":start"); }
    void update() override { g_log.push_back(tag + ":update"); }
    void onDisable() override { g_log.push_back(tag + ":disable"); }
    void onDestroy() override { g_log.push_back(tag + ":destroy"); }
    void onTriggerEnter(Collider& o) override { g_log.push_back(tag + ":enter:" + o.object().tag); }
    void onTriggerExit(Collider& o) override { g_log.push_back(tag + ":exit:" + o.object().tag); }
};

struct SceneTest : ::testing::Test {
    // Must be declared before scene, which is built from it and destroyed first.
    Services services;
    Scene scene{services};
    void SetUp() override { g_log.clear(); }
    void frame(float dt = 1.0f / 60) {
        // The clock moves before the tick, so everything run in that tick already sees the new
        // time. dt is in seconds.
        services.clock.advance(dt);
        scene.tick();
    }
};

}  // namespace

TEST_F(SceneTest, LifecycleRunsCreateEnableStartBeforeUpdateAndDestroyIsDeferred) {
    GameObject* o = scene.createObject("a");
    o->addComponent<Probe>();
    // Create and enable run inside addComponent, before any frame. Start waits for the first tick
    // and comes just before the first update.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:create", "p:enable"}));
    frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:update"}));
    Ref<GameObject> ref(o);
    g_log.clear();
    scene.destroy(o);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    frame();
    EXPECT_FALSE(ref);
    // The frame that removes the object sends disable and destroy but no further update.
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:disable", "p:destroy"}));
}

// Lists found by searching the scene are kept while this number stands: every change of what
// the scene holds must move it, and a frame that changes nothing must leave it.
TEST_F(SceneTest, TheStructureVersionMovesWithEveryObjectAndComponentAddedOrDestroyed) {
    GameObject* a = scene.createObject("a");
    Probe* p = a->addComponent<Probe>();
    frame();
    uint64_t last = scene.structureVersion();
    // Compares with the last number and then adopts the new one, so each call demands a change of
    // its own since the call before.
    const auto moved = [&](const char* what) {
        EXPECT_NE(scene.structureVersion(), last) << what;
        last = scene.structureVersion();
    };
    frame();
    a->setActive(false);
    a->setLocalPosition({1, 2, 3});
    EXPECT_EQ(scene.structureVersion(), last) << "ticks, moves and deactivation change nothing it holds";
    a->setActive(true);
    GameObject* b = scene.createObject("b", a);
    moved("object created");
    b->addComponent<Probe>("q");
    moved("component attached");
    // Destroying moves the version twice: once when the component is marked and again when the
    // frame removes it. A list rebuilt between the two would otherwise keep a component that is
    // about to vanish.
    scene.destroy(p);
    moved("component marked for destruction");
    frame();
    moved("component gone");
    scene.destroy(b);
    moved("object marked for destruction");
    frame();
    moved("object gone");

    // Both scenes are alive here, so a cached list cannot take one scene's number for the other's.
    Scene other(services);
    EXPECT_NE(other.structureVersion(), scene.structureVersion()) << "never the same number in two scenes";
}

TEST_F(SceneTest, InactiveObjectIsCreatedOnFirstActivation) {
    // Between beginBuild and endBuild the component's callbacks are held back. That lets the
    // object be switched off before onCreate; outside a build, addComponent would have logged
    // create and enable at once.
    scene.beginBuild();
    GameObject* o = scene.createObject("a");
    o->addComponent<Probe>();
    o->setActive(false);
    scene.endBuild({o});
    frame();
    EXPECT_TRUE(g_log.empty());
    o->setActive(true);
    frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:update"}));
}

namespace {
// Each stage adds its own amount to steps, so the total tells how far a routine got. Count adds 1
// per stage; Outer and Inner together add 10, 10 and then 100.
struct Counter : Component {
    int steps = 0;
    bool flag = false;
    Routine Count() {
        ++steps;
        co_await Wait::frame();
        ++steps;
        co_await Wait::seconds(0.5f);
        ++steps;
        // The lambda reads flag through this each time it is polled, so the component has to
        // outlive the wait.
        co_await Wait::until([this] { return flag; });
        ++steps;
    }
    Routine Outer() {
        co_await Inner();
        steps += 100;
    }
    Routine Inner() {
        steps += 10;
        co_await Wait::frame();
        steps += 10;
    }
};
}  // namespace

TEST_F(SceneTest, RoutinesWaitFramesSecondsAndConditions) {
    auto* c = scene.createObject()->addComponent<Counter>();
    c->startRoutine(c->Count(), "count");
    EXPECT_EQ(c->steps, 1);  // runs at once to its first wait
    // This tick ends the one-frame wait, and the half-second wait begins within it.
    frame(0.1f);
    EXPECT_EQ(c->steps, 2);
    // Four frames make 0.4 s, short of the 0.5 s asked for. The fifth, below, completes it.
    for (int i = 0; i < 4; ++i) frame(0.1f);
    EXPECT_EQ(c->steps, 2);
    frame(0.1f);
    EXPECT_EQ(c->steps, 3);
    frame(0.1f);
    // The condition was false when checked, so another frame passes without progress until flag is
    // set.
    EXPECT_EQ(c->steps, 3);
    c->flag = true;
    frame(0.1f);
    EXPECT_EQ(c->steps, 4);
    EXPECT_FALSE(c->isRoutineRunning("count"));
}

TEST_F(SceneTest, NestedRoutineResumesItsParent) {
    auto* c = scene.createObject()->addComponent<Counter>();
    c->startRoutine(c->Outer());
    EXPECT_EQ(c->steps, 10);
    frame();
    // 10 from Inner's start, 10 after its wait and 100 from Outer. The parent goes on in the same
    // tick in which the nested routine ends, without costing another frame.
    EXPECT_EQ(c->steps, 120);
}

TEST_F(SceneTest, RoutinesStopByNameAndWithTheirOwner) {
    auto* c = scene.createObject()->addComponent<Counter>();
    c->startRoutine(c->Count(), "count");
    c->stopRoutines("count");
    frame();
    // Still the 1 counted when the routine started. Stopping it leaves the component alive, so a
    // routine that had survived would have raised it to 2.
    EXPECT_EQ(c->steps, 1);
    auto* d = scene.createObject()->addComponent<Counter>();
    d->startRoutine(d->Count(), "count");
    // Destroys the whole object, not the component, and the routine must go with it.
    scene.destroy(&d->object());
    frame();
    EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(SceneTest, DelayedCallRunsOnceAndCanBeCancelled) {
    auto* c = scene.createObject()->addComponent<Counter>();
    c->invoke("bump", 0.25f, [c] { ++c->steps; });
    c->invoke("other", 0.25f, [c] { c->steps += 100; });
    c->cancelInvoke("other");
    // Ten frames make 1 s, four times the delay, so a call that repeated would raise steps above
    // 1. Both calls share the delay, so cancelling by name is what separates them.
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_EQ(c->steps, 1);
}

TEST_F(SceneTest, TriggerEnterAndExitCarryTheOtherTagAndDisableSendsExit) {
    GameObject* area = scene.createObject("area");
    area->tag = "Area";
    auto* trig = area->addComponent<Collider>();
    trig->isTrigger = true;
    trig->radius = 2;
    area->addComponent<Probe>("area");
    GameObject* player = scene.createObject("player");
    player->tag = "Player";
    auto* body = player->addComponent<Collider>();
    body->dynamic = true;
    // Starts well outside the radius of 2. The frame that follows settles the setup, and its log
    // is dropped.
    player->setPosition({10, 0, 0});
    frame();
    g_log.clear();
    player->setPosition({1, 0, 0});
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:enter:Player"), 1);
    // A second frame inside the area must not send the enter again.
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:enter:Player"), 1);
    body->setEnabled(false);
    // No frame runs between switching the collider off and this check: the exit is sent from
    // within setEnabled.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:exit:Player"), 1);
}

TEST_F(SceneTest, ACharacterWalkingThroughTwoAreasHearsOneEnterAndOneExitForEach) {
    // the pairs persist from step to step: staying inside must send nothing more
    for (const char* name : {"a", "b"}) {
        GameObject* area = scene.createObject(name);
        area->tag = name;
        auto* trig = area->addComponent<Collider>();
        trig->isTrigger = true;
        trig->radius = 2;
        // With radius 2 around x 0 and x 3, the areas span -2 to 2 and 1 to 5, so x 1.5 lies in
        // both and x 4 only in the second.
        area->setPosition({name[0] == 'a' ? 0.0f : 3.0f, 0, 0});
    }
    GameObject* player = scene.createObject("player");
    player->addComponent<Probe>("player");
    player->addComponent<Collider>()->dynamic = true;
    player->setPosition({-10, 0, 0});
    frame();
    struct Step {
        float x;
        std::vector<std::string> heard;
    };
    // Small moves such as -1 to -0.5 stay within the same areas and must be silent. The last step
    // jumps from outside into both at once and also fixes the order, a before b.
    const Step walk[] = {
        {-1, {"player:enter:a"}},
        {-0.5f, {}},
        {1.5f, {"player:enter:b"}},
        {1.6f, {}},
        {4, {"player:exit:a"}},
        {4.1f, {}},
        {10, {"player:exit:b"}},
        {1.5f, {"player:enter:a", "player:enter:b"}},
    };
    for (const Step& s : walk) {
        g_log.clear();
        player->setPosition({s.x, 0, 0});
        // Three frames per place give a repeated enter or exit the chance to show up.
        for (int i = 0; i < 3; ++i) frame();
        // The probe also logs an update every frame; these go out so the list can be compared
        // exactly.
        std::erase(g_log, "player:update");
        EXPECT_EQ(g_log, s.heard) << "at x " << s.x;
    }
}

TEST_F(SceneTest, SettingThePlaceAnObjectStandsOnTellsNoChange) {
    GameObject* island = scene.createObject("island");
    island->setPosition({60, 0, 0});
    // The worker is a child, so setting its world position goes through its parent's transform,
    // while the island has no parent. Both paths must recognise an unchanged place.
    GameObject* worker = scene.createObject("worker", island);
    worker->setPosition({61, 0, 2});
    for (GameObject* o : {island, worker}) {
        const glm::vec3 at = o->position();
        const uint64_t v = o->transformVersion();
        o->setPosition(at);
        EXPECT_EQ(o->transformVersion(), v) << o->name;
        // The opposite check: a real move of half a unit must change the version, so ignoring
        // equal places cannot turn into ignoring moves.
        o->setPosition(at + glm::vec3(0.5f, 0, 0));
        EXPECT_NE(o->transformVersion(), v) << o->name;
        EXPECT_NEAR(o->position().x, at.x + 0.5f, 1e-5f) << o->name;
    }
}

TEST_F(SceneTest, ADestroyedObjectLeavesTheTriggersItStoodIn) {
    // a swapped character or a removed worker must not stay counted inside an area
    GameObject* area = scene.createObject("area");
    auto* trig = area->addComponent<Collider>();
    trig->isTrigger = true;
    trig->radius = 2;
    area->addComponent<Probe>("area");
    // The first round destroys the whole player, the second only its collider. Both must end the
    // pair with a single exit.
    for (bool wholeObject : {true, false}) {
        GameObject* player = scene.createObject("player");
        player->tag = "Player";
        auto* body = player->addComponent<Collider>();
        body->dynamic = true;
        player->setPosition({1, 0, 0});
        frame();
        // An assert, because without a first enter the exit counts below would mean nothing.
        ASSERT_EQ(std::count(g_log.begin(), g_log.end(), "area:enter:Player"), 1);
        g_log.clear();
        if (wholeObject) scene.destroy(player);
        else scene.destroy(body);
        frame();
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:exit:Player"), 1) << wholeObject;
        frame();
        EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:exit:Player"), 1) << wholeObject;
        // In the second round the object outlived its collider, so it is removed here and the
        // rounds do not mix.
        if (!wholeObject) scene.destroy(player);
        frame();
        g_log.clear();
    }
}

TEST_F(SceneTest, AChildOfAParentScaledToNothingKeepsAFinitePlace) {
    GameObject* island = scene.createObject("island");
    island->setPosition({60, 0, 0});
    // With the parent's scale at zero, no local position could bring the child to a chosen world
    // place; working one out would divide by zero.
    island->setLocalScale(glm::vec3(0));
    GameObject* worker = scene.createObject("worker", island);
    worker->setLocalPosition({2, 0, 1});
    worker->setPosition({100, 0, 0});
    // The request for x 100 is dropped and the earlier local place stays, rather than becoming
    // infinite or NaN.
    EXPECT_EQ(worker->localPosition(), glm::vec3(2, 0, 1));
    island->setLocalScale(glm::vec3(1));
    worker->setPosition({61, 0, 0});
    // With the scale back at 1 the conversion works again: world 61 minus the island's 60 gives
    // local 1.
    EXPECT_NEAR(worker->localPosition().x, 1.0f, 1e-5f);
}

TEST_F(SceneTest, TweenMovesWithYoyoAndCallsCompletion) {
    GameObject* o = scene.createObject();
    bool done = false;
    // Two loops in yoyo mode are one leg out and one back, 1 s each. Ten frames of 0.1 s reach x
    // 10, and ten more return to 0 and run the completion.
    scene.tweens().move(o, {10, 0, 0}, 1.0f).ease(Ease::Linear).loops(2, LoopMode::Yoyo).onComplete([&] { done = true; });
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_NEAR(o->position().x, 10.0f, 1e-3);
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_TRUE(done);
    EXPECT_NEAR(o->position().x, 0.0f, 1e-3);
}

TEST_F(SceneTest, TweensOfDestroyedTargetStop) {
    GameObject* o = scene.createObject();
    int steps = 0;
    scene.tweens().move(o, {10, 0, 0}, 1.0f).onStep([&] { ++steps; });
    frame(0.1f);
    scene.destroy(o);
    frame(0.1f);
    // Taken after the frame that removes the target, so a step during that frame is allowed. Only
    // steps after it count as a failure.
    int after = steps;
    frame(0.1f);
    EXPECT_EQ(steps, after);
}

TEST_F(SceneTest, ASaveIsNoPauseAndAPauseSavesFirst) {
    struct Saver : Component {
        void onBeforeSave() override { g_log.push_back("credit"); }
        void onSave() override { g_log.push_back("save"); }
        void onPause(bool paused) override { g_log.push_back(paused ? "pause" : "resume"); }
    };
    scene.createObject("saver")->addComponent<Saver>();
    frame();
    g_log.clear();
    scene.save();
    // A plain save lets components settle up in onBeforeSave before onSave stores the result, and
    // sends no pause.
    EXPECT_EQ(g_log, (std::vector<std::string>{"credit", "save"}));
    g_log.clear();
    scene.pause(true);
    scene.pause(false);
    // Pausing runs the full save first and then reports the pause; resuming saves nothing.
    EXPECT_EQ(g_log, (std::vector<std::string>{"credit", "save", "pause", "resume"}));
}

namespace {
// Starts routines while it runs, stops a peer and itself: the scheduler's lookups by id and by
// owner must hold while its lists grow and shrink under it.
struct Juggler : Component {
    std::vector<RoutineId> spawned;
    RoutineId peer = 0, self = 0;
    int ticks = 0, after = 0;
    bool wantsUpdate() const override { return false; }
    // Has no end of its own, so a Tick routine leaves the scheduler only when it or its owner is
    // stopped.
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await Wait::frame();
        }
    }
    Routine Spawner(int n) {
        // Each startRoutine runs the new Tick to its first wait before returning, so the
        // scheduler's list grows while Spawner itself is still running.
        for (int i = 0; i < n; ++i) spawned.push_back(startRoutine(Tick(), "tick"));
        stopRoutine(peer);
        co_await Wait::frame();
        // self is filled in by the caller once startRoutine returns, which happens at Spawner's
        // first wait. Stopping before that wait would use id 0.
        stopRoutine(self);  // stops itself: it ends at its next wait
        co_await Wait::frame();
        ++after;
    }
};
}  // namespace

TEST_F(SceneTest, RoutineLookupsHoldWhileRoutinesStartAndStopDuringADrive) {
    auto* j = scene.createObject()->addComponent<Juggler>();
    // peer has to be set before Spawner starts, because Spawner stops it before reaching its first
    // wait.
    j->peer = j->startRoutine(j->Tick(), "peer");
    j->self = j->startRoutine(j->Spawner(200), "spawner");  // grows the list 200 times while it runs
    // All 200 were started within the startRoutine call above; no frame has run yet.
    EXPECT_EQ(j->spawned.size(), 200u);
    EXPECT_FALSE(scene.isRoutineRunning(j->peer));
    for (RoutineId id : j->spawned) ASSERT_TRUE(scene.isRoutineRunning(id));
    frame();
    frame();
    EXPECT_FALSE(scene.isRoutineRunning(j->self));
    frame();
    // The line after the second wait must not run, even with a further frame given to it.
    EXPECT_EQ(j->after, 0);
    EXPECT_TRUE(j->isRoutineRunning("tick"));
    j->stopRoutine(j->spawned[7]);
    EXPECT_FALSE(scene.isRoutineRunning(j->spawned[7]));
    EXPECT_TRUE(scene.isRoutineRunning(j->spawned[8]));
    frame();
    // 200 ticking routines less the one stopped by id. The peer and the spawner are already gone.
    EXPECT_EQ(scene.routineCount(), 199u);
    // another owner cannot stop what is not its own
    auto* other = scene.createObject()->addComponent<Juggler>();
    // The id is valid but belongs to j, and stopRoutine called through another component must
    // ignore it.
    other->stopRoutine(j->spawned[8]);
    EXPECT_TRUE(scene.isRoutineRunning(j->spawned[8]));
    // deactivating stops every routine of the owner and cancels nothing of anyone else's
    other->invoke("later", 0.1f, [other] { other->ticks = -1; });
    j->object().setActive(false);
    EXPECT_FALSE(j->isRoutineRunning("tick"));
    frame();
    EXPECT_EQ(scene.routineCount(), 0u);
    // With the frame above this makes eleven frames of 1/60 s, about 0.18 s, past the 0.1 s delay.
    // The call belongs to other, so it still runs after j was switched off.
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(other->ticks, -1);
    EXPECT_EQ(scene.invokeCount(), 0u);
}

TEST_F(SceneTest, TweensAreKilledByTargetAmongManyAndCompleteInOrder) {
    std::vector<GameObject*> objs;
    for (int i = 0; i < 50; ++i) objs.push_back(scene.createObject());
    for (GameObject* o : objs) scene.tweens().move(o, {1, 0, 0}, 1.0f);
    std::vector<int> done;
    scene.tweens().move(objs[3], {5, 0, 0}, 1.0f).onComplete([&done] { done.push_back(1); });
    scene.tweens().scale(objs[3], {2, 2, 2}, 1.0f).onComplete([&done] { done.push_back(2); });
    // Three tweens aim at this object: the first move, the second move and the scale. The true
    // argument finishes them, so their callbacks run in the order they were added.
    EXPECT_EQ(scene.tweens().kill(objs[3], true), 3);
    EXPECT_EQ(done, (std::vector<int>{1, 2}));
    // Both moves are brought to their ends, and the later one leaves its target, 5 and not 1.
    EXPECT_FLOAT_EQ(objs[3]->position().x, 5.0f);
    EXPECT_FALSE(scene.tweens().isTweening(objs[3]));
    EXPECT_TRUE(scene.tweens().isTweening(objs[4]));
    scene.destroy(objs[4]);
    frame();
    frame();
    // 50 moves plus 2 extra make 52. Killing took 3 and destroying objs[4] took 1, which leaves
    // 48.
    EXPECT_EQ(scene.tweens().count(), 48u);
}

TEST_F(SceneTest, MovedStaticCollidersAreFoundWhereTheyStandNow) {
    GameObject* base = scene.createObject("base");
    // post hangs under base, so its world place can change without a call on post itself. The
    // later checks cover both kinds of move.
    GameObject* post = scene.createObject("post", base);
    auto* c = post->addComponent<Collider>();
    c->radius = 0.5f;
    for (int i = 0; i < 2000; ++i) {  // a crowd of statics around
        auto* o = scene.createObject("rock");
        // 50 columns and 40 rows, 3 apart, from x 100 on. That is far from the queries, so a rock
        // never adds to their counts.
        o->setPosition({float(i % 50) * 3.0f + 100, 0, float(i / 50) * 3.0f});
        o->addComponent<Collider>();
    }
    EXPECT_EQ(scene.physics().overlapSphere({0, 0, 0}, 1).size(), 1u);
    // No frame runs between the moves and the queries: a query must bring moved colliders up to
    // date itself, dropping the old place as well as finding the new one.
    post->setLocalPosition({20, 0, 0});  // its own move
    EXPECT_TRUE(scene.physics().overlapSphere({0, 0, 0}, 1).empty());
    EXPECT_EQ(scene.physics().overlapSphere({20, 0, 0}, 1).size(), 1u);
    base->setPosition({0, 0, 30});  // its parent's move
    EXPECT_TRUE(scene.physics().overlapSphere({20, 0, 0}, 1).empty());
    EXPECT_EQ(scene.physics().overlapSphere({20, 0, 30}, 1).size(), 1u);
    c->radius = 3.0f;  // a shape change shows with the next move
    post->setLocalPosition({20, 0, 0.5f});
    // post now stands at (20, 0, 30.5), about 3.04 from the query point. The new radius 3 plus 0.6
    // reaches that; the old radius 0.5 would not.
    EXPECT_EQ(scene.physics().overlapSphere({23, 0, 30}, 0.6f).size(), 1u);
    c->setEnabled(false);
    EXPECT_TRUE(scene.physics().overlapSphere({20, 0, 30}, 1).empty());

    // a trigger moved onto a standing dynamic collider reports the enter; two solid ones never pair
    GameObject* area = scene.createObject("area");
    area->tag = "Area";
    area->setPosition({-50, 0, 0});
    auto* trig = area->addComponent<Collider>();
    trig->isTrigger = true;
    GameObject* body = scene.createObject("body");
    body->tag = "Body";
    // Body and wall both stand at the origin and overlap, yet neither is a trigger, so no enter
    // may be sent for them.
    body->addComponent<Collider>()->dynamic = true;
    body->addComponent<Probe>("body");
    GameObject* wall = scene.createObject("wall");
    wall->tag = "Wall";
    wall->addComponent<Collider>();
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "body:enter:Wall"), 0);
    // The area moves while the body stands still, so the enter cannot depend on the dynamic
    // collider having moved.
    area->setPosition({0, 0, 0});
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "body:enter:Area"), 1);
}

TEST_F(SceneTest, PushOutSeesMovedBuildingsAndTriggersStillSeeMovedCharacters) {
    // a building moved onto a walker pushes it at once, while the walkers that moved before it
    // wait for the step: they still meet the triggers they walked into
    GameObject* hut = scene.createObject("hut");
    auto* box = hut->addComponent<Collider>();
    box->shape = Shape::Box;
    box->size = {2, 2, 2};
    hut->setPosition({-40, 1, 0});
    // The zone and the moth share a place, so moving the walker there makes two pairs in a single
    // step: walker with zone, and moth with the lamp the walker carries.
    GameObject* zone = scene.createObject("zone");
    zone->tag = "Zone";
    zone->setPosition({10, 0, 5});
    zone->addComponent<Collider>()->isTrigger = true;
    GameObject* walker = scene.createObject("walker");
    walker->addComponent<Collider>()->dynamic = true;
    walker->addComponent<Probe>("walker");
    // a prop with a trigger of its own, carried by the walker
    GameObject* lamp = scene.createObject("lamp", walker);
    lamp->tag = "Lamp";
    auto* glow = lamp->addComponent<Collider>();
    glow->isTrigger = true;
    glow->radius = 0.2f;
    GameObject* moth = scene.createObject("moth");
    moth->setPosition({10, 0, 5});
    moth->addComponent<Collider>()->dynamic = true;
    moth->addComponent<Probe>("moth");
    frame();

    hut->setPosition({0, 1, 0});
    walker->setPosition({10, 0, 5});  // into the zone, its lamp over the moth
    // The hut now covers -1 to 1 in x and z. From 0.5 the nearest side is 0.5 away, and clearing
    // it with radius 0.3 takes 0.8, above the 0.5 asked for.
    EXPECT_GT(glm::length(scene.physics().pushOut({0.5f, 0, 0.5f}, 0.3f) - glm::vec3(0.5f, 0, 0.5f)), 0.5f);
    // The last argument leaves triggers out, so the zone and the lamp at the same spot are not
    // counted.
    EXPECT_EQ(scene.physics().overlapSphere({10, 0, 5}, 0.1f, kAllLayers, false).size(), 2u);  // walker, moth
    // The queries above have already looked at the moved colliders. The step must still treat them
    // as moved, or these enters would be lost.
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "walker:enter:Zone"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "moth:enter:Lamp"), 1);
    walker->setPosition({30, 0, 0});
    // The answer is unused. The call makes the physics take in moved solids between the walker's
    // move and the step, the same order as in the first round but now for exits.
    scene.physics().pushOut({0, 0, 0}, 0.3f);
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "walker:exit:Zone"), 1);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "moth:exit:Lamp"), 1);
    // a walker removed while it waits for the step is forgotten
    walker->setPosition({10, 0, 5});
    scene.physics().pushOut({0, 0, 0}, 0.3f);
    scene.destroy(walker);
    frame();
    frame();
    // Still the single enter from the first visit: the destroyed walker's last move into the zone
    // is never reported.
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "walker:enter:Zone"), 1);
}

// A body asking from the same point gets its last answer only while that answer still holds:
// each change below must be seen by the next ask, and each answer must equal a fresh one.
TEST_F(SceneTest, APushOutFromMemoFollowsEveryChangeOfTheSolidsAround) {
    GameObject* hut = scene.createObject("hut");
    auto* box = hut->addComponent<Collider>();
    box->shape = Shape::Box;
    box->size = {2, 2, 2};
    hut->setPosition({0, 1, 0});
    GameObject* shed = scene.createObject("shed");
    auto* round = shed->addComponent<Collider>();
    round->radius = 0.5f;
    shed->setPosition({-30, 1, 0});
    frame();
    // Switched on before the first ask, since the mismatch count read at the end has to cover them
    // all.
    scene.physics().checkPushOutMemos(true);

    PushOutMemo memo;
    // Inside the hut's footprint, 0.1 from its side at x 1, so with radius 0.3 the body has to be
    // pushed out.
    const glm::vec3 feet{0.9f, 0, 0.2f};
    // ask passes the memo and may be answered from it, while fresh asks the same question without
    // one. Both read the current state, so they must be called after the change and before the
    // next.
    const auto ask = [&] { return scene.physics().pushOut(feet, 0.3f, memo); };
    const auto fresh = [&] { return scene.physics().pushOut(feet, 0.3f); };
    struct Case {
        const char* what;
        std::function<void()> change;
        bool pushed;
    };
    // The changes build on one another, so their order matters. When the shed moves on and off,
    // the hut still covers the body, which is why both cases expect a push. No frame runs between
    // them, so each change must show at once.
    const Case cases[] = {
        {"nothing changed", [] {}, true},
        {"the hut moved away", [&] { hut->setPosition({10, 1, 0}); }, false},
        {"the hut came back", [&] { hut->setPosition({0, 1, 0}); }, true},
        {"the hut grew", [&] { hut->setLocalScale({1.5f, 1, 1.5f}); }, true},
        {"the hut left the default layer", [&] { hut->layer = 3; }, false},
        {"the hut is back on it", [&] { hut->layer = 0; hut->setLocalScale({1, 1, 1}); }, true},
        {"a round shed moved onto the body", [&] { shed->setPosition({1.0f, 1, 0.2f}); }, true},
        {"the shed moved off", [&] { shed->setPosition({-30, 1, 0}); }, true},
        {"the hut was hidden", [&] { hut->setActive(false); }, false},
        {"the hut was shown", [&] { hut->setActive(true); }, true},
        {"the hut's collider was switched off", [&] { box->setEnabled(false); }, false},
        {"it was switched on", [&] { box->setEnabled(true); }, true},
        {"the hut is being destroyed", [&] { scene.destroy(hut); }, false},
    };
    // Fills the memo, so the first case, with nothing changed, has an earlier answer to reuse.
    ask();
    for (const Case& c : cases) {
        c.change();
        const glm::vec3 got = ask();
        // Compared exactly, without tolerance: a remembered answer must be the same result, not a
        // close one.
        EXPECT_EQ(got, fresh()) << c.what;
        EXPECT_EQ(glm::length(got - feet) > 0.01f, c.pushed) << c.what;
        // Nothing changed since the last ask, so this repeat is where a memo can answer, and it
        // must give the same place.
        EXPECT_EQ(ask(), got) << c.what << ", asked again";
    }
    // a body asking from elsewhere, or with another radius, is not answered from memo
    EXPECT_EQ(scene.physics().pushOut({0.5f, 0, 0.5f}, 0.3f, memo), scene.physics().pushOut({0.5f, 0, 0.5f}, 0.3f));
    // Without this check a memo that never answered would pass everything above.
    EXPECT_GT(scene.physics().pushOutMemoHits(), 0u);
    EXPECT_EQ(scene.physics().pushOutMemoMismatches(), 0u);
}

// A character standing still keeps the trigger pairs of its last look; every change of the
// triggers around it, or of its own place, must still be heard once.
TEST_F(SceneTest, AStandingCharacterHearsEveryTriggerThatComesOrGoes) {
    // all within one grid cell, so what changes is the bounds, not the cells
    const glm::vec3 at{2, 0, 2};
    GameObject* zone = scene.createObject("zone");
    zone->setPosition(at);
    zone->tag = "Zone";
    zone->addComponent<Collider>()->isTrigger = true;
    GameObject* far = scene.createObject("far");
    far->tag = "Far";
    far->setPosition({20, 0, 0});
    far->addComponent<Collider>()->isTrigger = true;
    GameObject* walker = scene.createObject("walker");
    walker->setPosition(at);
    walker->addComponent<Collider>()->dynamic = true;
    walker->addComponent<Probe>("walker");
    // The log is not cleared between steps, so these are totals since the start of the test, and
    // the numbers in the table are running totals too.
    const auto heard = [&](const char* what) { return std::count(g_log.begin(), g_log.end(), std::string("walker:") + what); };
    struct Step {
        const char* what;
        std::function<void()> change;
        long enterZone, exitZone, enterFar, exitFar;  // heard so far
    };
    // The columns are zone enters, zone exits, far enters and far exits. When the zone comes back,
    // for example, they go from 1, 1, 0, 0 to 2, 1, 0, 0. Each step starts from the state the last
    // one left, so inserting one shifts the totals of those after it.
    const Step steps[] = {
        {"standing in the zone", [] {}, 1, 0, 0, 0},
        {"still standing", [] {}, 1, 0, 0, 0},
        {"the zone moved off", [&] { zone->setPosition({-10, 0, 0}); }, 1, 1, 0, 0},
        {"the zone came back", [&] { zone->setPosition(at); }, 2, 1, 0, 0},
        {"the far trigger came onto it too", [&] { far->setPosition(at + glm::vec3(0.2f, 0, 0)); }, 2, 1, 1, 0},
        {"the zone was switched off", [&] { zone->get<Collider>()->setEnabled(false); }, 2, 2, 1, 0},
        {"the walker walked off", [&] { walker->setPosition({5, 0, 5}); }, 2, 2, 1, 1},
        {"the zone, on again, is far from it", [&] { zone->get<Collider>()->setEnabled(true); }, 2, 2, 1, 1},
        {"the walker walked back", [&] { walker->setPosition(at); }, 3, 2, 2, 1},
        {"the far trigger shrank away", [&] { far->setLocalScale({0.01f, 0.01f, 0.01f}); far->setPosition(at + glm::vec3(1.5f, 0, 0)); }, 3, 2, 2, 2},
        // a collider that stops being dynamic looks no more: its pairs end
        {"the walker stood down", [&] { walker->get<Collider>()->dynamic = false; }, 3, 3, 2, 2},
        {"it stood still a while", [] {}, 3, 3, 2, 2},
        {"and took up walking again", [&] { walker->get<Collider>()->dynamic = true; walker->setPosition(at + glm::vec3(0.1f, 0, 0)); }, 4, 3, 2, 2},
        {"stood down and up again before a step", [&] {
             // The collider leaves and rejoins the dynamic ones before any step sees it, and ends
             // where it began. Its pair with the zone must hold, so the totals stay at 4 and 3.
             Collider* c = walker->get<Collider>();
             c->dynamic = false;
             walker->setPosition(at);
             scene.physics().overlapSphere(at, 0.1f);  // a query places it, off the dynamic list
             c->dynamic = true;
             walker->setPosition(at + glm::vec3(0.1f, 0, 0));
         }, 4, 3, 2, 2},
    };
    for (const Step& s : steps) {
        s.change();
        frame();
        // The second frame changes nothing and must send nothing, which catches an enter or exit
        // sent again while standing still.
        frame();
        EXPECT_EQ(heard("enter:Zone"), s.enterZone) << s.what;
        EXPECT_EQ(heard("exit:Zone"), s.exitZone) << s.what;
        EXPECT_EQ(heard("enter:Far"), s.enterFar) << s.what;
        EXPECT_EQ(heard("exit:Far"), s.exitFar) << s.what;
    }
}

TEST_F(SceneTest, LateUpdatesRunInEnableOrderAfterEveryUpdateAndSurviveAReEnable) {
    // Overrides lateUpdate alone, so it must appear in the late pass and add nothing to the update
    // pass.
    struct Late : Component {
        std::string tag;
        explicit Late(std::string t) : tag(std::move(t)) {}
        void lateUpdate() override { g_log.push_back(tag + ":late"); }
    };
    struct Idle : Component {};  // neither: it leaves both lists
    GameObject* a = scene.createObject("a");
    a->addComponent<Late>("a");
    GameObject* b = scene.createObject("b");
    b->addComponent<Probe>("b");
    b->addComponent<Late>("b");
    b->addComponent<Idle>();
    frame();
    g_log.clear();
    frame();
    // a was enabled first, yet its late update comes after b's update: the late pass begins only
    // when the updates are done, and within it the enable order holds.
    EXPECT_EQ(g_log, (std::vector<std::string>{"b:update", "a:late", "b:late"}));
    a->setActive(false);
    frame();
    a->setActive(true);
    g_log.clear();
    frame();
    // Enabling a again puts it at the end of the order, behind b, instead of back in its old slot.
    EXPECT_EQ(g_log, (std::vector<std::string>{"b:update", "b:late", "a:late"}));
}
