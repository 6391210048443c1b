/*
 * Steps a clock and scene by hand to check how coin flights, icon bursts, pooled particles,
 * notices, a progress display and a shake play out over simulated time. The fixture joins one set
 * of counter locations to one flight animation. Tests start its routines on a bare component and
 * run frames until the delays and durations pass. Flights still under way are counted outside the
 * fixture, by free functions, so each fixture test ends by flushing them.
 */
#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/scene.h"
#include "ui/flight.h"
#include "ui/motion.h"
#include "ui/notices.h"
#include "ui/particles.h"
#include "ui/sawing_progress_ui.h"

using namespace pa;

namespace {

// Has no behaviour of its own: a flight is a routine, and startRoutine needs a component to be
// called on.
struct Runner : Component {};

struct FlightTest : ::testing::Test {
    Services services;
    Scene scene{services};
    ResourecUIlocations locations;
    MovetoUIAnimation flights;
    Runner* runner = nullptr;

    void SetUp() override {
        // The animation is a member of the fixture, not something the scene created, so its links
        // are set by hand before a test starts a flight.
        flights.services = &services;
        flights._locations = &locations;
        flights._flyingSound.clear();
        flights._collectedSound.clear();
        runner = scene.createObject("runner")->addComponent<Runner>();
    }
    void TearDown() override { flushPendingFlights(scene); }
    // Advances the clock before each tick, so the tick sees the new time. The number of ticks is
    // seconds / dt rounded up: 0.3 s at 1/60 gives about 18, or one more when the float sum falls
    // just short.
    void frames(float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds; t += dt) {
            services.clock.advance(dt);
            scene.tick();
        }
    }
};

}  // namespace

TEST_F(FlightTest, ObjectEndsUnderItsCounterAndCompletesOnce) {
    const glm::vec3 counterWorld{10, 0, 5};
    // The counter's screen point is the projection of a known world point, so the place where the
    // coin stops can be compared with that point in world space.
    locations.Set("Coin", services.view.worldToScreen(counterWorld));
    GameObject* coin = scene.createObject("coin");
    int done = 0;
    runner->startRoutine(flights.MoveToUI(Ref<GameObject>(coin), 0.5f, "Coin", 0.1f, [&] { ++done; }));
    // The flight waits 0.1 s and then travels for 0.5 s. At 0.3 s the coin has left the origin but
    // not arrived; at 0.8 s it has landed.
    frames(0.3f);
    EXPECT_EQ(done, 0);
    EXPECT_GT(coin->position().x, 0.0f);
    frames(0.5f);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(glm::distance(coin->position(), counterWorld), 0.0f, 1e-3f);
}

TEST_F(FlightTest, ZeroDurationAndMissingCounterStillCredit) {
    locations.Set("Coin", {0, 0});
    GameObject* a = scene.createObject("a");
    a->setPosition({1, 0, 1});
    int done = 0;
    // With no travel time the 0.2 s delay still holds: nothing is credited at 0.1 s, and the
    // callback has run by 0.25 s.
    runner->startRoutine(flights.MoveToUI(Ref<GameObject>(a), 0.0f, "Coin", 0.2f, [&] { ++done; }));
    frames(0.1f);
    EXPECT_EQ(done, 0);
    frames(0.15f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(a->position(), glm::vec3(1, 0, 1));  // not moved at all

    LogCapture cap;
    GameObject* b = scene.createObject("b");
    // The callback runs inside startRoutine, before another tick, which is why the count is
    // checked with no frames between.
    runner->startRoutine(flights.MoveToUI(Ref<GameObject>(b), 1.0f, "Wheat", 0.0f, [&] { ++done; }));
    EXPECT_EQ(done, 2);  // no counter for it: collected at once rather than lost
    EXPECT_TRUE(cap.contains("No counter location for \"Wheat\""));
    // Runs past the 1 s duration that was asked for, so a landing that still came would show up as
    // a third call.
    frames(1.2f);
    EXPECT_EQ(done, 2);
}

TEST_F(FlightTest, GainsInFlightAreCreditedBeforeSavingAndNeverTwice) {
    locations.Set("Coin", {0, 0});
    int coins = 0;
    for (int i = 0; i < 3; ++i) {
        GameObject* c = scene.createObject("coin");
        // Each flight waits 0.5 s and travels for 1 s, so it would land at about 1.5 s. The flush
        // comes at 0.2 s, and the later frames run to 2.2 s, well past that landing.
        runner->startRoutine(flights.MoveToUI(Ref<GameObject>(c), 1.0f, "Coin", 0.5f, [&] { coins += 10; }));
    }
    frames(0.2f);  // one still waiting out its delay counts too
    EXPECT_EQ(pendingFlightCount(), 3u);
    flushPendingFlights(scene);
    EXPECT_EQ(coins, 30);
    EXPECT_EQ(pendingFlightCount(), 0u);
    frames(2.0f);  // landing later does not pay again
    EXPECT_EQ(coins, 30);
}

TEST_F(FlightTest, BurstMakesCountIconsAndCompletesWhenTheLastLands) {
    locations.Set("Coin", {100, 100});
    GameObject* canvas = scene.createObject("canvas");
    canvas->addComponent<UiRect>();
    auto* gen = canvas->addComponent<UIResoureceGenerator>();
    gen->_locations = &locations;
    // Equal ends make each draw exact: five icons start 0.05 s apart and fly for 0.3 s, so the
    // last one lands about 0.5 s in, inside the 60 frames below.
    gen->_count = {5, 5};
    gen->_gapTime = {0.05f, 0.05f};
    gen->_duration = {0.3f, 0.3f};
    gen->_destination = scene.createObject("shop");

    int done = 0;
    gen->GenerateResoureceUI("Coin", [&] { ++done; });
    // The peak is sampled after each frame because icons come and go. It can reach 5 since the
    // fifth starts at about 0.2 s, before the first lands at about 0.3 s.
    size_t most = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1.0f / 60);
        most = std::max(most, gen->liveIcons());
    }
    EXPECT_EQ(most, 5u);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(gen->runningBursts(), 0u);
    EXPECT_EQ(canvas->children().size(), 0u);

    // a count below one makes no icons and still completes
    gen->_count = {0.5f, 0.9f};
    gen->GenerateResoureceUI("Coin", [&] { ++done; });
    frames(0.1f);
    EXPECT_EQ(done, 2);

    // paused mid-burst: the completion (the shop's coins) runs now, and only once
    gen->_count = {5, 5};
    gen->GenerateResoureceUI("Coin", [&] { ++done; });
    frames(0.1f);
    // The completion runs inside this call, with no tick before the check. The second of frames
    // after resuming is longer than the rest of the burst, so a repeated completion would be seen.
    scene.pause(true);
    EXPECT_EQ(done, 3);
    scene.pause(false);
    frames(1.0f);
    EXPECT_EQ(done, 3);
}

