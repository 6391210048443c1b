/*
 * Drives creatures and the panda's feeding spot in a small hand-built scene whose clock moves only
 * when a test steps it. The fixture registers its assets once, while the scene on top of them can
 * be thrown away and rebuilt, so one test can run several cases or play a second run against the
 * same store and inventory. Tests place the player, step frames, then read positions, coins or
 * animator triggers. The player asset has to exist before a scene is built, because building the
 * scene writes the new player object into it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "activities/animator.h"
#include "ai/creatures.h"
#include "core/core_types.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "farming/panda_animator.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/variables.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

struct CreaturesTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    SaveableObject* saves = nullptr;
    GameObjectVariable* playerSO = nullptr;
    GameObject* player = nullptr;

    // The assets come first and fresh() last, since fresh() stores the player in playerSO and
    // would follow a null pointer otherwise.
    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        playerSO = db.add("Player/Object", std::make_unique<GameObjectVariable>());
        enableAssets(services, {table, inv, saves, playerSO});
        fresh();
    }
    // Drops the scene while the services, assets and preferences it was built on are still alive.
    void TearDown() override { scenePtr.reset(); }
    // Starts an empty scene with just the player in it. Object and component pointers taken from
    // the previous scene are dead afterwards, so callers must fetch them again. The preferences
    // and the inventory survive, which is what lets a test use this as a restart. The player
    // starts at x = 50, away from everything the tests build near the origin, and takes part only
    // once a test moves it.
    void fresh() {
        scenePtr = std::make_unique<Scene>(services);
        player = scene().createObject("Panda");
        player->tag = "Player";
        player->setPosition({50, 0, 0});
        auto* body = player->addComponent<Collider>();
        body->radius = 0.3f;
        body->dynamic = true;
        playerSO->Value = player;
    }
    Scene& scene() { return *scenePtr; }
    // The clock moves before the tick, so components see the new time in the same frame.
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene().tick();
    }
    // Cuts to whole frames and adds one, so that the full time has passed: 0.5 seconds gives 30 +
    // 1 = 31 frames.
    void seconds(float s) {
        for (int i = 0; i < int(s * 60) + 1; ++i) frame();
    }

    // A free fairy at pos whose area is a box of the given size around it, doing only `move`.
    FairyMushroom* fairyAt(glm::vec3 pos, glm::vec3 area, FairyMove move) {
        GameObject* f = scene().createObject("Fairy");
        f->setPosition(pos);
        // The component is built by hand because its player and its area must be filled in before
        // it is attached; addComponent would attach it with both still unset.
        auto made = std::make_unique<FairyMushroom>();
        made->playerSO = playerSO;
        made->_boundsSize = area;
        auto* fm = static_cast<FairyMushroom*>(f->attach(std::move(made)));
        fm->setEnabled(false);  // its own switching is not under test here
        auto* w = f->addComponent<Wander>();
        w->waitTime = 1.0f;
        w->wanderRange = 1.0f;
        auto* e = f->addComponent<Evade>();
        e->characterSpeed = 2.0f;
        // At most one of the two movers stays on, so a test sees the effect of that one alone.
        w->setEnabled(move == FairyMove::Wander);
        e->setEnabled(move == FairyMove::Evade);
        return fm;
    }
};

TEST_F(CreaturesTest, AWanderingCreatureThatCannotReachItsPointRestsAgain) {
    // every point of a step but the nearest is out of the area or behind the walls
    struct Case {
        const char* name;
        glm::vec3 area;
        bool walled;
        float reach;  // no farther than this from the start, ever
    };
    // An area 0.01 wide reaches 0.005 to each side of its centre, while a step may be up to 1
    // long, so almost every point drawn falls outside. In the second case the area is roomy and
    // the walls do the stopping.
    for (const Case& c : {Case{"area too small", {0.01f, 2, 0.01f}, false, 0.005f},
                          Case{"walled in", {8, 2, 8}, true, 0.4f}}) {
        // A new scene for each case, or the first fairy would still be there in the second.
        fresh();
        FairyMushroom* f = fairyAt({0, 0, 0}, c.area, FairyMove::Wander);
        if (c.walled) {
            for (int i = 0; i < 4; ++i) {
                GameObject* wall = scene().createObject("Wall");
                // Quarter turns put the walls at +x, +z, -x and -z, each with its centre 0.4 from
                // the start. Even ones are thin along x and odd ones thin along z, and their
                // length of 2 makes them overlap at the corners. The closed room that results has
                // its inner faces at 0.35.
                const float a = float(i) * 1.5707964f;
                wall->setPosition({std::cos(a) * 0.4f, 0.5f, std::sin(a) * 0.4f});
                auto* box = wall->addComponent<Collider>();
                box->shape = Shape::Box;
                box->size = glm::vec3(i % 2 ? 2.0f : 0.1f, 2.0f, i % 2 ? 0.1f : 2.0f);
            }
        }
        frame();
        auto* w = f->object().get<Wander>();
        int rested = 0;
        for (int i = 0; i < 600; ++i) {
            frame();
            rested += w->IsWaiting();
            const glm::vec3 p = f->object().position();
            // The larger of the two axes is compared because both limits are squares, not circles.
            // The assertion ends the test at the first breach instead of reporting it for hundreds
            // of frames.
            ASSERT_LE(std::max(std::abs(p.x), std::abs(p.z)), c.reach + 1e-4f) << c.name;
        }
        // Leaves at most 9 of the 600 frames for anything but resting: a creature that finds no
        // point must go back to waiting, not walk on the spot or try again each frame.
        EXPECT_GT(rested, 590) << c.name;
    }
}

TEST_F(CreaturesTest, AWanderingCreatureWalksToItsPointsAndKeepsItsHeight) {
    FairyMushroom* f = fairyAt({0, 0.5f, 0}, {10, 2, 10}, FairyMove::Wander);
    auto* w = f->object().get<Wander>();
    // A squared distance, so the creature counts as arrived within 0.1 of its point.
    w->arrivingTriggerDistanceSqr = 0.01f;
    frame();
    bool moved = false;
    for (int i = 0; i < 600; ++i) {
        frame();
        moved = moved || !w->IsWaiting();
        // The start height is 0.5 and not 0, so a target point taken at ground level would show
        // here.
        EXPECT_FLOAT_EQ(f->object().position().y, 0.5f);
    }
    EXPECT_TRUE(moved);
    EXPECT_GT(glm::length(f->object().position() - glm::vec3(0, 0.5f, 0)), 0.05f);
    // The area is 10 wide around the origin, which leaves 5 to each side.
    EXPECT_LE(std::abs(f->object().position().x), 5.0f);
    EXPECT_LE(std::abs(f->object().position().z), 5.0f);
}

TEST_F(CreaturesTest, EvadingRunsAwayAndSlidesAlongTheBorderOfItsArea) {
    // the area spans x and z in [-3, 3]
    struct Case {
        const char* name;
        glm::vec3 start, player;
        float minDx, minDz;  // at least this far in +x / +z; 0: no move along that axis
    };
    // On open ground the player stands at -x, so the run goes straight along +x: speed 2 for half
    // a second is about 1, and 0.5 is asked for. In the corner, away from the player means +x and
    // +z equally. The border takes the x part, and the z part must remain.
    for (const Case& c : {Case{"open ground", {0, 0, 0}, {-1, 0, 0}, 0.5f, 0},
                          Case{"cornered on the +x border", {3, 0, 0}, {2, 0, -1}, 0, 0.3f}}) {
        fresh();
        // Created at the origin and moved afterwards, because the area is laid around the place of
        // creation. Made at x = 3, the creature would stand in the middle of its area and have no
        // border to slide along.
        FairyMushroom* f = fairyAt(glm::vec3(0), {6, 2, 6}, FairyMove::Evade);
        f->object().setPosition(c.start);
        player->setPosition(c.player);
        frame();
        seconds(0.5f);
        const glm::vec3 d = f->object().position() - c.start;
        if (c.minDx > 0) {
            EXPECT_GT(d.x, c.minDx) << c.name;
        } else {
            EXPECT_NEAR(d.x, 0.0f, 1e-4f) << c.name;
        }
        if (c.minDz > 0) {
            EXPECT_GT(d.z, c.minDz) << c.name;
        } else {
            EXPECT_NEAR(d.z, 0.0f, 1e-4f) << c.name;
        }
    }
}

TEST_F(CreaturesTest, TheNearerPursuerPushesHarder) {
    // the player far off on one side, a chasing worker close on the other: the creature runs
    // from the worker, toward the player's side
    FairyMushroom* f = fairyAt(glm::vec3(0), {10, 2, 10}, FairyMove::Evade);
    // Worker and player lie on opposite sides along x, so their pushes oppose each other. The
    // worker is 0.5 away and the player 4, and only a push that grows with nearness sends the
    // creature to -x. With neither of them off the axis, z has to stay at 0.
    GameObject* chaser = scene().createObject("Wizard");
    chaser->setPosition({0.5f, 0, 0});
    f->AIChaserTransform = chaser;
    player->setPosition({-4, 0, 0});
    frame();
    seconds(0.2f);
    EXPECT_LT(f->object().position().x, -0.2f);
    EXPECT_NEAR(f->object().position().z, 0.0f, 1e-4f);
}

TEST_F(CreaturesTest, APlayerStandingOnTheCreatureMovesItNowhereAndBreaksNothing) {
    FairyMushroom* f = fairyAt({1, 0, 1}, {6, 2, 6}, FairyMove::Evade);
    // The direction away from the player has zero length here, and normalising it would give NaN.
    // The exact comparison below also rules out a drift in some made-up direction.
    player->setPosition({1, 0, 1});
    frame();
    seconds(0.5f);
    const glm::vec3 p = f->object().position();
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
    EXPECT_EQ(p, glm::vec3(1, 0, 1));
}

// A feeding spot with its panda; the player carries bamboo into it.
struct PandaTest : CreaturesTest {
    PandaAnimator* panda = nullptr;
    PandaTrigger* spot = nullptr;
    GameObject* spotObj = nullptr;

    // Builds the spot as a trigger box reaching 1 from the origin, with the panda outside it at z
    // = 3. Call it after fresh() when playing a restart, as its objects belong to the current
    // scene.
    void makeSpot() {
        GameObject* p = scene().createObject("Panda");
        p->setPosition({0, 0, 3});
        panda = p->addComponent<PandaAnimator>();
        spotObj = scene().createObject("Feeding Spot");
        auto* c = spotObj->addComponent<Collider>();
        c->shape = Shape::Box;
        c->size = glm::vec3(2);
        c->isTrigger = true;
        spot = spotObj->addComponent<PandaTrigger>();
        spot->_inventoryDataContext = inv;
        spot->panda = panda;
        auto saver = std::make_unique<PandaSaver>();
        // The key has to be set before the saver is attached; a second spot built with the same
        // key picks up the meal stored under it.
        saver->_saveId = "Panda_1";
        spotObj->attach(std::move(saver));
        // One frame with the player still far off, so that the spot is running before anyone walks
        // in.
        frame();
    }
    int coins() const { return inv->GetCount("Coin"); }
};

TEST_F(PandaTest, AllSticksAreTakenAtOnceAndEachEatenStickPaysItsCost) {
    makeSpot();
    inv->AddResource("Bamboo", 7);
    player->setPosition({0, 0, 0});
    frame();
    EXPECT_EQ(inv->GetCount("Bamboo"), 0);
    EXPECT_EQ(panda->bambooCount(), 7);
    EXPECT_TRUE(panda->isEating());
    // Stops 0.2 short of the end of the first stick. The 0.4 in the loop then lands about 0.2 past
    // it, and each further step of one stick length stays behind the next payment.
    seconds(PandaAnimator::kLeadIn + PandaAnimator::kPerStick - 0.2f);
    EXPECT_EQ(coins(), 0);  // the first stick is still being eaten
    for (int stick = 1; stick <= 7; ++stick) {
        seconds(stick == 1 ? 0.4f : PandaAnimator::kPerStick);
        EXPECT_EQ(coins(), 10 * stick) << stick;
    }
    // A long wait after the last stick shows that nothing is paid an eighth time.
    seconds(20);
    EXPECT_EQ(coins(), 70);
    EXPECT_FALSE(panda->isEating());
}

TEST_F(PandaTest, APlayerWithoutBambooGetsNothing) {
    makeSpot();
    player->setPosition({0, 0, 0});
    seconds(20);
    EXPECT_FALSE(panda->isEating());
    EXPECT_EQ(coins(), 0);
}

TEST_F(PandaTest, QuittingMidMealKeepsTheSticksStillToEat) {
    makeSpot();
    inv->AddResource("Bamboo", 7);
    player->setPosition({0, 0, 0});
    frame();
    // Half a second into the third stick: two are paid for, 20 coins, and the third is not.
    seconds(PandaAnimator::kLeadIn + 2 * PandaAnimator::kPerStick + 0.5f);
    ASSERT_EQ(coins(), 20);
    saves->Save();
    // Of 7 sticks 2 are finished, so 5 are stored. The one in the panda's paws still counts as
    // uneaten, because its coins come at its end.
    EXPECT_EQ(prefs->getString("Panda_1"), "5");

    fresh();  // the next run
    makeSpot();
    // The player is back at x = 50, so the meal goes on from the stored number alone. The 20 coins
    // stayed in the inventory asset, and five more sticks bring them to 70.
    EXPECT_TRUE(panda->isEating());
    seconds(PandaAnimator::kLeadIn + 5 * PandaAnimator::kPerStick + 1);
    EXPECT_EQ(coins(), 70);
}

TEST_F(PandaTest, TheCrowdCheersWhileThePandaEatsAndIdlesAfter) {
    makeSpot();
    GameObject* c = scene().createObject("Crowd Panda");
    auto* anim = c->addComponent<Animator>();
    auto* crowd = c->addComponent<PandaCrowd>();
    spot->crowd.push_back(crowd);
    inv->AddResource("Bamboo", 1);
    player->setPosition({0, 0, 0});
    frame();
    // Either cheer will do, so the test does not depend on which one is picked.
    EXPECT_TRUE(anim->IsTriggerSet("Cheer1") || anim->IsTriggerSet("Cheer2"));
    seconds(PandaAnimator::kLeadIn + PandaAnimator::kPerStick + 0.5f);
    EXPECT_TRUE(anim->IsTriggerSet("Idle"));
}

}  // namespace
