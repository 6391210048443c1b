/*
 * Checks an orb that fades as it is hit, lets its fairy go when its hit points run out, and takes
 * it back after the fairy's third drop. build() sets the scene with chosen hit points and, on
 * request, a saver; calling it again with the same preferences plays the next run of the game.
 * Tests use Hit() or the wand, place the player beside the fairy to make it drop, and let
 * simulated seconds pass. The last test follows a dropped mushroom from landing to pickup.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "ai/creatures.h"
#include "core/core_types.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/variables.h"
#include "stations/magic_orb.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// An orb (5 hit points, on layer 8) at (0, 1.2, 0) holding a fairy that can wander, evade and
// sleep; the player starts far away.
struct MagicOrbTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    SaveableObject* saves = nullptr;
    GameObjectVariable* playerSO = nullptr;
    GameObject* orbObj = nullptr;
    MagicOrb* orb = nullptr;
    MeshRenderer* glow = nullptr;
    Collider* shell = nullptr;
    FairyMushroom* fairy = nullptr;
    GameObject* player = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        playerSO = db.add("Player/Object", std::make_unique<GameObjectVariable>());
        enableAssets(services, {table, inv, saves, playerSO});
    }
    void TearDown() override { scenePtr.reset(); }
    Scene& scene() { return *scenePtr; }

    void build(int maxHP = 5, bool saver = false) {
        scenePtr = std::make_unique<Scene>(services);
        player = scene().createObject("Panda");
        player->tag = "Player";
        player->setPosition({20, 0, 0});
        auto* body = player->addComponent<Collider>();
        body->radius = 0.3f;
        body->dynamic = true;
        // Each build makes a new player, so the shared variable has to be pointed at it; the old
        // one went with its scene.
        playerSO->Value = player;

        orbObj = scene().createObject("Orb");
        orbObj->setPosition({0, 1.2f, 0});
        orbObj->layer = 8;
        glow = orbObj->addComponent<MeshRenderer>();
        shell = orbObj->addComponent<Collider>();
        shell->radius = 0.7f;
        // Filled in before attach(), so the orb has its hit points and renderer from its first
        // moment. With zero hit points its fairy must be out by the end of build().
        auto madeOrb = std::make_unique<MagicOrb>();
        madeOrb->_maxHP = maxHP;
        madeOrb->_renderer = glow;
        orb = static_cast<MagicOrb*>(orbObj->attach(std::move(madeOrb)));
        GameObject* f = scene().createObject("Fairy", orbObj);
        f->setPosition({0, 0, 0});
        auto made = std::make_unique<FairyMushroom>();
        made->playerSO = playerSO;
        made->_boundsSize = glm::vec3(8, 2, 8);
        fairy = static_cast<FairyMushroom*>(f->attach(std::move(made)));
        // Captive state: wandering and evading off, the trap on. Release turns this around, as the
        // first test checks.
        f->addComponent<Wander>()->setEnabled(false);
        f->addComponent<Evade>()->setEnabled(false);
        f->addComponent<Trap>();
        orb->_fairy = fairy;
        if (saver) {
            auto s = std::make_unique<MagicOrbSaver>();
            s->_saveId = "Orb_1";
            orbObj->attach(std::move(s));
        }
        frame();
    }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene().tick();
    }
    void seconds(float s) {
        for (int i = 0; i < int(s * 60) + 1; ++i) frame();
    }
    void drain() {
        while (orb->HP() > 0) orb->Hit();
    }
    void standAtFairy() { player->setPosition(fairy->object().position() + glm::vec3(0.5f, 0, 0)); }
};

TEST_F(MagicOrbTest, EachHitFadesTheOrbAndTheLastReleasesTheFairy) {
    build();
    EXPECT_FLOAT_EQ(orb->Fade(), 0.0f);
    EXPECT_FALSE(fairy->IsFree());
    // The fade runs from 0 to 3 with the share of hit points lost, so each of five hits adds 3/5 =
    // 0.6.
    for (float want : {0.6f, 1.2f, 1.8f, 2.4f}) {
        orb->Hit();
        EXPECT_NEAR(glow->GetFloat("_FadePower"), want, 1e-5f);
        EXPECT_FALSE(fairy->IsFree());
    }
    orb->Hit();
    EXPECT_EQ(orb->HP(), 0);
    EXPECT_NEAR(glow->GetFloat("_FadePower"), 3.0f, 1e-5f);
    EXPECT_TRUE(fairy->IsFree());
    EXPECT_TRUE(fairy->HasResources()) << "a freed fairy has its mushrooms at once";
    EXPECT_EQ(fairy->Current(), FairyMove::Wander);
    EXPECT_FALSE(glow->enabled());
    EXPECT_FALSE(shell->enabled());
    EXPECT_TRUE(fairy->object().get<Wander>()->enabled());
    EXPECT_FALSE(fairy->object().get<Trap>()->enabled());
}

TEST_F(MagicOrbTest, AHitOnADrainedOrbDoesNotFreeTheFairyAgain) {
    build();
    drain();
    fairy->SetResourceGivingCount(2);
    orb->Hit();
    EXPECT_EQ(orb->HP(), 0);
    EXPECT_EQ(fairy->ResourceGivingCount(), 2);  // a second release would zero it
}

TEST_F(MagicOrbTest, AnOrbWithoutHitPointsFadesFullyWithoutDividingByZero) {
    build(0);
    // The share of hit points left would be 0 / 0 here, which is not a number in floating point.
    // Such an orb counts as drained instead, so its fairy is out without a single hit.
    EXPECT_TRUE(std::isfinite(glow->GetFloat("_FadePower")));
    EXPECT_FLOAT_EQ(orb->Fade(), 3.0f);
    EXPECT_TRUE(fairy->IsFree());
}

TEST_F(MagicOrbTest, AFairyKeptCloseDropsThenIsTrappedAtTheThirdDropAndStaysTrapped) {
    build();
    // Taken while the fairy is still captive, since it wanders off once free; the trap has to
    // bring it back to this spot.
    const glm::vec3 home = fairy->object().localPosition();
    drain();
    seconds(3.1f);  // regained its mushrooms
    ASSERT_TRUE(fairy->HasResources());
    standAtFairy();
    frame();
    EXPECT_FALSE(fairy->HasResources());
    EXPECT_EQ(fairy->Current(), FairyMove::Evade);
    seconds(2.5f);
    EXPECT_EQ(fairy->ResourceGivingCount(), 1);
    // The player catches up with the fleeing fairy every quarter second, as it drops only with him
    // near and its mushrooms regained. Forty rounds, about ten seconds, bound the chase if the
    // third drop never comes.
    for (int i = 0; i < 40 && fairy->ResourceGivingCount() < 3; ++i) {
        standAtFairy();
        seconds(0.25f);
    }
    EXPECT_EQ(fairy->ResourceGivingCount(), 3);
    EXPECT_EQ(fairy->Current(), FairyMove::Trap);
    EXPECT_TRUE(orb->IsTrapping());
    seconds(2.5f);  // shrink, the seed's flight, and the orb is whole again
    EXPECT_FALSE(orb->IsTrapping());
    EXPECT_EQ(orb->HP(), 5);
    EXPECT_TRUE(glow->enabled());
    EXPECT_EQ(fairy->object().localPosition(), home);
    // a trapped fairy keeps its mushrooms to itself however long the player stays
    for (int i = 0; i < 40; ++i) {
        standAtFairy();
        seconds(0.25f);
    }
    // The count stays at 3 while the fairy is held; it is a release that zeroes it.
    EXPECT_EQ(fairy->ResourceGivingCount(), 3);
    EXPECT_FALSE(fairy->HasResources());
}

TEST_F(MagicOrbTest, SavedHitPointsAndDropsSurviveALoad) {
    build(5, true);
    drain();
    // Set directly to save two chases; with the trap closing at the third drop, one remains.
    fairy->SetResourceGivingCount(2);
    saves->Save();
    EXPECT_EQ(prefs->getString("Orb_1"), R"({"hp":0,"resourceGivingCount":2})");

    build(5, true);  // the next run: drained orb, its fairy free with two drops made
    EXPECT_EQ(orb->HP(), 0);
    EXPECT_TRUE(fairy->IsFree());
    // Releasing a fairy zeroes its drops, so the saved 2 has to be put back after the restored orb
    // sets it free.
    EXPECT_EQ(fairy->ResourceGivingCount(), 2);
    seconds(3.1f);
    standAtFairy();
    seconds(0.2f);
    seconds(2.5f);
    EXPECT_EQ(fairy->Current(), FairyMove::Trap);  // one more drop was all it had left
}

TEST_F(MagicOrbTest, BadOrbStatesKeepTheAuthoredOrb) {
    // Text that is not JSON, JSON that is no object, and an object whose hp is a string.
    for (const char* text : {"not json", "[1,2]", R"({"hp":"two"})"}) {
        prefs->setString("Orb_1", text);
        build(5, true);
        EXPECT_EQ(orb->HP(), 5) << text;
        EXPECT_FALSE(fairy->IsFree()) << text;
    }
}

TEST_F(MagicOrbTest, TheWandHitsOnlyAnOrbStraightAheadWithinReach) {
    build();
    auto* wand = player->addComponent<MagicWand>();
    // Bit 8 matches the layer build() gives the orb.
    wand->_fairyMask = 1u << 8;
    struct Case {
        glm::vec3 at;
        float yaw;  // degrees; 0 faces +Z
        bool hits;
    };
    // From three units away the orb is in reach, from five it is not, and at yaw 180 the player
    // has his back to it. At (3, 0, 0) a yaw of -90 turns +Z to -X, towards the orb.
    for (const Case& c : {Case{{0, 0, -3}, 0, true}, Case{{0, 0, -5}, 0, false}, Case{{0, 0, -3}, 180, false},
                          Case{{3, 0, 0}, -90, true}}) {
        player->setPosition(c.at);
        player->setRotation(glm::angleAxis(glm::radians(c.yaw), glm::vec3(0, 1, 0)));
        // Hits add up over the cases, so each compares with the count just before its own shot.
        const int before = orb->HP();
        wand->Shoot(*player);
        seconds(0.6f);  // the spark's flight
        EXPECT_EQ(before - orb->HP(), c.hits ? 1 : 0) << c.at.x << "," << c.at.z << " yaw " << c.yaw;
    }
}

// A dropped mushroom: lands inside its fairy's area, grows, and is picked up once.
TEST_F(MagicOrbTest, ADroppedMushroomLandsInsideGrowsAndIsPickedUpOnce) {
    build();
    GameObject* m = scene().createObject("Dropped");
    m->setPosition({30, 1, 30});  // dropped outside its area: the search must still end
    auto* trigger = m->addComponent<Collider>();
    trigger->isTrigger = true;
    trigger->radius = 0.5f;
    auto* c = m->addComponent<FairyMushroomCollectible>();
    c->inventory = inv;
    c->resource = "Magic/Mushroom";
    c->FairyBounds = {glm::vec3(-4, 0, -4), glm::vec3(4, 2, 4)};
    seconds(1.5f);
    EXPECT_LE(m->position().x, 4.0f);
    EXPECT_LE(m->position().z, 4.0f);
    EXPECT_FLOAT_EQ(m->position().y, 0.0f);
    EXPECT_FALSE(c->Collectable());
    // About 1.5 s after the drop the player stands on it for a second and gets nothing; by about 5
    // s it is grown.
    player->setPosition(m->position());
    seconds(1.0f);
    EXPECT_EQ(inv->GetCount("Magic/Mushroom"), 0);  // still growing: nothing to pick up
    // He steps away so that his return is a new entry into the trigger once the mushroom is ripe.
    player->setPosition({20, 0, 0});
    seconds(2.5f);
    EXPECT_TRUE(c->Collectable());
    player->setPosition(m->position());
    seconds(0.2f);
    EXPECT_EQ(inv->GetCount("Magic/Mushroom"), 1);
    player->setPosition({20, 0, 0});
    seconds(0.2f);
    EXPECT_EQ(inv->GetCount("Magic/Mushroom"), 1);
}

}  // namespace
