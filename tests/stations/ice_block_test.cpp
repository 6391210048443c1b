/*
 * Breaks a block of ice hit by hit and checks which mushrooms come free, which pieces fly off and
 * how the block grows back. make() builds the block from mushroom heights chosen by each test,
 * Chop(nullptr) stands for a hit, and frame() and seconds() move simulated time on. Payment shows
 * in the inventory at the hit itself, while flying, hiding and regrowing need frames to pass.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/inventory.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "stations/ice_block.h"
#include "ui/flight.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// One block at the origin: pieces at heights 0.1 .. 1.3, four mushrooms at the given heights,
// cut levels [0.8, 0.2] and the default three hits.
struct IceBlockTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    ResourecUIlocations* counters = nullptr;
    MovetoUIAnimation* flight = nullptr;  // mushrooms fly half a second to their counter
    GameObject* blockObj = nullptr;
    IceBlock* block = nullptr;
    GameObject* whole = nullptr;
    GameObject* shattered = nullptr;
    GameObject* solid = nullptr;
    std::vector<Shatter*> pieces;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        counters = db.add("Counters", std::make_unique<ResourecUIlocations>());
        flight = db.add("Flight", std::make_unique<MovetoUIAnimation>());
        flight->_locations = counters;
        enableAssets(services, {table, inv, counters, flight});
        counters->Set("Ice/Mushroom", glm::vec2(100, 100));
        scenePtr = std::make_unique<Scene>(services);
    }
    void TearDown() override { scenePtr.reset(); }
    Scene& scene() { return *scenePtr; }

    // Nothing here hands the mushrooms to the block, which has to find them among its children, so
    // they are created before the component is added. mushroomsCount is how many of the given
    // heights are in play at once. pieces only grows, so a test that builds twice clears it first.
    void make(std::vector<float> mushroomHeights, int mushroomsCount = 4) {
        blockObj = scene().createObject("Ice Block");
        whole = scene().createObject("Whole", blockObj);
        shattered = scene().createObject("Shattered", blockObj);
        solid = scene().createObject("Solid", blockObj);
        auto* ctl = shattered->addComponent<ShatteringController>();
        ctl->_shatteringLevels = {0.8f, 0.2f};
        for (int i = 0; i < 7; ++i) {
            GameObject* p = scene().createObject("Piece " + std::to_string(i), shattered);
            // Seven heights, 0.1 to 1.3 in steps of 0.2: a cut at 0.8 has pieces 4, 5 and 6 above
            // it, a cut at 0.2 all but piece 0.
            p->setLocalPosition({(i % 2) * 0.3f, 0.1f + 0.2f * float(i), 0});
            auto* rb = p->addComponent<RigidBody>();
            rb->size = glm::vec3(0.3f);
            pieces.push_back(p->addComponent<Shatter>());
        }
        for (size_t i = 0; i < mushroomHeights.size(); ++i) {
            GameObject* m = scene().createObject("Mushroom " + std::to_string(i), blockObj);
            m->setLocalPosition({0, mushroomHeights[i], 0});
            scene().createObject("Cap", m);
            auto* im = m->addComponent<IceMushroom>();
            im->_resourceName = "Ice/Mushroom";
            im->_animation = flight;
        }
        block = blockObj->addComponent<IceBlock>();
        block->inventory = inv;
        block->producedResource = "Ice/Mushroom";
        block->wholeObject = whole;
        block->shatteredObject = shattered;
        block->objectCollider = solid;
        block->mushroomsCount = mushroomsCount;
        frame();
    }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scene().tick();
    }
    void seconds(float s) {
        // The extra frame makes up for the fraction lost in the cast, so the wait is not cut
        // short.
        for (int i = 0; i < int(s * 60) + 1; ++i) frame();
    }
    int ice() const { return inv->GetCount("Ice/Mushroom"); }
    int shatteredCount() const {
        int n = 0;
        for (Shatter* p : pieces) n += p->IsShattered();
        return n;
    }
};

TEST_F(IceBlockTest, CracksThenFreesMushroomsAboveEachCutThenBreaks) {
    make({1.0f, 0.9f, 0.5f, 0.1f});
    ASSERT_EQ(block->ActiveMushrooms().size(), 4u);
    EXPECT_FALSE(shattered->activeSelf());

    block->Chop(nullptr);  // cracks: the pieces are shown, nothing is freed
    EXPECT_FALSE(whole->activeSelf());
    EXPECT_TRUE(shattered->activeSelf());
    EXPECT_EQ(ice(), 0);
    EXPECT_EQ(shatteredCount(), 0);

    block->Chop(nullptr);  // cut at 0.8: the two mushrooms above it
    EXPECT_EQ(ice(), 2);
    EXPECT_EQ(shatteredCount(), 3);  // pieces at 0.9, 1.1, 1.3

    block->Chop(nullptr);  // the last hit: cut at 0.2 and the block is broken
    EXPECT_EQ(ice(), 3);   // 0.5 freed; 0.1 stays below every cut
    EXPECT_EQ(shatteredCount(), 6);
    EXPECT_TRUE(block->IsGrowing());
    seconds(0.6f);  // the freed mushrooms have landed on their counter
    // Only the mushroom at 0.1 is still to be seen; the ones paid for are hidden by the time their
    // flight is over.
    for (int i : block->ActiveMushrooms())
        EXPECT_EQ(block->Mushrooms()[size_t(i)]->object().activeSelf(), i == 3) << i;
    EXPECT_FALSE(solid->activeSelf());
    seconds(1.6f);
    EXPECT_FALSE(shattered->activeSelf());
}

TEST_F(IceBlockTest, AMushroomPaysOnceHoweverOftenItIsReachedBeforeItLands) {
    // five hits with the last level repeating: every later break sees the same mushrooms
    // while their 0.5 s flights are still on their way
    make({1.0f, 0.9f, 0.5f, 0.4f});
    block->maxChopCount = 5;
    // No frame runs between the hits, so nothing has landed. The first cracks, the second frees
    // 1.0 and 0.9, the third frees 0.5 and 0.4, and the fourth cuts at 0.2 again and must pay
    // nothing, which leaves 4.
    for (int i = 0; i < 4; ++i) block->Chop(nullptr);
    EXPECT_EQ(ice(), 4);
    // a second hit in the same swing (another shard collider of the same block)
    block->Chop(nullptr);
    EXPECT_EQ(ice(), 4);
}

TEST_F(IceBlockTest, MushroomsBelowTheLastCutStayInside) {
    // The highest stands at 0.15, under the last cut at 0.2, so the three hits that break the
    // block pay nothing.
    make({0.1f, 0.15f, 0.05f, 0.12f});
    for (int i = 0; i < 3; ++i) block->Chop(nullptr);
    EXPECT_EQ(ice(), 0);
}

TEST_F(IceBlockTest, PiecesFlyApartFallAndRegrowWithANewSet) {
    make({1.0f, 0.9f, 0.5f, 0.1f, 0.7f, 0.3f}, 3);
    EXPECT_EQ(block->ActiveMushrooms().size(), 3u);
    // Piece 6, at 1.3, lies above the first cut and flies on the second hit; piece 0, at 0.1, is
    // below both cuts and must not move at all.
    const glm::vec3 start = pieces[6]->object().position();
    block->Chop(nullptr);
    block->Chop(nullptr);
    seconds(0.3f);
    const glm::vec3 flown = pieces[6]->object().position();
    EXPECT_GT(glm::length(flown - start), 0.5f);  // pushed away by the break
    EXPECT_EQ(pieces[0]->object().position(), pieces[0]->object().parent()->transformPoint({0, 0.1f, 0}));
    block->Chop(nullptr);
    seconds(6.0f);  // broken, regrown once nobody stands at it
    EXPECT_FALSE(block->IsGrowing());
    EXPECT_TRUE(whole->activeSelf());
    EXPECT_TRUE(solid->activeSelf());
    EXPECT_EQ(shatteredCount(), 0);
    // Exact equality holds because the height is worked out with the same float steps as in
    // make().
    EXPECT_EQ(pieces[6]->object().localPosition(), glm::vec3(0, 0.1f + 0.2f * 6, 0));
    int shown = 0;
    // Every mushroom is reset, but three of the six are shown; which three is left open.
    for (auto& m : block->Mushrooms()) {
        shown += m->object().activeSelf();
        EXPECT_FALSE(m->Collected());
    }
    EXPECT_EQ(shown, 3);
}

TEST_F(IceBlockTest, SameSeedBreaksTheSameWay) {
    auto run = [this] {
        scenePtr = std::make_unique<Scene>(services);
        // Reseeded before make(), so any draw made while building or breaking starts from the same
        // state in both runs.
        services.random.reseed(42);
        pieces.clear();
        make({1.0f, 0.9f, 0.5f, 0.1f});
        for (int i = 0; i < 2; ++i) block->Chop(nullptr);
        seconds(0.5f);
        std::vector<glm::vec3> out;
        for (Shatter* p : pieces) out.push_back(p->object().position());
        return out;
    };
    EXPECT_EQ(run(), run());
}

}  // namespace
