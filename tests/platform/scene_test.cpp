#include <gtest/gtest.h>

#include "platform/scene.h"

using namespace pa;

namespace {

std::vector<std::string> g_log;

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
    Services services;
    Scene scene{services};
    void SetUp() override { g_log.clear(); }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene.tick();
    }
};

}  // namespace

TEST_F(SceneTest, LifecycleRunsCreateEnableStartBeforeUpdateAndDestroyIsDeferred) {
    GameObject* o = scene.createObject("a");
    o->addComponent<Probe>();
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:create", "p:enable"}));
    frame();
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:create", "p:enable", "p:start", "p:update"}));
    Ref<GameObject> ref(o);
    g_log.clear();
    scene.destroy(o);
    EXPECT_TRUE(ref);  // still there until the end of the frame
    frame();
    EXPECT_FALSE(ref);
    EXPECT_EQ(g_log, (std::vector<std::string>{"p:disable", "p:destroy"}));
}

TEST_F(SceneTest, InactiveObjectIsCreatedOnFirstActivation) {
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
struct Counter : Component {
    int steps = 0;
    bool flag = false;
    Routine Count() {
        ++steps;
        co_await Wait::frame();
        ++steps;
        co_await Wait::seconds(0.5f);
        ++steps;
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
    frame(0.1f);
    EXPECT_EQ(c->steps, 2);
    for (int i = 0; i < 4; ++i) frame(0.1f);
    EXPECT_EQ(c->steps, 2);
    frame(0.1f);
    EXPECT_EQ(c->steps, 3);
    frame(0.1f);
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
    EXPECT_EQ(c->steps, 120);
}

TEST_F(SceneTest, RoutinesStopByNameAndWithTheirOwner) {
    auto* c = scene.createObject()->addComponent<Counter>();
    c->startRoutine(c->Count(), "count");
    c->stopRoutines("count");
    frame();
    EXPECT_EQ(c->steps, 1);
    auto* d = scene.createObject()->addComponent<Counter>();
    d->startRoutine(d->Count(), "count");
    scene.destroy(&d->object());
    frame();
    EXPECT_EQ(scene.routineCount(), 0u);
}

TEST_F(SceneTest, DelayedCallRunsOnceAndCanBeCancelled) {
    auto* c = scene.createObject()->addComponent<Counter>();
    c->invoke("bump", 0.25f, [c] { ++c->steps; });
    c->invoke("other", 0.25f, [c] { c->steps += 100; });
    c->cancelInvoke("other");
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
    player->setPosition({10, 0, 0});
    frame();
    g_log.clear();
    player->setPosition({1, 0, 0});
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:enter:Player"), 1);
    frame();
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:enter:Player"), 1);
    body->setEnabled(false);
    EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "area:exit:Player"), 1);
}

TEST_F(SceneTest, TweenMovesWithYoyoAndCallsCompletion) {
    GameObject* o = scene.createObject();
    bool done = false;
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
    EXPECT_EQ(g_log, (std::vector<std::string>{"credit", "save"}));
    g_log.clear();
    scene.pause(true);
    scene.pause(false);
    EXPECT_EQ(g_log, (std::vector<std::string>{"credit", "save", "pause", "resume"}));
}
