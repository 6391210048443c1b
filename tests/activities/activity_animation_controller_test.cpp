/*
 * Checks how the animation controller turns an activity's name into a visible tool, an animator
 * trigger, a working state and a chopping radius. The fixture builds a player with eight tool
 * objects, and each test starts activities by name, advances a simulated clock and reads the
 * results back from the animator, the tools or a hit counter. Timing is counted in frames of 1/60
 * s, so the frame counts in the tests decide whether a swing has landed yet.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_animation_controller.h"
#include "activities/animator.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "stations/chopping.h"

using namespace pa;

namespace {

// Starting does nothing here, since the controller is what is tested and only the activity's name
// matters to these cases.
struct NamedActivity : Activity {
    void StartActivity() override {}
};

// Counts the hits it takes, whatever its colliders.
struct CountingChoppable : ChoppingObject {
    int hits = 0;
    void Chop(IAIChopper*) override { ++hits; }
    void Grow() override {}
    void ChopPart() override {}
    void CompleteChopping() override {}
};

struct AnimationControllerTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    std::unique_ptr<Scene> scenePtr;
    ActivityAdsSO chopping, mining, harvest;
    GameObject* player = nullptr;
    Animator* animator = nullptr;
    ActivityAnimationController* ctrl = nullptr;
    GameObject *axe, *pickAxe, *hammer, *sack, *basket, *can, *scissors, *wand;
    GameObject* activityObj = nullptr;
    NamedActivity* activity = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        // These numbers give the two radii the tests expect: 1.0 plain, and 1.0 * 2.5 = 2.5 while
        // a boost runs.
        for (ActivityAdsSO* a : {&chopping, &mining, &harvest}) {
            a->services = &services;
            a->defaultFarmingRadius = 1.0f;
            a->radiusMultiplier = 2.5f;
        }
        scenePtr = std::make_unique<Scene>(services);
        Scene& s = *scenePtr;
        s.beginBuild();
        player = s.createObject("Panda");
        animator = player->addComponent<Animator>();
        auto tool = [&](const char* name) {
            GameObject* t = s.createObject(name, player);
            t->addComponent<MeshRenderer>();
            return t;
        };
        axe = tool("Axe");
        s.createObject("Trail", axe)->addComponent<ToolTrail>();
        pickAxe = tool("PickAxe");
        hammer = tool("Hammer");
        sack = tool("Sack");
        basket = tool("Basket");
        can = tool("Can");
        scissors = tool("Scissors");
        wand = tool("Wand");
        ctrl = player->addComponent<ActivityAnimationController>();
        ctrl->axe = axe;
        ctrl->pickAxe = pickAxe;
        ctrl->hammer = hammer;
        ctrl->sack = sack;
        ctrl->mushroomBasket = basket;
        ctrl->watercan = can;
        ctrl->scissors = scissors;
        ctrl->wand = wand;
        ctrl->choppingActivityAdsSO = &chopping;
        ctrl->miningActivityAdsSO = &mining;
        ctrl->harvestActivityAdsSO = &harvest;
        // Must match the layer 8 that makeChoppable gives its objects, or no swing would find a
        // target.
        ctrl->treeMask = 1u << 8;
        s.endBuild({player});
        activityObj = s.createObject("Spot");
        activity = activityObj->addComponent<NamedActivity>();
        frame();
    }
    // The scene goes first by hand. Members are destroyed in reverse order, so the three ads
    // objects, declared after scenePtr, would otherwise be gone while the controller still points
    // to them.
    void TearDown() override { scenePtr.reset(); }
    Scene& scene() { return *scenePtr; }
    void frame(float dt = 1.0f / 60) {
        // The clock moves before the tick, so the scene sees the new time in that same frame.
        services.clock.advance(dt);
        scene().tick();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void start(const std::string& name) {
        // One shared activity is renamed for each start, so a test that starts twice passes the
        // same object both times.
        activity->_activityName = name;
        ctrl->StartActivity(activity);
    }
    // A choppable with `colliders` solid colliders on layer 8, `distance` in front.
    CountingChoppable* makeChoppable(int colliders, float distance = 0.5f) {
        GameObject* o = scene().createObject("Stump");
        o->layer = 8;
        o->setPosition({0, 0, distance});
        auto* c = o->addComponent<CountingChoppable>();
        for (int i = 0; i < colliders; ++i) {
            // The colliders sit on children while the counter sits on the parent, so a hit has to
            // be traced from a collider up to its owner.
            GameObject* part = scene().createObject("Part", o);
            part->layer = 8;
            part->addComponent<Collider>()->radius = 0.3f;
        }
        return c;
    }
    std::vector<std::string> shownTools() const {
        std::vector<std::string> out;
        // The list follows this fixed order, not the order in which tools were shown; expected
        // values must be written the same way.
        for (GameObject* t : {axe, pickAxe, hammer, sack, basket, can, scissors, wand})
            if (t->activeSelf()) out.push_back(t->name);
        return out;
    }
};

}  // namespace

TEST_F(AnimationControllerTest, StartShowsTheToolAndPicksTheRadiusAndRoutineByName) {
    // Both boosts run through all the cases, so the 1.0 expected for "ChopIce" shows that the
    // hammer ignores them rather than that none was active.
    chopping.IncreaseFarmingRadius();
    mining.IncreaseFarmingRadius();
    struct Case {
        const char* name;
        std::vector<std::string> tools;
        const char* trigger;  // set at once; "" when the routine sets it on contact
        float radius;         // of the chopping routine; 0 when none runs
        bool working;
    } cases[] = {
        {"ChopRock", {"PickAxe"}, "", 2.5f, true},  // boosted mining
        {"ChopIce", {"Hammer"}, "", 1.0f, true},    // the boost never widens the hammer
        {"Chop", {"Axe"}, "", 2.5f, true},
        {"FarmRock", {"Basket"}, "Farm", 0, false},
        {"Farm", {"Sack"}, "Farm", 0, false},
        {"Grow", {"Can"}, "Grow", 0, true},
        {"Release", {"Scissors"}, "Release", 0, true},
        {"Magic", {"Wand"}, "", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.name);
        EXPECT_EQ(shownTools(), c.tools);
        EXPECT_EQ(ctrl->IsWorking(), c.working);
        EXPECT_FLOAT_EQ(ctrl->ChoppingRadius(), c.radius);
        if (*c.trigger) {
            EXPECT_TRUE(animator->IsTriggerSet(c.trigger));
        }
        ctrl->StopActivity();
        EXPECT_TRUE(shownTools().empty());
        EXPECT_TRUE(animator->IsTriggerSet("Done"));
        // Cleared so that the next case sees a "Done" set by its own stop, not one left over from
        // this one.
        animator->ResetTrigger("Done");
    }
}

TEST_F(AnimationControllerTest, ASecondStartIsIgnoredButFarmDoesNotBlock) {
    // "Farm" does not count as working, so "Chop" may start beside it and both tools show. "Chop"
    // does count, so the "ChopRock" start after it is ignored.
    start("Farm");
    start("Chop");
    EXPECT_EQ(shownTools(), (std::vector<std::string>{"Axe", "Sack"}));
    start("ChopRock");
    EXPECT_FALSE(pickAxe->activeSelf());
}

TEST_F(AnimationControllerTest, BoostedToolTurnsGoldenForTheWholeRunAndKeepsItsRadius) {
    chopping.IncreaseFarmingRadius();
    start("Chop");
    EXPECT_FLOAT_EQ(axe->get<MeshRenderer>()->GetFloat("_Emission"), 1.0f);
    chopping.endRadiusTime = 0;  // the boost runs out mid-work
    frame();
    EXPECT_FLOAT_EQ(axe->get<MeshRenderer>()->GetFloat("_Emission"), 1.0f);
    EXPECT_FLOAT_EQ(ctrl->ChoppingRadius(), 2.5f);
    ctrl->StopActivity();
    // A new start reads the boost afresh, and by now it has ended, so the axe is plain again.
    start("Chop");
    EXPECT_FLOAT_EQ(axe->get<MeshRenderer>()->GetFloat("_Emission"), 0.0f);
}

TEST_F(AnimationControllerTest, NothingInRangeSetsNoTriggerAndKeepsLooking) {
    start("Chop");
    frames(5);
    EXPECT_FALSE(animator->IsTriggerSet("Chop"));
    CountingChoppable* stump = makeChoppable(1);
    frames(2);
    EXPECT_TRUE(animator->IsTriggerSet("Chop"));
    EXPECT_TRUE(axe->getInChildren<ToolTrail>(true)->emitting);
    // 35 frames are about 0.58 s, enough for one swing to land after 0.5 s but too short for a
    // second.
    frames(35);
    EXPECT_EQ(stump->hits, 1);
}

TEST_F(AnimationControllerTest, ASwingHitsEachObjectOnceAndSkipsWhatWasDestroyedMeanwhile) {
    CountingChoppable* many = makeChoppable(3);
    CountingChoppable* doomed = makeChoppable(1, 0.2f);
    start("Chop");
    ASSERT_TRUE(animator->IsTriggerSet("Chop"));
    // Destroyed after the swing began and before it lands, so the controller must drop a target it
    // has already chosen. The pointer is not used after this.
    scene().destroy(&doomed->object());
    frames(31);  // the swing lands after 0.5 s
    EXPECT_EQ(many->hits, 1) << "three colliders, one object, one hit";
}

TEST_F(AnimationControllerTest, StopClearsEveryWorkTriggerSoNoToolSwingsAgain) {
    makeChoppable(1);
    start("Chop");
    ASSERT_TRUE(animator->IsTriggerSet("Chop"));
    ctrl->StopActivity();
    for (const char* t : {"Chop", "Mine", "Hammer", "Magic", "Release", "Grow", "Farm"})
        EXPECT_FALSE(animator->IsTriggerSet(t)) << t;
    EXPECT_TRUE(animator->IsTriggerSet("Done"));
    EXPECT_FALSE(ctrl->IsWorking());
    EXPECT_FALSE(axe->getInChildren<ToolTrail>(true)->emitting);
}

TEST_F(AnimationControllerTest, PickaxeTrailIsShownAndHiddenByTheMiningAnimation) {
    GameObject* trail = scene().createObject("Trail", pickAxe);
    trail->addComponent<ToolTrail>();
    // Hidden first, so that the check after ShowPicaxeTrail can only pass if the call itself
    // turned the trail on.
    trail->setActive(false);
    ctrl->ShowPicaxeTrail();
    EXPECT_TRUE(trail->activeSelf());
    ctrl->HidePicaxeTrail();
    EXPECT_FALSE(trail->activeSelf());
}