TEST_F(FlightTest, ACounterTellsTheFlightsWhereTheLastLayoutPutIt) {
    services.input.screenSize = {1280, 720};
    services.input.uiScale = 1.0f;
    UiSystem ui(services);
    GameObject* canvas = scene.createObject("canvas");
    canvas->addComponent<UiCanvas>();
    canvas->addComponent<UiRect>()->stretch();
    GameObject* o = scene.createObject("counter", canvas);
    auto* r = o->addComponent<UiRect>();
    // Anchors and pivot share one corner, so the position is the offset of the rectangle's corner
    // from the canvas corner. At {0, 0} the centre of a 100 by 40 counter is (50, 20), the value
    // expected below.
    r->anchorMin = r->anchorMax = r->pivot = {0, 0};
    r->size = {100, 40};
    auto* counter = o->addComponent<ResourceCounter>();
    counter->resource = "Log";
    counter->_locations = &locations;
    // The draw lays out the rectangles, and the tick after it lets the counter report where that
    // layout put it.
    const auto frame = [&] {
        frames(1.0f / 60);
        std::vector<gfx::UiCmd> cmds;
        ui.draw({&scene}, cmds);
        frames(1.0f / 60);
    };
    frames(0.1f);
    EXPECT_FALSE(locations.ContainsKey("Log")) << "never laid out: nowhere to fly to yet";
    frame();
    EXPECT_EQ(locations["Log"], glm::vec2(50, 20));
    // The last target is the starting place again, so in the loop after this one only the resource
    // name differs between frames.
    for (glm::vec2 to : {glm::vec2(300, 200), glm::vec2(0, 0)}) {
        r->setPosition(to);
        frame();
        EXPECT_EQ(locations["Log"], to + glm::vec2(50, 20));
    }
    // the same place, another resource (of the same length too): its entry is told as well
    for (const char* other : {"Wood", "Seed", "Seed/Carrot", "Seed/Potato", "Ice", "Icy", "A", "B",
                              "Rock/Mushroom/Big", "Rock/Mushroom/Bug"}) {
        counter->resource = other;
        frame();
        EXPECT_EQ(locations[other], glm::vec2(50, 20)) << other;
    }
}

TEST(RangeTest, ValueStaysWithinBothEnds) {
    Random r(7);
    // With equal ends one value is possible, which the burst and particle tests rely on for exact
    // counts.
    Range fixed{5, 5};
    Range span{0.5f, 0.9f};
    for (int i = 0; i < 1000; ++i) {
        EXPECT_EQ(fixed.Value(r), 5.0f);
        float v = span.Value(r);
        EXPECT_GE(v, 0.5f);
        EXPECT_LE(v, 0.9f);
    }
}

