/*
 * Drives an activity area, its activity and their event channels through a live scene: the fixture
 * moves a tagged body in and out of a trigger box and steps the clock by hand. Listeners on the
 * four channels and the station's own start append words to one shared list, so a test compares a
 * whole history, order included, with an expected one. Tests run a frame after a move before they
 * check its effect. Further tests cover opening an area by resource amount, missing references,
 * switching movement off and on, and starting a tutorial by name.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity.h"
#include "core/inventory.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "ui/vibration_manager.h"

using namespace pa;

namespace {

// Pulses add up until a test sets the count back to zero; a new SetUp does not clear it.
struct CountingHaptics : Haptics {
    int pulses = 0;
    void lightImpact() override { ++pulses; }
};

// A station: either offers the button (base enter) or starts at once on enter.
struct TestActivity : Activity {
    // makeArea points this at the fixture's list. While it is null, as in the test with the bare
    // area, starts are only counted.
    std::vector<std::string>* log = nullptr;
    bool startsOnEnter = false;
    int starts = 0;
    // The work is logged here before the start channel is heard, which is why expected lists have
    // "work" ahead of "started".
    void StartActivity() override {
        ++starts;
        if (log) log->push_back("work");
    }
    // The flag is read on each entry, so a test can still set it after makeArea has built the
    // station.
    void OnEnterActivityArea() override {
        if (startsOnEnter)
            OnStartActivity();
        else
            Activity::OnEnterActivityArea();
    }
};

struct ActivityAreaTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    CountingHaptics haptics;
    Services services;
    std::unique_ptr<Scene> scenePtr;
    ActivityEventSO onEnter, onStart;
    EventSO<> onExit, onFinish;
    std::vector<std::string> events;

    // These belong to the scene of the moment. After a fresh SetUp they are stale until makeArea
    // runs again.
    GameObject* areaObj = nullptr;
    ActivityArea* area = nullptr;
    TestActivity* activity = nullptr;
    GameObject* outline = nullptr;

    void SetUp() override {
        // The services are filled in before the scene is constructed from them.
        services.prefs = prefs.get();
        services.haptics = &haptics;
        // The vibration state is kept by the class and outlasts a fixture. It is reset so that a
        // pulse from an earlier test cannot hold back the first one here through the rate limit.
        VibrationManager::Reset();
        scenePtr = std::make_unique<Scene>(services);
        // The activity pointer is compared when the event fires, not now: it is still null until
        // makeArea has run.
        onEnter.AddListener(this, "rec", [this](Activity* a) {
            events.push_back(a == activity ? "entered" : "entered(other)");
        });
        onStart.AddListener(this, "rec", [this](Activity* a) {
            events.push_back(a == activity ? "started" : "started(other)");
        });
        onExit.AddListener(this, "rec", [this] { events.push_back("left"); });
        onFinish.AddListener(this, "rec", [this] { events.push_back("finished"); });
    }
    // Tests that loop over cases also call this themselves, followed by SetUp. Removing the
    // listeners keeps the next round from registering the same ones on top, which could record an
    // event twice.
    void TearDown() override {
        // The scene goes first because the channels are declared after it and would be destroyed
        // before it, while its components still point at them.
        scenePtr.reset();
        onEnter.RemoveListener(this, "rec");
        onStart.RemoveListener(this, "rec");
        onExit.RemoveListener(this, "rec");
        onFinish.RemoveListener(this, "rec");
    }
    Scene& scene() { return *scenePtr; }

    // The area's components are built in one go so content order can be chosen.
    void makeArea(bool autoActive = true, bool withActivatorFirst = false, InventoryDataContext* inv = nullptr,
                  int consume = 0) {
        // The box has side 2 and sits at the origin, so it reaches from -1 to 1 on each axis. A
        // player waiting at x = 10 is well clear of it.
        areaObj = scene().createObject("Farm 1");
        auto* trigger = areaObj->addComponent<Collider>();
        trigger->shape = Shape::Box;
        trigger->size = glm::vec3(2.0f);
        trigger->isTrigger = true;
        auto addActivator = [&] {
            auto* act = areaObj->addComponent<ActivityAreaResourceActivator>();
            act->_resource = "Seed";
            act->_inventory = inv;
            act->_consumeAmount = consume;
        };
        // At most one activator is added: ahead of the area when asked for, even without an
        // inventory, otherwise behind it and only if there is an inventory.
        if (withActivatorFirst) addActivator();
        area = areaObj->addComponent<ActivityArea>();
        if (inv && !withActivatorFirst) addActivator();
        activity = areaObj->addComponent<TestActivity>();
        activity->log = &events;
        activity->_activityName = "Farm";
        outline = scene().createObject("Outline", areaObj);
        // The ring's resting size. Tests expect 0.28 once it has grown with the player inside, and
        // 0.25 again after leaving.
        outline->setLocalScale(glm::vec3(0.25f));
        area->_initialActivity = activity;
        area->_onPlayerEnterArea = &onEnter;
        area->_onStartActivity = &onStart;
        area->_onPlayerExitArea = &onExit;
        area->_onFinishActivity = &onFinish;
        area->_autoActive = autoActive;
        area->activityOutline = outline;
    }

    // The body begins outside, so entering takes a later moveIn. Another tag gives a body that the
    // area has to ignore.
    GameObject* makePlayer(const std::string& tag = "Player") {
        GameObject* p = scene().createObject("Panda");
        p->tag = tag;
        p->setPosition({10, 0, 0});
        auto* c = p->addComponent<Collider>();
        c->radius = 0.4f;
        c->dynamic = true;
        return p;
    }
    static void moveIn(GameObject* p) { p->setPosition({0, 0, 0}); }
    static void moveOut(GameObject* p) { p->setPosition({10, 0, 0}); }

    // The clock moves before the tick, so the tick already sees the new time. At the default step,
    // frames(30) covers half a second.
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene().tick();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    using Events = std::vector<std::string>;
};

}  // namespace

TEST_F(ActivityAreaTest, FullCycleRaisesChannelsInOrderAndShowsOutlineWhileInside) {
    makeArea();
    GameObject* player = makePlayer();
    frame();
    EXPECT_FALSE(outline->activeSelf());

    moveIn(player);
    frame();
    EXPECT_TRUE(area->PlayerIn());
    EXPECT_TRUE(outline->activeSelf());
    EXPECT_EQ(haptics.pulses, 1);

    activity->OnStartActivity();
    EXPECT_TRUE(activity->IsActivityRunning());
    // The player is still inside, so finishing offers the activity again. That is the second
    // "entered" in the list below.
    activity->FinishActivity();
    EXPECT_FALSE(activity->IsActivityRunning());

    frames(30);  // the ring grows to its shown size
    EXPECT_NEAR(outline->localScale().x, 0.28f, 1e-4f);

    moveOut(player);
    frame();
    EXPECT_EQ(events, (Events{"entered", "work", "started", "finished", "entered", "left"}));
    EXPECT_FALSE(area->PlayerIn());
    EXPECT_FALSE(outline->activeSelf());
    // A single frame after leaving is enough: the size is put back at once, with no shrinking to
    // wait for.
    EXPECT_FLOAT_EQ(outline->localScale().x, 0.25f);
    // One pulse came with the entry, and the rest of the visit adds just one, although the
    // activity was offered a second time and the area then left.
    EXPECT_EQ(haptics.pulses, 2);
}

TEST_F(ActivityAreaTest, OtherTagsAreIgnoredAndLeavingMidTweenLeavesRingAtRest) {
    makeArea();
    GameObject* cow = makePlayer("Animal");
    GameObject* player = makePlayer();
    frame();
    // The cow stays in the box to the end, so the "left" further down also shows that it does not
    // keep the area occupied.
    moveIn(cow);
    frame();
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(area->PlayerIn());

    moveIn(player);
    frame();
    moveOut(player);
    frame();
    frames(30);  // a grow tween left running would bring the hidden ring back to 0.28
    EXPECT_FLOAT_EQ(outline->localScale().x, 0.25f);
    EXPECT_EQ(events, (Events{"entered", "left"}));
}

TEST_F(ActivityAreaTest, InactiveAreaOffersTheActivityTheFrameAfterActivation) {
    makeArea(/*autoActive=*/false);
    GameObject* player = makePlayer();
    frame();
    moveIn(player);
    frames(5);
    // Presence is tracked while the area is inactive, which is what lets a later Activate find the
    // player already inside.
    EXPECT_TRUE(area->PlayerIn());
    EXPECT_TRUE(events.empty());

    area->Activate();
    EXPECT_TRUE(events.empty());  // nothing at once
    frame();
    EXPECT_EQ(events, (Events{"entered"}));
    frames(5);
    EXPECT_EQ(events, (Events{"entered"}));  // once only
}

