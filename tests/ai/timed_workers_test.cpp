// Workers hired by an advert for five minutes: the chopper's pile and deliveries, its
// working time, and the wizard's chase.
#include <gtest/gtest.h>

#include "activities/movement.h"
#include "ads/ads_fixture.h"
#include "ai/timed_workers.h"
#include "platform/render.h"
#include "stations/sawing.h"

using namespace pa;

namespace {

// An activity that does nothing when started. It serves as a place that accepts no pile and as a
// bare area for the wizard.
struct NamedActivity : Activity {
    void StartActivity() override {}
};

// Hit points are set by the test, so it decides when the orb is empty and when it is full again.
struct FakeOrb : Component, IMagicOrb {
    int32_t hp = 3;
    int32_t HitPoints() const override { return hp; }
};

// Switching holds off stands for a fairy that has dropped all it carried.
struct FakeFairy : Component, IFairyChase {
    bool holds = true;
    bool HoldsResources() const override { return holds; }
};

struct WorkersTest : ::testing::Test {
    Services services;
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<Scene> scenePtr;
    Vector3Variable location;

    void SetUp() override {
        services.prefs = prefs.get();
        scenePtr = std::make_unique<Scene>(services);
    }
    // The scene goes first, while its services and store still exist.
    void TearDown() override { scenePtr.reset(); }
    Scene& scene() { return *scenePtr; }
    void frame(float dt = 1.0f / 30) {
        services.clock.advance(dt);
        scene().tick();
    }
    // Takes a time on the clock, not a duration, and may pass it by up to one frame, about 0.033
    // seconds.
    void until(double t) {
        while (services.clock.time() < t) frame();
    }

    // A chopper at the origin with a pile of `slots`, delivering to `delivery`.
    AIChopper* chopper(Activity* delivery, int slots = 12) {
        Scene& s = scene();
        // The worker is wired up between beginBuild and endBuild, so its station, bubble and pile
        // are in place before it begins to run. The frame that follows gets it started before the
        // caller uses it.
        s.beginBuild();
        GameObject* o = s.createObject("Chopper");
        o->addComponent<ThirdPersonController>()->MoveSpeed = 4;
        o->addComponent<ChoppingState>();
        o->addComponent<SawingState>();
        auto* c = o->addComponent<AIChopper>();
        c->sawingActivityArea = delivery;
        c->activityLocation = &location;
        GameObject* bubble = s.createObject("Bubble", o);
        c->AIBubbleCanvas = bubble;
        GameObject* pile = s.createObject("Pile", o);
        for (int i = 0; i < slots; ++i) {
            GameObject* slot = s.createObject("Log", pile);
            slot->addComponent<StackItem>();
        }
        // Added once its slots exist as children of the pile; their number is how many pieces it
        // can show.
        c->_stack = pile->addComponent<ItemStack>();
        s.endBuild({o});
        frame();
        return c;
    }
    // Puts a station of the wanted kind on an object of its own, so that its position is the place
    // the worker walks to.
    template <class A>
    A* station(const char* name, glm::vec3 at) {
        GameObject* o = scene().createObject(name);
        o->setPosition(at);
        return o->addComponent<A>();
    }
};

}  // namespace

TEST_F(WorkersTest, AFullPileIsCarriedToTheSawAndHandedOverAtOnce) {
    auto* saw = station<SawingActivity>("Saw", {10, 0, 0});
    AIChopper* c = chopper(saw);
    c->Activate();
    EXPECT_FALSE(c->AIBubbleCanvas->activeSelf());
    // Twelve pieces fill the pile, which is what sends the worker off to the saw.
    for (int i = 0; i < 12; ++i) c->IncrementChopStack();
    EXPECT_EQ(c->_stack->ItemsCount, 12);
    // Ten units at speed 4 take about 2.5 seconds; the limit is 20, so a worker that gets stuck
    // fails the test instead of hanging it.
    for (int i = 0; i < 30 * 20 && c->chopStack > 0; ++i) {
        frame();
        // As long as anything is on the worker's back the saw must have nothing, which rules out
        // both early and piece by piece delivery.
        if (c->chopStack > 0) {
            EXPECT_EQ(saw->GetLogCount(), 0) << "delivered before arriving";
        }
    }
    EXPECT_EQ(c->chopStack, 0);
    EXPECT_EQ(saw->GetLogCount(), 12);
    EXPECT_EQ(c->Delivered(), 12);
    EXPECT_TRUE(c->_stack->IsEmpty());
    // The margin covers the last step: at speed 4 one frame is about 0.13.
    EXPECT_LT(glm::length(c->object().position() - saw->object().position()), AIChopper::kDeliveryReach + 0.2f);
    frame();
    EXPECT_EQ(c->CurrentState(), c->object().get<ChoppingState>());
}

