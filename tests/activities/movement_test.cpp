#include <cmath>
#include <utility>

#include <gtest/gtest.h>

#include "activities/activity.h"
#include "activities/animation_swapper.h"
#include "activities/animator.h"
#include "activities/movement.h"
#include "activities/player_speed.h"
#include "platform/log.h"
#include "platform/physics.h"
#include "platform/scene.h"

using namespace pa;

namespace {

struct MovementTest : ::testing::Test {
    Services services;
    Scene scene{services};
    Vector3Variable direction;

    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene.tick();
        services.input.beginFrame();
    }
};

// An activity whose running flag the test drives, as the framework does.
struct FakeActivity : Activity {
    void StartActivity() override {}
    void run(bool on) { _isActivityRunning = on; }
};

}  // namespace

TEST(StickMaths, DragMapsToDirectionWithinTheRadius) {
    struct Case {
        glm::vec2 now;
        float radius;
        glm::vec3 want;
    } cases[] = {
        {{100, 100}, 50, {0, 0, 0}},     // a touch that does not move
        {{200, 100}, 50, {1, 0, 0}},     // twice the radius to the right: length exactly 1
        {{100, 75}, 50, {0, 0, 0.5f}},   // half way up the screen walks away from the camera
        {{100, 200}, 50, {0, 0, -1}},    // far down: clamped
        {{150, 100}, 0, {0, 0, 0}},      // no radius: no NaN
    };
    for (const auto& c : cases) {
        glm::vec3 d = stickDirection({100, 100}, c.now, c.radius);
        EXPECT_NEAR(d.x, c.want.x, 1e-5f);
        EXPECT_NEAR(d.z, c.want.z, 1e-5f);
        EXPECT_EQ(d.y, 0.0f);
    }
    glm::vec3 diag = stickDirection({0, 0}, {300, -300}, 50);
    EXPECT_NEAR(glm::length(diag), 1.0f, 1e-5f);
}

TEST(StickMaths, SpeedRoundsHalfToEven) {
    EXPECT_FLOAT_EQ(roundSpeed(1.2344f), 1.234f);
    EXPECT_FLOAT_EQ(roundSpeed(0.0125f * 2), 0.025f);
    EXPECT_NEAR(roundSpeed(2.0005f), 2.0f, 1e-6f);  // a tie (in double) goes to the even neighbour
}

TEST_F(MovementTest, StickFollowsTheFingerAndIgnoresUiPointers) {
    services.input.screenSize = {1000, 600};
    GameObject* canvas = scene.createObject("canvas");
    GameObject* center = scene.createObject("center", canvas);
    auto* centerRect = center->addComponent<UiRect>();
    auto* stick = canvas->addComponent<MovementInputController>();
    stick->_direction = &direction;
    stick->_radius = 0.1f;  // 100 px
    stick->_center = centerRect;
    frame();
    EXPECT_FLOAT_EQ(stick->radiusPixels(), 100.0f);
    EXPECT_FALSE(center->activeSelf());

    // a press the UI took does not start the stick
    services.input.pointers = {{1, {500, 300}, true, true, false}};
    services.input.uiCaptured = {1};
    frame();
    EXPECT_FALSE(stick->touching());
    services.input.pointers.clear();
    services.input.uiCaptured.clear();
    frame();

    services.input.pointers = {{2, {500, 300}, true, true, false}};
    frame();
    EXPECT_TRUE(center->activeSelf());
    EXPECT_EQ(direction.Value, glm::vec3(0));
    services.input.pointers[0].position = {550, 300};
    frame();
    // the camera looks along +Z, so a push to the screen's right walks towards world -X
    EXPECT_NEAR(direction.Value.x, -0.5f, 1e-5f);

    // switching input off zeroes everything, even with the finger still down
    stick->InputEnabled(false);
    EXPECT_EQ(direction.Value, glm::vec3(0));
    EXPECT_FALSE(center->activeSelf());
    frame();
    EXPECT_EQ(direction.Value, glm::vec3(0));
    stick->InputEnabled(true);
    services.input.pointers.clear();

    // keyboard and controller feed the same direction
    services.input.keyAxis = {0, 1};
    frame();
    EXPECT_EQ(direction.Value, glm::vec3(0, 0, 1));
    services.input.keyAxis = {0, 0};
    services.input.padAxis = {-0.5f, 0};
    frame();
    EXPECT_EQ(direction.Value, glm::vec3(0.5f, 0, 0));
}