TEST_F(FlightTest, CoinParticlesHopFlyAndGoBackToThePool) {
    locations.Set("Coin", {0, 0});
    GameObject* gen = scene.createObject("warehouse");
    auto* g = gen->addComponent<ParticlesGenerator>();
    g->_particlesCount = {4, 4};
    // The factory is called when the pool has no coin to hand out. The first burst makes 4; the
    // second starts after all 4 have returned and makes none, so made() stays at 4.
    auto pool = std::make_shared<ObjectPool>([&] {
        GameObject* o = scene.createObject("coin");
        o->addComponent<Particle>()->_movetoUI = &flights;
        return o;
    });
    g->setPool(pool);
    g->Generate();
    EXPECT_EQ(pool->made(), 4u);
    frames(1.2f);
    EXPECT_EQ(pool->pooled(), 4u);
    g->Generate();  // the same four come back out
    EXPECT_EQ(pool->made(), 4u);
    frames(1.2f);
    EXPECT_EQ(pool->pooled(), 4u);
}

TEST_F(FlightTest, ASecondNoticeRestartsTheFade) {
    EventSO<> noResources;
    RequiredResourceSO required;
    required.SetType("Seed");
    required.SetCount(6);
    GameObject* o = scene.createObject("notice");
    auto* group = o->addComponent<CanvasGroup>();
    auto* count = scene.createObject("count", o)->addComponent<Label>();
    auto* n = o->addComponent<EnoughResourcesNotificator>();
    n->_onNoEnoughResources = &noResources;
    n->_canvasGroup = group;
    n->_countText = count;
    n->requiredResourceSo = &required;
    frames(0.05f);
    EXPECT_EQ(group->alpha, 0.0f);

    noResources.Invoke();
    frames(0.6f);
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    EXPECT_EQ(count->text, "6");
    // This second notice comes 0.6 s after the first. At the next check the first is 1.3 s old and
    // the second 0.7 s, so an alpha of 1 shows that the first fade-out was dropped.
    noResources.Invoke();
    frames(0.7f);  // the first notice's fade-out would be over by now
    EXPECT_FLOAT_EQ(group->alpha, 1.0f);
    frames(0.6f);  // the second's own fade-out, 1 s after it
    EXPECT_FLOAT_EQ(group->alpha, 0.0f);
    scene.destroy(o);  // before the channel goes out of scope
    frames(0.02f);
}

TEST_F(FlightTest, ProgressDisplayOpensCountsAndCloses) {
    GameObject* o = scene.createObject("progress");
    auto* frame = scene.createObject("frame", o)->addComponent<UiRect>();
    // The width set here is also the closed width: opening grows the frame to 250 and stopping
    // brings it back to 125.
    frame->size = {125, 40};
    auto* bar = scene.createObject("bar", o)->addComponent<ProgressBar>();
    auto* label = scene.createObject("label", o)->addComponent<Label>();
    auto* p = o->addComponent<SawingProgressUI>();
    p->_progress = bar;
    p->_count = label;
    p->_imageParent = frame;
    p->StartProgress(3);
    p->UpdateProgress(0.4f);
    frames(0.5f);
    EXPECT_FLOAT_EQ(frame->size.x, 250.0f);
    EXPECT_EQ(label->text, "3");
    EXPECT_FLOAT_EQ(p->GetCurrentProgress(), 0.4f);
    p->StopProgress();
    frames(0.5f);
    EXPECT_FLOAT_EQ(frame->size.x, 125.0f);
    // Stopping also sets the progress back from 0.4 to zero and hides the label.
    EXPECT_FLOAT_EQ(p->GetCurrentProgress(), 0.0f);
    EXPECT_FALSE(label->object().activeSelf());
}

TEST_F(FlightTest, ChopShakeRestartsAtFullStrengthAndFadesBackToTheWind) {
    GameObject* plant = scene.createObject("bamboo");
    auto* sh = plant->addComponent<Shaker>();
    // Sets the resting sway, frequency 2 and amplitude 0.05, which a shake falls back to when it
    // ends.
    sh->InitWind(2.0f, 0.05f);
    EXPECT_FLOAT_EQ(sh->amplitude(), 0.05f);
    sh->Shake();
    EXPECT_FLOAT_EQ(sh->amplitude(), 0.5f);
    EXPECT_FLOAT_EQ(sh->frequency(), 50.0f);
    // By now the strength is under 0.1, a fifth of its start, so the return to 0.5 can only come
    // from the second Shake.
    frames(0.15f);
    EXPECT_LT(sh->amplitude(), 0.1f);
    sh->Shake();  // a chop during the shake starts it again at full strength
    EXPECT_FLOAT_EQ(sh->amplitude(), 0.5f);
    frames(0.5f);
    EXPECT_FALSE(sh->_isShaking);
    EXPECT_FLOAT_EQ(sh->amplitude(), 0.05f);
    EXPECT_FLOAT_EQ(sh->frequency(), 2.0f);

    // the sway rides on top of other turns rather than replacing them
    const glm::quat fallen = glm::angleAxis(glm::radians(80.0f), glm::vec3(1, 0, 0));
    plant->setLocalRotation(fallen);
    frames(0.1f);
    // The dot product of two unit quaternions is the cosine of half the angle between them, so
    // above 0.99 means within about 16 degrees. Had the sway replaced the 80 degree turn, the
    // result would be near cos 40, about 0.77.
    EXPECT_GT(glm::dot(plant->localRotation(), fallen), 0.99f);
}