TEST_F(WorkersTest, WorkStopsAtTheEndOfItsTimeEvenOnTheWayAndThePileIsKept) {
    // Too far to reach: 300 seconds at speed 4 cover 1200 of the 5000 units, so the time runs out
    // on the road.
    auto* saw = station<SawingActivity>("Saw", {5000, 0, 0});
    AIChopper* c = chopper(saw);
    until(10);
    c->Activate();
    // Hired at 10 and working for 300 seconds gives 310 as the end, a point on the clock. The
    // tolerance allows for the frame by which until() may overshoot.
    EXPECT_NEAR(c->activeTime, 310.0f, 0.05f);
    for (int i = 0; i < 12; ++i) c->IncrementChopStack();
    // Just before and just after the end are both checked, so stopping early fails as well as
    // stopping late.
    until(309.9);
    EXPECT_TRUE(c->isActive);
    EXPECT_EQ(c->CurrentState(), c->object().get<SawingState>());
    until(310.05);
    EXPECT_FALSE(c->isActive);
    EXPECT_TRUE(c->AIBubbleCanvas->activeSelf());
    EXPECT_EQ(c->CurrentDirection(), glm::vec3(0));
    EXPECT_FALSE(c->object().get<SawingState>()->enabled());
    EXPECT_EQ(c->chopStack, 12);
    EXPECT_EQ(c->_stack->ItemsCount, 12);
    const glm::vec3 stopped = c->object().position();
    for (int i = 0; i < 30; ++i) frame();
    // Some room is left for slowing down after the direction has become zero.
    EXPECT_LT(glm::length(c->object().position() - stopped), 0.3f);
    // hired again, it carries on with the same pile
    c->Activate();
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(c->chopStack, 12);
    // The saw lies along +x, so a larger x means the worker has taken up the same delivery again.
    EXPECT_GT(c->object().position().x, stopped.x);
}

TEST_F(WorkersTest, APileNobodyTakesStaysAndAPieceThePileCannotHoldIsNotCounted) {
    // Close enough to be reached within the two seconds below, so the pile stays because nobody
    // takes it and not because the way was too long.
    auto* shed = station<NamedActivity>("Shed", {2, 0, 0});
    AIChopper* c = chopper(shed, 4);
    c->stackCapacity = 4;
    c->Activate();
    // Two pieces more than the pile holds. The number and the visible pile must both stop at 4, or
    // the worker would later hand over pieces it never carried.
    for (int i = 0; i < 6; ++i) c->IncrementChopStack();
    EXPECT_EQ(c->chopStack, 4);
    EXPECT_EQ(c->_stack->ItemsCount, 4);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(c->chopStack, 4);
    EXPECT_EQ(c->_stack->ItemsCount, 4);
    EXPECT_EQ(c->Delivered(), 0);
}