TEST_F(MovementTest, TinyDeflectionWalksAtFullSpeedTurnsAndIsNotMoving) {
    GameObject* p = scene.createObject("player");
    auto* anim = p->addComponent<Animator>();
    auto* c = p->addComponent<ThirdPersonController>();
    c->Direction = &direction;
    c->MoveSpeed = 5;
    auto* moving = p->addComponent<CharacterMovementAnimationController>();
    moving->_direction = &direction;
    direction.Value = {0.05f, 0, 0};  // to the right
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_FLOAT_EQ(c->speed(), 5.0f);
    EXPECT_NEAR(c->targetRotation(), 90.0f, 1e-3f);
    EXPECT_NEAR(p->forward().x, 1.0f, 1e-2f);
    EXPECT_GT(p->position().x, 5.0f);
    EXPECT_FALSE(anim->GetBool("Moving"));
    EXPECT_TRUE(anim->GetBool("Grounded"));
    EXPECT_NEAR(p->position().y, 0.0f, 1e-4f);

    // releasing the stick stops the farmer and keeps the heading
    direction.Value = glm::vec3(0);
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_FLOAT_EQ(c->speed(), 0.0f);
    EXPECT_NEAR(c->targetRotation(), 90.0f, 1e-3f);
}

TEST(MovementPace, StartingAndStoppingCoverTheSameGroundAtAnyFrameRate) {
    // a second of walking, then the stick let go for half a second
    auto walk = [](int fps) {
        Services services;
        Scene scene{services};
        Vector3Variable direction;
        GameObject* p = scene.createObject("farmer");
        auto* c = p->addComponent<ThirdPersonController>();
        c->Direction = &direction;
        const float dt = 1.0f / float(fps);
        auto run = [&](float seconds) {
            for (int i = 0, n = int(std::lround(seconds * float(fps))); i < n; ++i) {
                services.clock.advance(dt);
                scene.tick();
                services.input.beginFrame();
            }
        };
        direction.Value = {0, 0, 1};
        run(1.0f);
        const float walked = p->position().z;
        direction.Value = {0, 0, 0};
        run(0.5f);
        return std::pair{walked, p->position().z - walked};
    };
    const auto [walked60, coasted60] = walk(60);
    ASSERT_GT(coasted60, 0.05f) << "the farmer slows down rather than stopping dead";
    // each frame still moves at the speed it ends with, which a coarser step feels a little
    struct Rate {
        int fps;
        float coastShare;
    };
    for (const Rate r : {Rate{30, 0.1f}, Rate{20, 0.2f}}) {
        const auto [walked, coasted] = walk(r.fps);
        EXPECT_NEAR(walked, walked60, 0.05f * walked60) << r.fps << " fps";
        EXPECT_NEAR(coasted, coasted60, r.coastShare * coasted60) << r.fps << " fps";
    }
}

TEST_F(MovementTest, MovesWithoutAnyTouchButStopsWhenSwitchedOff) {
    // workers and keyboard players never touch: movement is allowed from the start
    GameObject* p = scene.createObject("worker");
    auto* c = p->addComponent<ThirdPersonController>();
    EventSO<> pointerDown;
    c->Direction = &direction;
    c->onPointerDown = &pointerDown;
    direction.Value = {0, 0, 1};
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_GT(p->position().z, 0.5f);
    c->DisableMovement();
    const glm::vec3 at = p->position();
    frame();
    EXPECT_EQ(p->position(), at);
    pointerDown.Invoke();
    frame();
    EXPECT_GT(p->position().z, at.z);
    scene.destroy(p);
    frame();
    EXPECT_EQ(pointerDown.listenerCount(), 0u);
}

TEST_F(MovementTest, StandsOnGroundLayerAndFallIsCappedAtTerminalVelocity) {
    GameObject* ground = scene.createObject("ground");
    ground->layer = 8;
    auto* box = ground->addComponent<Collider>();
    box->shape = Shape::Box;
    box->size = {10, 1, 10};
    ground->setPosition({0, 2.5f, 0});  // top at y = 3

    GameObject* p = scene.createObject("player");
    p->setPosition({0, 3.0f, 0});
    auto* c = p->addComponent<ThirdPersonController>();
    c->Direction = &direction;
    c->GroundLayers = 1 << 8;
    c->groundPlaneFallback = false;
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(c->Grounded);
    EXPECT_NEAR(p->position().y, 3.0f, 1e-3f);

    // walk off the edge and fall for a long time: never faster than the terminal velocity
    p->setPosition({20, 3.0f, 0});
    for (int i = 0; i < 600; ++i) frame(1.0f / 30);
    EXPECT_FALSE(c->Grounded);
    EXPECT_FLOAT_EQ(c->verticalVelocity(), -ThirdPersonController::_terminalVelocity);
}