TEST_F(ActivityAreaTest, LeavingInactiveAreaRaisesOnlyExitAndLaterActivationRaisesNothing) {
    makeArea(/*autoActive=*/false);
    GameObject* player = makePlayer();
    frame();
    moveIn(player);
    frame();
    moveOut(player);
    frame();
    area->Activate();
    frames(3);
    // The exit is raised with no "entered" before it, so whoever listens to it has to cope with an
    // unpaired call. Activation finds nobody inside and offers nothing.
    EXPECT_EQ(events, (Events{"left"}));
}

// Two Player colliders (body and carried tool, say) are one player: the second one in must
// not offer, prepay or start the work again, and leaving counts only when both are out.
TEST_F(ActivityAreaTest, TwoPlayerCollidersEnterOnceAndLeaveWhenTheLastIsOut) {
    struct Case {
        const char* name;
        bool startsOnEnter;
        bool autoActive;
        // The whole history once both bodies are inside and the area is active. The first body to
        // leave must not add to it.
        Events afterBothIn;
    };
    // In the third case neither entry raises anything, as the area is still inactive; its one
    // "entered" comes after Activate.
    const Case cases[] = {
        {"button station", false, true, {"entered"}},
        {"station that starts on enter", true, true, {"work", "started"}},
        {"area activated while both inside", false, false, {"entered"}},
    };
    // far enough apart that the haptic rate limit would not hide a second pulse
    const float kApart = 0.25f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework sets the fixture up once for the whole loop, so each case rebuilds the
        // scene itself. The event list and the pulse count survive that and are cleared by hand.
        TearDown();
        SetUp();
        events.clear();
        haptics.pulses = 0;
        makeArea(c.autoActive);
        activity->startsOnEnter = c.startsOnEnter;
        GameObject* body = makePlayer();
        GameObject* tool = makePlayer();
        frame();

        moveIn(body);
        frame(kApart);
        moveIn(tool);
        frame(kApart);
        EXPECT_EQ(area->InColliders(), 2);
        if (!c.autoActive) {
            area->Activate();
            frame(kApart);
        }
        EXPECT_EQ(events, c.afterBothIn);
        // The two button cases never start the work, so they stay at 0; the station that starts on
        // enter reaches 1 and must not go to 2 with the second body.
        EXPECT_LE(activity->starts, 1);

        moveOut(body);
        frame(kApart);
        EXPECT_TRUE(area->PlayerIn());
        EXPECT_TRUE(outline->activeSelf());
        EXPECT_EQ(events, c.afterBothIn);

        moveOut(tool);
        frame(kApart);
        Events expected = c.afterBothIn;
        expected.push_back("left");
        EXPECT_EQ(events, expected);
        EXPECT_FALSE(area->PlayerIn());
        // Two for the whole visit, although the border was crossed four times.
        EXPECT_EQ(haptics.pulses, 2);
    }
}

