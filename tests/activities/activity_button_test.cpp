/*
 * Tests the action button against areas in a live scene: a player body enters trigger boxes, the
 * areas raise shared channels, and the button reacts by showing an icon, starting the offered
 * activity or closing. The fixture wires everything up in one batch and runs a first frame with
 * the player far away. Further tests use the same scene for the tutorial outline, the progress
 * bar, the close-up camera and an upgrader that follows purchases. Time moves only through step,
 * so pulses, fills and delayed calls can be reckoned in frames.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "activities/activity.h"
#include "activities/activity_button.h"
#include "activities/activity_camera.h"
#include "activities/activity_upgrader.h"
#include "activities/upgrades.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/scene.h"
#include "ui/window.h"

using namespace pa;

namespace {

struct CountingActivity : Activity {
    // Counts starts that were let through; a refused tap leaves it unchanged.
    int starts = 0;
    void StartActivity() override { ++starts; }
};

// Two areas side by side sharing the channels, as every area of the game does, and the button.
struct ActivityButtonTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    std::unique_ptr<Scene> scenePtr;
    ActivityEventSO onEnter, onStart;
    // The exit carries no activity and all the areas raise the same one, so the event alone does
    // not tell which area was left.
    EventSO<> onExit, onFinish;
    ActivityUpgrades levels;
    UpgradesDataContext upgrades;
    ActionButtonIcons icons;
    CountingActivity* farm = nullptr;
    CountingActivity* chop = nullptr;
    CountingActivity* iconless = nullptr;
    ActivityButton* button = nullptr;
    Window* window = nullptr;
    GameObject* player = nullptr;

    Scene& scene() { return *scenePtr; }
    // A box is 4 wide and reaches 2 to either side of its position: 0 gives -2 to 2, 3 gives 1 to
    // 5, and 20 gives 18 to 22. The object's name is also the activity name, the key for icons and
    // levels.
    CountingActivity* makeArea(const std::string& name, glm::vec3 at) {
        GameObject* o = scene().createObject(name);
        o->setPosition(at);
        auto* c = o->addComponent<Collider>();
        c->shape = Shape::Box;
        c->size = glm::vec3(4, 2, 4);
        c->isTrigger = true;
        auto* area = o->addComponent<ActivityArea>();
        area->_onPlayerEnterArea = &onEnter;
        area->_onStartActivity = &onStart;
        area->_onPlayerExitArea = &onExit;
        area->_onFinishActivity = &onFinish;
        auto* a = o->addComponent<CountingActivity>();
        a->_activityName = name;
        area->_initialActivity = a;
        return a;
    }
    void SetUp() override {
        services.prefs = prefs.get();
        scenePtr = std::make_unique<Scene>(services);
        upgrades.data = &levels;
        // The level picks the entry, counting from 0, so level 3 of "Farm" gives "sack3". "Grow"
        // is left out on purpose to have an area without an icon.
        icons._itemsList = {{"Farm", {"sack0", "sack1", "sack2", "sack3"}}, {"Chop", {"axe0"}}};
        icons._upgrades = &upgrades;
        // Called by hand once the list is filled, since the icons are a plain member here and not
        // part of the scene.
        icons.onEnable();
        scene().beginBuild();
        farm = makeArea("Farm", glm::vec3(0, 0, 0));
        chop = makeArea("Chop", glm::vec3(3, 0, 0));  // overlaps the farm between x 1 and 2
        iconless = makeArea("Grow", glm::vec3(20, 0, 0));
        GameObject* b = scene().createObject("Activity Button");
        b->addComponent<CanvasGroup>();
        window = b->addComponent<Window>();
        button = b->addComponent<ActivityButton>();
        button->_icons = &icons;
        button->onPlayerEnter = &onEnter;
        button->onPlayerStartActivity = &onStart;
        button->onPlayerExit = &onExit;
        button->_image = scene().createObject("Icon", b)->addComponent<Image>();
        scene().createObject("Tap", b)->addComponent<Button>();
        player = scene().createObject("Panda");
        player->tag = "Player";
        player->setPosition(glm::vec3(50, 0, 0));
        auto* body = player->addComponent<Collider>();
        body->dynamic = true;
        body->radius = 0.2f;
        // By now all references are wired. Only root objects are listed; "Icon" and "Tap" hang
        // below the button.
        scene().endBuild({farm->object().root(), chop->object().root(), iconless->object().root(), b, player});
        step();
    }
    // The channels, levels and icons are declared after the scene and would be destroyed before
    // it, so the scene is dropped first.
    void TearDown() override { scenePtr.reset(); }
    void step() {
        services.clock.advance(1.0f / 60.0f);
        scene().tick();
    }
    // The body jumps straight to x and is not moved through what lies between: going from 0 to 50
    // does not visit the area at 20.
    void walkTo(float x) {
        player->setPosition(glm::vec3(x, 0, 0));
        step();
    }
};

TEST_F(ActivityButtonTest, ShowsTheIconOfTheCurrentLevel) {
    levels.SetValue("Farm", 3);
    walkTo(0);
    EXPECT_TRUE(button->shown());
    EXPECT_EQ(button->_image->icon, "sack3");
    EXPECT_EQ(button->activity(), farm);
}

TEST_F(ActivityButtonTest, AreaWithoutIconShowsNoButton) {
    walkTo(20);
    EXPECT_FALSE(button->shown());
}

TEST_F(ActivityButtonTest, TapStartsTheActivityAndCloses) {
    walkTo(0);
    button->DoActivity();
    EXPECT_EQ(farm->starts, 1);
    EXPECT_FALSE(button->shown());
}

TEST_F(ActivityButtonTest, TapAfterLeavingStartsNothing) {
    walkTo(0);
    walkTo(50);
    EXPECT_FALSE(button->shown());
    button->DoActivity();
    EXPECT_EQ(farm->starts, 0);
}

TEST_F(ActivityButtonTest, LeavingAnotherAreaKeepsTheButtonOfTheAreaThePlayerIsIn) {
    walkTo(1.5f);  // in both; the chop area was entered last
    ASSERT_EQ(button->activity(), chop);
    walkTo(-1.0f);  // left the chop area, still in the farm: the farm's own entry is gone
    EXPECT_FALSE(button->shown());
    walkTo(1.5f);  // back into chop
    // At 3.5 the body is past the farm's edge at 2 but within chop, which ends at 5. The farm's
    // exit must not close the button that chop is using.
    walkTo(3.5f);  // out of the farm only
    EXPECT_TRUE(button->shown());
    EXPECT_EQ(button->activity(), chop);
    button->DoActivity();
    EXPECT_EQ(chop->starts, 1);
}

TEST_F(ActivityButtonTest, StartOfAnotherActivityDoesNotClose) {
    walkTo(0);
    // The start channel names the activity, and the button closes only for the one it is showing.
    onStart.Invoke(chop);
    EXPECT_TRUE(button->shown());
    onStart.Invoke(farm);
    EXPECT_FALSE(button->shown());
}

TEST_F(ActivityButtonTest, WithoutTutorialTheFirstTutorialEventStopsPulsingForGood) {
    EventSO<> enterTutorial, exitTutorial;
    GameObject* b = scene().createObject("Second Button");
    scene().beginBuild();
    b->addComponent<Window>();
    auto* second = b->addComponent<ActivityButton>();
    second->onEnterTutorialArea = &enterTutorial;
    second->onExitTutorialArea = &exitTutorial;
    second->outline = scene().createObject("Outline", b)->addComponent<Image>();
    scene().endBuild({b});
    step();
    // Proves that the button did subscribe, so that the zeros below mean it has let go.
    ASSERT_EQ(enterTutorial.listenerCount(), 1u);
    enterTutorial.Invoke();  // no tutorial channel: nothing to show
    EXPECT_FALSE(second->ishoovering());
    EXPECT_EQ(enterTutorial.listenerCount(), 0u);
    EXPECT_EQ(exitTutorial.listenerCount(), 0u);
    TutorialChannel tutorial;
    tutorial.running = true;
    second->tutorial = &tutorial;
    enterTutorial.Invoke();  // a tutorial appearing later changes nothing: it stopped for good
    step();
    EXPECT_FALSE(second->ishoovering());
    EXPECT_FALSE(second->outline->object().activeSelf());

    // with a tutorial the outline pulses until the exit event
    auto* third = b->addComponent<ActivityButton>();
    // Borrows the second button's outline. That button has stopped for good, so only this one
    // changes the image from here on.
    third->outline = second->outline;
    third->tutorial = &tutorial;
    step();
    third->outlineColor = glm::vec4(1, 0.5f, 0, 0.8f);
    third->StartHooveringButton();
    // the outline pulses between clear and the authored alpha, once every 2π/10 s
    float lowest = 1, highest = 0;
    // Sixty frames are one second, longer than the period of about 0.63 s, so both ends of the
    // pulse come by. Alpha runs from 0 where the sine is -1 to 0.8 where it is 1.
    for (int i = 0; i < 60; ++i) {
        step();
        const float a = third->outline->color.a;
        lowest = std::min(lowest, a);
        highest = std::max(highest, a);
        EXPECT_NEAR(a, 0.8f * (std::sin(float(scene().time()) * 10.0f) + 1.0f) * 0.5f, 1e-4f);
    }
    EXPECT_LT(lowest, 0.1f);
    EXPECT_GT(highest, 0.7f);
    // Only the alpha pulses; the colour itself stays as authored.
    EXPECT_EQ(glm::vec3(third->outline->color), glm::vec3(1, 0.5f, 0));
    EXPECT_TRUE(third->ishoovering());
    EXPECT_TRUE(third->outline->object().activeSelf());
    third->StopHooveringButton();
    EXPECT_FALSE(third->outline->object().activeSelf());
}

TEST_F(ActivityButtonTest, ProgressBarRestartsFromZero) {
    GameObject* o = scene().createObject("Progress");
    auto* bar = scene().createObject("Fill", o)->addComponent<ProgressBar>();
    auto* progress = o->addComponent<ActivityProgressBar>();
    progress->_image = bar;
    progress->StartService(1.0f);
    for (int i = 0; i < 30; ++i) step();
    EXPECT_GT(bar->fill, 0.3f);
    progress->StartService(1.0f);
    // Checked with no step in between: the restart itself empties the bar, not the next frame.
    EXPECT_EQ(bar->fill, 0.0f);
    // Ten frames more than the one second needed, which leaves room for rounding in the summed
    // steps.
    for (int i = 0; i < 70; ++i) step();
    EXPECT_FLOAT_EQ(bar->fill, 1.0f);
}

TEST_F(ActivityButtonTest, ZoomOutCancelsAPendingZoomIn) {
    GameObject* cam = scene().createObject("Close-up");
    auto* vcam = cam->addComponent<VirtualCamera>();
    vcam->blendTime = 0.5f;
    // A value of the camera's own, to see that zooming out puts it back.
    vcam->priority = 5;
    cam->setActive(false);
    GameObject* o = scene().createObject("Camera Handler");
    auto* handler = o->addComponent<ActivityCameraHandler>();
    handler->_virtualCamera = cam;
    step();
    int zoomedIn = 0, zoomedOut = 0;
    handler->Zoomin([&zoomedIn] { ++zoomedIn; });
    EXPECT_TRUE(cam->activeSelf());
    EXPECT_EQ(vcam->priority, handler->_closeUpPriority);
    // Ten frames are about 0.17 s, less than the blend of 0.5 s, so the zoom-in callback is still
    // waiting when Zoomout comes.
    for (int i = 0; i < 10; ++i) step();
    handler->Zoomout([&zoomedOut] { ++zoomedOut; });
    EXPECT_FALSE(cam->activeSelf());
    EXPECT_EQ(vcam->priority, 5);
    // A full second is long enough for either callback to arrive, so a count of 0 for the zoom-in
    // means it was cancelled and not just late.
    for (int i = 0; i < 60; ++i) step();
    EXPECT_EQ(zoomedIn, 0);
    EXPECT_EQ(zoomedOut, 1);
    handler->Zoomin();  // no callback: nothing waits
    EXPECT_FALSE(handler->isInvoking("Zoomin"));
}

struct RecordingUpgrader : ActivityUpgrader {
    std::vector<int32_t> applied;
    // The level is read at the moment of applying, so the list shows which one was in force at
    // each call.
    void UpgradeActivity() override { applied.push_back(Level()); }
    using ActivityUpgrader::UpgradeActivity;
};

TEST_F(ActivityButtonTest, UpgraderAppliesTheLevelAtStartAndAfterItsOwnPurchases) {
    levels.SetValue("Saw", 2);
    GameObject* o = scene().createObject("Saw");
    scene().beginBuild();
    auto* up = o->addComponent<RecordingUpgrader>();
    up->activity = "Saw";
    up->_upgradesDataContext = &upgrades;
    scene().endBuild({o});
    step();
    // A purchase for another activity adds nothing to the list. The level of "Saw" is raised
    // before its own event, because the upgrader reads it when called: 2 at the start, then 3.
    upgrades.ONUpgradedActivity.Invoke("Grind");
    levels.SetValue("Saw", 3);
    upgrades.ONUpgradedActivity.Invoke("Saw");
    EXPECT_EQ(up->applied, (std::vector<int32_t>{2, 3}));
}

}  // namespace