TEST_F(MovementTest, SlowdownsAreUndoneOncePerActivityInAnyOrder) {
    GameObject* p = scene.createObject("player");
    auto* c = p->addComponent<ThirdPersonController>();
    auto* s = p->addComponent<PlayerSpeedController>();
    s->_slowSpeedAreas = {"Grow", "Release"};
    s->_normalSpeed = 5;
    s->_slowSpeed = 3;
    auto mk = [&](const char* name) {
        auto* a = scene.createObject(name)->addComponent<FakeActivity>();
        a->_activityName = name;
        return a;
    };
    FakeActivity* grow = mk("Grow");
    FakeActivity* release = mk("Release");
    FakeActivity* chop = mk("Chop");
    auto start = [&](FakeActivity* a) {
        a->run(true);
        s->OnPlayerEnterArea(a);
    };
    auto finish = [&](FakeActivity* a) {
        a->run(false);
        s->OnPlayerExitArea();
    };

    c->MoveSpeed = 5;
    start(grow);
    start(release);  // two slow activities without a finish between: slowed twice
    EXPECT_FLOAT_EQ(c->MoveSpeed, 1.0f);
    finish(grow);  // the first to start finishes first
    EXPECT_FLOAT_EQ(c->MoveSpeed, 3.0f);
    finish(release);
    EXPECT_FLOAT_EQ(c->MoveSpeed, 5.0f);

    // slow, then an unlisted one, whose finish must not undo the slow one
    start(grow);
    start(chop);
    finish(chop);
    EXPECT_FLOAT_EQ(c->MoveSpeed, 3.0f);
    finish(grow);
    EXPECT_FLOAT_EQ(c->MoveSpeed, 5.0f);

    // a finish from some other area with nothing to undo changes nothing
    s->OnPlayerExitArea();
    EXPECT_FLOAT_EQ(c->MoveSpeed, 5.0f);

    // riding a vehicle (+3): 8, 5, back to 8
    c->MoveSpeed = 8;
    s->_slowSpeed = 2;
    start(release);
    EXPECT_FLOAT_EQ(c->MoveSpeed, 5.0f);
    finish(release);
    EXPECT_FLOAT_EQ(c->MoveSpeed, 8.0f);

    // a slowdown larger than the speed stops at zero and is undone exactly
    c->MoveSpeed = 2;
    start(grow);
    EXPECT_FLOAT_EQ(c->MoveSpeed, 0.0f);
    scene.destroy(&grow->object());  // the activity disappears while running
    frame();
    s->OnPlayerExitArea();
    EXPECT_FLOAT_EQ(c->MoveSpeed, 2.0f);
    EXPECT_EQ(s->activeSlowdowns(), 0u);

    // content's manual pair stays balanced too
    s->RestoreNormalSpeed();
    EXPECT_FLOAT_EQ(c->MoveSpeed, 2.0f);
}

TEST_F(MovementTest, SwapperUsesHeavySetWhileCarryingExceptDuringListedActivities) {
    ResourcesInventory table;
    InventoryDataContext inv;
    inv.data = &table;
    inv.services = &services;
    table.onEnable();
    ActivityEventSO started;
    EventSO<> finished;
    GameObject* p = scene.createObject("player");
    auto* anim = p->addComponent<Animator>();
    auto* sw = p->addComponent<AnimationControllerSwapper>();
    sw->carryResources = {"Log", "Rock/Stone"};
    sw->_activityNames = {"Grow"};
    sw->_inventory = &inv;
    sw->_onPlayerStartActivity = &started;
    sw->_onPlayerFinishActivity = &finished;
    inv.AddResource("Coin", 10);
    frame();
    EXPECT_EQ(anim->controller, "Normal");
    inv.AddResource("Rock/Stone", 1);
    EXPECT_EQ(anim->controller, "Heavy");

    auto* grow = scene.createObject("grow")->addComponent<FakeActivity>();
    grow->_activityName = "Grow";
    grow->run(true);
    started.Invoke(grow);
    EXPECT_EQ(anim->controller, "Normal");
    inv.AddResource("Log", 1);  // stays normal while the activity runs
    EXPECT_EQ(anim->controller, "Normal");
    finished.Invoke();  // another activity's finish: the watering goes on
    EXPECT_EQ(anim->controller, "Normal");
    grow->run(false);
    finished.Invoke();
    EXPECT_EQ(anim->controller, "Heavy");
    scene.destroy(p);
    frame();
    EXPECT_EQ(started.listenerCount(), 0u);
}