TEST_F(ActivityAreaTest, StartIsRefusedAfterLeavingAndWhileRunning) {
    makeArea();
    GameObject* player = makePlayer();
    frame();
    moveIn(player);
    frame();
    moveOut(player);
    frame();
    activity->OnStartActivity();  // button tapped after walking away
    EXPECT_FALSE(activity->IsActivityRunning());
    EXPECT_EQ(activity->starts, 0);

    moveIn(player);
    frame();
    activity->OnStartActivity();
    moveOut(player);  // leaving does not finish the work
    frame();
    EXPECT_TRUE(activity->IsActivityRunning());
    moveIn(player);
    frame();
    activity->OnStartActivity();  // the re-offered button must not start a second run
    EXPECT_EQ(activity->starts, 1);
    // Coming back while the work runs still raises "entered". The offer is made again, and it is
    // the start that is refused.
    EXPECT_EQ(events, (Events{"entered", "left", "entered", "work", "started", "left", "entered"}));
}

TEST_F(ActivityAreaTest, FinishAfterLeavingOffersNothing) {
    makeArea();
    GameObject* player = makePlayer();
    frame();
    moveIn(player);
    frame();
    activity->OnStartActivity();
    moveOut(player);
    frame();
    events.clear();
    // With the player inside, finishing would add "entered" after "finished"; here nobody is left
    // to offer to.
    activity->FinishActivity();
    EXPECT_EQ(events, (Events{"finished"}));
}

TEST_F(ActivityAreaTest, ResourceActivatorOpensTheAreaOnlyWithEnough) {
    // Either order of the two components on the area object must give the same result.
    for (bool activatorFirst : {false, true}) {
        SCOPED_TRACE(activatorFirst ? "activator before area" : "area before activator");
        TearDown();
        SetUp();
        events.clear();
        // The table and the inventory live for one round of the loop, while the scene lasts until
        // the next TearDown. The objects that use them therefore have to be unloaded before the
        // round ends.
        ResourcesInventory table;
        InventoryDataContext inv;
        inv.data = &table;
        inv.services = &services;
        // One short of the 10 that makeArea is given below.
        inv.AddResource("Seed", 9);

        makeArea(/*autoActive=*/true, activatorFirst, &inv, 10);
        GameObject* player = makePlayer();
        frame();
        // The area was built with autoActive on, yet 9 of 10 keeps it shut: the activator has the
        // last word whichever component was added first.
        EXPECT_FALSE(area->IsActive());
        moveIn(player);
        frames(3);
        EXPECT_TRUE(events.empty());

        inv.AddResource("Seed", 1);
        EXPECT_TRUE(area->IsActive());  // at once
        frame();
        EXPECT_EQ(events, (Events{"entered"}));

        // The amount falls from 10 to 9 and the area closes at once, even with the player standing
        // in it.
        inv.AddResource("Seed", -1);
        EXPECT_FALSE(area->IsActive());
        scene().unloadAll();  // the activator stops listening with its object
        // This brings the amount to 14, enough to open the area, but there is no activator left to
        // react.
        inv.AddResource("Seed", 5);
        EXPECT_EQ(inv.onResourcesUpdate.listenerCount(), 0u);
    }
}