TEST_F(WorkersTest, AnAdvertHiresTheChopperOnlyWhenItPays) {
    // One advert that pays and one that is closed without paying, each in a world of its own.
    for (const char* script : {"reward", "closed"}) {
        test::AdsWorld w(script);
        Scene& s = w.engine->persistent();
        s.beginBuild();
        GameObject* o = s.createObject("Chopper");
        o->addComponent<ThirdPersonController>();
        o->addComponent<ChoppingState>();
        o->addComponent<SawingState>();
        auto* c = o->addComponent<AIChopper>();
        c->analytic_ad_position_name = "rv_hire_chopper";
        s.endBuild({o});
        std::vector<std::string> clicks;
        // Keeps the advert position from each report, so both the number of reports and their
        // content can be compared.
        AdSdkManager::Reports.buttonClick = [&](const std::string&, const std::string& p) { clicks.push_back(p); };
        ASSERT_TRUE(w.waitReady());
        // Starting the advert succeeds in both cases; whether it pays is known only later.
        EXPECT_TRUE(c->callOperation("WatchVideo"));
        EXPECT_TRUE(clicks.empty()) << "reported only once the worker starts";
        w.seconds(3);
        const bool paid = std::string(script) == "reward";
        EXPECT_EQ(c->isActive, paid) << script;
        // Exactly one report for a paid advert and none for a closed one.
        EXPECT_EQ(clicks, paid ? std::vector<std::string>{"rv_hire_chopper"} : std::vector<std::string>{}) << script;
    }
}

TEST_F(WorkersTest, TheWizardChasesTheFairyFastAndWalksAtItsOwnPaceOtherwise) {
    Scene& s = scene();
    // Orb, fairy and dropped mushroom lie along +x, -x and +z from the wizard at the origin, so
    // the sign of its direction tells which of them it is after.
    GameObject* area = s.createObject("Magic Circle");
    area->setPosition({6, 0, 0});
    auto* magic = area->addComponent<NamedActivity>();
    magic->_activityName = "Magic";
    auto* orb = s.createObject("Orb", area)->addComponent<FakeOrb>();
    GameObject* fairyObj = s.createObject("Fairy");
    fairyObj->setPosition({-6, 0, 0});
    auto* fairy = fairyObj->addComponent<FakeFairy>();
    s.beginBuild();
    GameObject* o = s.createObject("Wizard");
    auto* tpc = o->addComponent<ThirdPersonController>();
    tpc->MoveSpeed = 3;
    o->addComponent<ChoppingState>();
    auto* chase = o->addComponent<ChasingState>();
    chase->fairy = fairyObj;
    GameObject* drops = s.createObject("Drops");
    s.createObject("Mushroom", drops)->setPosition({0, 0, 6});
    chase->CollectiblesTransform = drops;
    auto* wiz = o->addComponent<AIWizard>();
    wiz->choppingActivityArea = magic;
    s.endBuild({o});
    frame();
    wiz->Activate();
    frame();
    EXPECT_GT(wiz->CurrentDirection().x, 0) << "heads for the orb";
    // An empty orb ends the draining. Two frames are allowed for the change of state and for the
    // new speed and direction to take effect.
    orb->hp = 0;
    frame();
    frame();
    EXPECT_EQ(wiz->CurrentState(), chase);
    EXPECT_EQ(tpc->MoveSpeed, 5.0f);
    EXPECT_LT(wiz->CurrentDirection().x, 0) << "heads for the fairy";
    fairy->holds = false;  // it has dropped everything: pick the drops up at walking pace
    frame();
    EXPECT_EQ(tpc->MoveSpeed, 3.0f);
    EXPECT_GT(wiz->CurrentDirection().z, 0);
    fairy->holds = true;
    frame();
    // With hit points in the orb again the wizard must leave the chase, though the fairy still
    // holds something, and slow back down to 3.
    orb->hp = 2;
    frame();
    EXPECT_EQ(wiz->CurrentState(), o->get<ChoppingState>());
    EXPECT_EQ(tpc->MoveSpeed, 3.0f);
    // Starts another chase, so that the working time runs out while the wizard is fast; its own
    // pace of 3 must come back then too.
    orb->hp = 0;
    frame();
    frame();
    EXPECT_EQ(tpc->MoveSpeed, 5.0f);
    // Counted from now, a full working time is more than what is left of the hire, which began
    // earlier.
    until(services.clock.time() + TimedWorker::kWorkSeconds + 0.1);
    EXPECT_FALSE(wiz->isActive);
    EXPECT_EQ(tpc->MoveSpeed, 3.0f);
}
