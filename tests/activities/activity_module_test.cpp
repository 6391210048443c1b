/*
 * Exercises waiting queues, the category that hands out free areas, the trigger that reports
 * walkers, and the timed radius boost. Most tests build a small scene, drive the queue with the
 * calls a customer would cause, and read the effect back from the area's flag, the counters or
 * recorded callbacks. A customer first registers, then asks for a target spot, then starts and
 * finally finishes; registering and finishing move the count that opens and closes the area, while
 * asking and starting move the waiting order. The boost test needs no scene, only a clock that it
 * steps by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "activities/activity_ads.h"
#include "activities/activity_module.h"
#include "platform/log.h"
#include "platform/scene.h"

using namespace pa;

namespace {

// Stands in for a real area. SetIsAvailable writes the same plain flag that the tests read and
// flip directly, so a queue closing its area shows up in `available` at once.
struct TestArea : Component, IActivityArea {
    int32_t id = 0;
    bool available = true;
    int32_t ID() const override { return id; }
    bool IsAvailable() const override { return available; }
    void SetIsAvailable(bool on) override { available = on; }
    GameObject* ActivityTransform() const override { return nullptr; }
    bool wantsUpdate() const override { return false; }
};

struct ModuleTest : ::testing::Test {
    // Declaration order matters: the scene is built from services, and members are destroyed in
    // reverse, so the scene goes first while the category its queues point at still exists.
    Services services;
    ActivityAreaSO category;  // assets outlive the scene, as in the game
    Scene scene{services};

    // An area object with `spots` waiting spots; the queue subscribes on creation.
    std::pair<TestArea*, QueueActivity*> makeQueue(int spots) {
        // Spots and category are filled in before endBuild hands the object over, so the queue
        // already knows its category when it subscribes. The objects are then owned by the scene,
        // and the returned pointers last only as long as it keeps them.
        scene.beginBuild();
        GameObject* o = scene.createObject("Silo");
        auto* area = o->addComponent<TestArea>();
        auto* q = o->addComponent<QueueActivity>();
        for (int i = 0; i < spots; ++i) q->_queue.push_back(scene.createObject("Spot " + std::to_string(i), o));
        q->_activityCategory = &category;
        scene.endBuild({o});
        return {area, q};
    }
};

}  // namespace

TEST_F(ModuleTest, QueueClosesWhenEveryWaitingSpotIsTaken) {
    struct Case {
        const char* name;
        bool oneBeingServed;
        // With three spots and nobody served, the third registration fills the queue. A customer
        // being served holds no spot, so then it takes four.
        int registrationsToClose;  // counting the one being served
    };
    const Case cases[] = {{"nobody served", false, 3}, {"one customer served", true, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [area, q] = makeQueue(3);
        EXPECT_EQ(q->MaxQueueLength(), 3);
        int registered = 0;
        if (c.oneBeingServed) {
            q->RegisterCustomer();
            // An empty callback is enough to join the waiting order. Starting without this step
            // would take the path that logs a customer who never waited.
            q->UpdateTarget({});
            q->OnCustomerStartActivity();
            ++registered;
        }
        // Stops one short of the closing registration. With one served, the count runs from 1 to 3
        // and the area must stay open after 2 and 3; the fourth, below, closes it.
        while (registered < c.registrationsToClose - 1) {
            q->RegisterCustomer();
            ++registered;
            EXPECT_TRUE(area->available) << "after " << registered;
        }
        q->RegisterCustomer();
        EXPECT_FALSE(area->available);
        // Three in both cases: 3 registered with none served, or 4 registered less the one served.
        EXPECT_EQ(q->CurrentQueueLength(), 3);
        // Clears the scene so that the next case starts with a queue of its own.
        scene.unloadAll();
    }
}

TEST_F(ModuleTest, QueueReopensOnlyBelowItsSpotCount) {
    auto [area, q] = makeQueue(3);
    for (int i = 0; i < 4; ++i) q->RegisterCustomer();  // one more than the spots (served + 3 waiting)
    EXPECT_FALSE(area->available);
    q->OnCustomerFinishActivity();  // 3 registered remain
    EXPECT_FALSE(area->available);
    q->OnCustomerFinishActivity();  // 2 remain
    EXPECT_TRUE(area->available);
    // Five finishes against two registered customers: the surplus three must leave the count at
    // zero.
    for (int i = 0; i < 5; ++i) q->OnCustomerFinishActivity();
    EXPECT_EQ(q->CurrentCustomersCount(), 0);  // never below nobody
}

TEST_F(ModuleTest, WaitingCustomersMoveForwardWhenTheFrontOneIsServed) {
    auto [area, q] = makeQueue(3);
    std::vector<std::pair<std::string, int>> moves;  // (customer, spot)
    // Maps a spot back to its place in the queue, or -1 for a spot that is not in it, so the index
    // given to a callback can be checked against the object given with it.
    auto spotIndex = [&](GameObject* spot) {
        for (size_t i = 0; i < q->_queue.size(); ++i)
            if (q->_queue[i].get() == spot) return int(i);
        return -1;
    };
    for (const char* who : {"a", "b", "c"}) {
        q->RegisterCustomer();
        std::string name = who;
        // The callback runs straight away with the customer's first spot and is kept, to be called
        // again when the line moves. The name is captured by value because it must outlive this
        // loop pass.
        q->UpdateTarget([&, name](int32_t index, GameObject* spot) {
            EXPECT_EQ(index, spotIndex(spot));
            moves.emplace_back(name, index);
        });
    }
    EXPECT_EQ(q->CurrentOrder(), 3);
    EXPECT_EQ(q->ActivityTransform(), nullptr);  // past the last spot
    EXPECT_EQ(moves, (std::vector<std::pair<std::string, int>>{{"a", 0}, {"b", 1}, {"c", 2}}));

    moves.clear();
    q->OnCustomerStartActivity();  // "a" goes to the service place
    EXPECT_TRUE(q->HasCustomer());
    EXPECT_EQ(q->CurrentOrder(), 2);
    EXPECT_EQ(q->ActivityTransform(), q->_queue[2].get());
    // "a" has left the line, so its callback stays silent; "b" goes from 1 to 0 and "c" from 2 to
    // 1.
    EXPECT_EQ(moves, (std::vector<std::pair<std::string, int>>{{"b", 0}, {"c", 1}}));
}

TEST_F(ModuleTest, CustomerStartWithAnEmptyQueueIsLoggedNotFatal) {
    LogCapture cap;
    auto [area, q] = makeQueue(2);
    q->OnCustomerStartActivity();
    EXPECT_TRUE(cap.contains("without waiting in the queue"));
    EXPECT_EQ(q->CurrentOrder(), 0);
    // more waiting customers than spots: the extra ones get no spot rather than a bad one
    std::vector<GameObject*> spots;
    for (int i = 0; i < 4; ++i) q->UpdateTarget([&](int32_t, GameObject* s) { spots.push_back(s); });
    EXPECT_EQ(spots[3], nullptr);
    spots.clear();
    q->OnCustomerStartActivity();
    // All four callbacks write to the same list, cleared before the start. The front customer is
    // no longer called, which leaves three: two with spots and one still without.
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_NE(spots[1], nullptr);
    EXPECT_EQ(spots[2], nullptr);
}

TEST_F(ModuleTest, CategoryHandsOutTheFirstAvailableLiveArea) {
    auto [a1, q1] = makeQueue(1);
    auto [a2, q2] = makeQueue(1);
    (void)q2;
    EXPECT_TRUE(category.Contains(a1));
    category.SubscribeActivity(a1);  // already there
    EXPECT_EQ(category.SubscribedCount(), 2u);
    EXPECT_EQ(category.FindAvailableActivity(), a1);
    EXPECT_EQ(category.AvailableAreasCounts(), 2);

    a1->available = false;
    EXPECT_EQ(category.FindAvailableActivity(), a2);
    EXPECT_EQ(category.AvailableAreasCounts(), 1);
    a2->available = false;
    EXPECT_EQ(category.FindAvailableActivity(), nullptr);

    // Made available again so that the null result at the end comes from unsubscribing and not
    // from this flag.
    a2->available = true;
    scene.destroy(&q1->object());
    scene.tick();
    EXPECT_FALSE(category.Contains(a1));
    EXPECT_EQ(category.SubscribedCount(), 1u);
    category.UnsubscribeActivity(a2);
    category.UnsubscribeActivity(a2);
    EXPECT_EQ(category.FindAvailableActivity(), nullptr);
}

namespace {
// Writes each call as name, event and area id, such as "carry:enter:1". The log pointer is used
// unchecked, so it must be set before the first frame.
struct RecordingController : Component, IActivityController {
    std::string name;
    std::vector<std::string>* log = nullptr;
    bool IsDoingThisActivity() const override { return false; }
    void OnActivityAreaEnter(IActivityArea* a) override { log->push_back(name + ":enter:" + std::to_string(a->ID())); }
    void OnActivityAreaExit(IActivityArea* a) override { log->push_back(name + ":exit:" + std::to_string(a->ID())); }
    bool wantsUpdate() const override { return false; }
};
}  // namespace

TEST_F(ModuleTest, TriggerTellsEveryControllerOfTheWalkerAboutEveryArea) {
    std::vector<std::string> log;
    scene.beginBuild();
    GameObject* factory = scene.createObject("Factory door");
    auto* col = factory->addComponent<Collider>();
    col->isTrigger = true;
    col->shape = Shape::Box;
    // The box reaches one unit from the origin on each side, so a worker at x = 10 is clearly
    // outside and one at 0 is inside.
    col->size = glm::vec3(2.0f);
    factory->addComponent<TestArea>()->id = 1;
    factory->addComponent<TestArea>()->id = 2;
    factory->addComponent<ActivityAreaTrigger>();

    GameObject* worker = scene.createObject("Worker");  // no tag needed
    worker->setPosition({10, 0, 0});
    auto* wc = worker->addComponent<Collider>();
    wc->dynamic = true;
    for (const char* n : {"carry", "sell"}) {
        auto* r = worker->addComponent<RecordingController>();
        r->name = n;
        r->log = &log;
    }
    worker->addComponent<ActivitiesController>();

    GameObject* stranger = scene.createObject("Stranger");  // no controller: ignored
    auto* sc = stranger->addComponent<Collider>();
    sc->dynamic = true;
    scene.endBuild({factory, worker, stranger});
    EXPECT_EQ(worker->get<ActivitiesController>()->ControllerCount(), 2u);

    auto frame = [&] {
        services.clock.advance(1.0f / 60);
        scene.tick();
    };
    frame();
    worker->setPosition({0, 0, 0});
    frame();
    worker->setPosition({10, 0, 0});
    frame();
    // Areas form the outer order and controllers the inner one: both controllers hear of area 1
    // before either hears of area 2. The first frame, spent outside, adds nothing.
    EXPECT_EQ(log, (std::vector<std::string>{"carry:enter:1", "sell:enter:1", "carry:enter:2", "sell:enter:2",
                                             "carry:exit:1", "sell:exit:1", "carry:exit:2", "sell:exit:2"}));
}

TEST(ActivityAdsSO, BoostLastsThreeMinutesAndIsNotExtended) {
    Services services;
    ActivityAdsSO boost;
    boost.services = &services;
    // A leftover end time, as if from an earlier run, which onEnable has to clear.
    boost.endRadiusTime = 42.0f;
    boost.onEnable();  // a new run never starts boosted
    EXPECT_EQ(boost.endRadiusTime, 0.0f);

    // The time scale multiplies the step: 300 times a third of a second moves the clock to 100 in
    // one call.
    services.clock.setTimeScale(300.0f);
    services.clock.advance(1.0f / 3.0f);  // now = 100
    services.clock.setTimeScale(1.0f);
    ASSERT_NEAR(boost.Now(), 100.0f, 1e-3f);
    EXPECT_TRUE(boost.CanIncreaseRadius());
    EXPECT_EQ(boost.GetRadiusMultiplier(), 1.0f);

    boost.IncreaseFarmingRadius();
    // 100 plus 180 seconds gives 280.
    EXPECT_NEAR(boost.endRadiusTime, 280.0f, 1e-3f);
    EXPECT_TRUE(boost.IsActive());
    EXPECT_FALSE(boost.CanIncreaseRadius());
    EXPECT_EQ(boost.GetRadiusMultiplier(), 2.0f);

    // 150 steps of a third add 50 seconds. A second boost here would end at 330 if it extended the
    // first, but the end stays at 280.
    for (int i = 0; i < 150; ++i) services.clock.advance(1.0f / 3.0f);  // now = 150
    boost.IncreaseFarmingRadius();
    EXPECT_NEAR(boost.endRadiusTime, 280.0f, 1e-3f);

    // at the very instant of the end the boost counts as over; both questions agree
    boost.endRadiusTime = boost.Now();
    EXPECT_FALSE(boost.IsActive());
    EXPECT_TRUE(boost.CanIncreaseRadius());
    EXPECT_EQ(boost.GetRadiusMultiplier(), 1.0f);

    boost.endRadiusTime = 280.0f;
    while (boost.Now() < 280.0f) {
        EXPECT_EQ(boost.GetRadiusMultiplier(), 2.0f);
        services.clock.advance(1.0f / 3.0f);
    }
    EXPECT_EQ(boost.GetRadiusMultiplier(), 1.0f);
    boost.IncreaseFarmingRadius();  // a new boost counts from now, not from the old end
    EXPECT_NEAR(boost.endRadiusTime, boost.Now() + 180.0f, 1e-3f);
}