TEST_F(ActivityAreaTest, MissingReferencesAreSkipped) {
    // Opened before the area is built, so that its complaint is caught.
    LogCapture cap;
    GameObject* o = scene().createObject("Bare");
    auto* c = o->addComponent<Collider>();
    c->isTrigger = true;
    c->shape = Shape::Box;
    c->size = glm::vec3(2.0f);
    auto* bare = o->addComponent<ActivityArea>();
    auto* act = o->addComponent<TestActivity>();
    GameObject* player = makePlayer();
    frame();
    EXPECT_TRUE(cap.contains("has no initial activity"));
    moveIn(player);
    frame();
    // Knowing who is inside needs neither an activity nor channels nor an outline.
    EXPECT_TRUE(bare->PlayerIn());
    act->OnEnterActivityArea();  // no channels: nothing to raise, nothing breaks
    act->OnStartActivity();
    act->FinishActivity();
    EXPECT_EQ(act->GetResourceCount(), 0);
    moveOut(player);
    frame();
    EXPECT_FALSE(bare->PlayerIn());
    EXPECT_EQ(haptics.pulses, 0);  // no outline, no pulse
}

namespace {
// Keeps the names of the operations called on it, in order. The log has to be set before an event
// fires, as it is used without a null check.
struct MovementProbe : Component {
    std::vector<std::string>* log = nullptr;
    bool callOperation(std::string_view name) override {
        log->push_back(std::string(name));
        return true;
    }
};
struct TestInPlace : InPlaceActivity {
    bool restartOnEnter = false;
    // This also runs when the work finishes with the player still inside, which is how one cycle
    // can follow another without a step by the player.
    void OnEnterActivityArea() override {
        if (restartOnEnter)
            OnStartActivity();
        else
            Activity::OnEnterActivityArea();
    }
};
}  // namespace

TEST_F(ActivityAreaTest, InPlaceActivitySwitchesMovementOffAndOn) {
    for (bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "next cycle starts at once" : "player offered the button");
        TearDown();
        SetUp();
        std::vector<std::string> moves;
        GameEvent disable, enable;
        GameObject* listeners = scene().createObject("Movement");
        auto* probe = listeners->addComponent<MovementProbe>();
        probe->log = &moves;
        auto* offL = listeners->addComponent<GameEventListener>();
        offL->event = &disable;
        offL->responses.push_back({probe, "Off"});
        auto* onL = listeners->addComponent<GameEventListener>();
        onL->event = &enable;
        onL->responses.push_back({probe, "On"});
        // The event fields were set only after addComponent, so the listeners are registered here
        // by hand.
        disable.add(offL);
        enable.add(onL);

        makeArea();
        auto* saw = areaObj->addComponent<TestInPlace>();
        saw->_onDisableMovement = &disable;
        saw->_onEnableMovement = &enable;
        // Takes the place of the station that makeArea wired up, before the first frame runs.
        area->_initialActivity = saw;
        GameObject* player = makePlayer();
        frame();
        moveIn(player);
        frame();
        saw->OnStartActivity();
        // Set only after the first start, so the entry above makes a plain offer and the flag
        // decides just what happens on finishing.
        saw->restartOnEnter = restart;
        // Without a restart this raises "On" after the earlier "Off". With one, the next start
        // happens inside this call and raises a second "Off" with no "On" between.
        saw->FinishActivity();
        // with an immediate restart the player stays put for the next cycle
        EXPECT_EQ(moves, restart ? (Events{"Off", "Off"}) : (Events{"Off", "On"}));
        EXPECT_EQ(saw->IsActivityRunning(), restart);
        scene().unloadAll();  // the listeners go before the events they listen to
    }
}

TEST(TutorialSequenceActivity, StartCanBeBoundByName) {
    Services services;
    Scene scene{services};
    auto* t = scene.createObject("Tutorial")->addComponent<TutorialSequenceActivity>();
    // The operation is found by its text at run time, so renaming it would still compile and only
    // fail here.
    EXPECT_TRUE(t->callOperation("StartTutorialActivity"));
    EXPECT_TRUE(t->SequenceActivityStarted);
    EXPECT_FALSE(t->SequenceActivityEnded);
}