TEST_F(MovementTest, ProceduralAnimationSwingsPartsAndRaisesTheFarmEvent) {
    struct FarmProbe : Component {
        int farms = 0;
        bool callOperation(std::string_view n) override { return n == "FarmAreas" && ++farms; }
    };
    GameObject* p = scene.createObject("panda");
    GameObject* arm = scene.createObject("ArmR", p);
    scene.createObject("LegL", p);
    auto* anim = p->addComponent<Animator>();
    auto* probe = p->addComponent<FarmProbe>();
    auto* proc = p->addComponent<ProceduralCharacterAnimation>();
    frame();
    const glm::quat rest = arm->localRotation();
    anim->SetTrigger("Chop");
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(proc->currentAction(), "Chop");
    EXPECT_NE(arm->localRotation(), rest);
    anim->SetTrigger("Done");
    anim->SetTrigger("Farm");
    for (int i = 0; i < 61; ++i) frame();  // a second of farming: swings at 0.25 s and 0.75 s
    EXPECT_EQ(probe->farms, 2);
    anim->SetTrigger("Done");
    frame();
    EXPECT_EQ(anim->state, "Idle");
}

TEST_F(MovementTest, AnimatorSlotsAndNamesAreTheSameParameters) {
    Animator a;
    a.SetBool("Grounded", true);
    a.SetFloat(Animator::Float::Speed, 2.5f);
    a.SetBool(Animator::Bool::Moving, true);
    a.SetBool("Carrying", true);  // no slot: kept by name
    a.SetFloat("Blend", 0.25f);
    EXPECT_TRUE(a.GetBool(Animator::Bool::Grounded));
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(a.GetBool("Moving"));
    EXPECT_TRUE(a.GetBool("Carrying"));
    EXPECT_FLOAT_EQ(a.GetFloat("Blend"), 0.25f);
    // a bool and a float of one name are two parameters; unset ones read as nothing
    EXPECT_FLOAT_EQ(a.GetFloat("Grounded"), 0.0f);
    EXPECT_FALSE(a.GetBool("Speed"));
    EXPECT_FALSE(a.GetBool(Animator::Bool::FreeFall));
    EXPECT_FLOAT_EQ(a.GetFloat("Nothing"), 0.0f);
}

TEST_F(MovementTest, AnUnseenRunPosesOnlyTheArmThatHoldsTheTools) {
    for (bool unseen : {false, true}) {
        SCOPED_TRACE(unseen ? "unseen" : "seen");
        services.unseen = unseen;
        GameObject* p = scene.createObject("panda");
        GameObject* arm = scene.createObject("ArmR", p);
        GameObject* hand = scene.createObject("Hand", arm);
        hand->setLocalPosition({0, -0.5f, 0});
        GameObject* leg = scene.createObject("LegL", p);
        GameObject* body = scene.createObject("Body", p);
        auto* anim = p->addComponent<Animator>();
        p->addComponent<ProceduralCharacterAnimation>();
        frame();
        const glm::vec3 handAt = hand->position();
        const glm::quat legRest = leg->localRotation();
        // standing still the legs keep their pose: no change is announced for them
        const uint64_t legVersion = leg->transformVersion();
        frame();
        EXPECT_EQ(leg->transformVersion(), legVersion);
        anim->SetFloat(Animator::Float::Speed, 5.0f);
        anim->SetTrigger("Farm");
        for (int i = 0; i < 10; ++i) frame();
        EXPECT_GT(glm::length(hand->position() - handAt), 0.05f);  // the hand works the ground either way
        EXPECT_EQ(leg->localRotation() != legRest, !unseen);
        EXPECT_EQ(body->localPosition() != glm::vec3(0), !unseen);
        scene.destroy(p);
        frame();
    }
}

TEST_F(MovementTest, ACharacterGivenABodyLaterIsStoppedByWalls) {
    GameObject* wall = scene.createObject("wall");
    auto* box = wall->addComponent<Collider>();
    box->shape = Shape::Box;
    box->size = {4, 2, 1};
    wall->setPosition({0, 1, 3});
    GameObject* p = scene.createObject("worker");
    auto* c = p->addComponent<ThirdPersonController>();
    c->Direction = &direction;
    direction.Value = {0, 0, 1};
    frame();
    auto* body = p->addComponent<Collider>();
    body->dynamic = true;
    body->radius = 0.3f;
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_LT(p->position().z, 2.5f);
    // and walks through once the body is gone
    scene.destroy(body);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_GT(p->position().z, 4.0f);
    // a body swapped for a wider one within a frame: the wider one stops it, further off
    p->setPosition({0, 0, 0});
    body = p->addComponent<Collider>();
    body->dynamic = true;
    body->radius = 0.3f;
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_NEAR(p->position().z, 2.5f - 0.3f, 0.05f);
    scene.destroy(body);
    body = p->addComponent<Collider>();
    body->dynamic = true;
    body->radius = 0.8f;
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_NEAR(p->position().z, 2.5f - 0.8f, 0.05f);
}
