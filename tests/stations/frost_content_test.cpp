// The shipped Frost Isle and Bamboo Isle as a player meets them: the ice field, the magic
// circle and the feeding pandas of the loaded Main scene.
#include <gtest/gtest.h>

#include "ai/creatures.h"
#include "ai/timed_workers.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "stations/chopping_animation_controller.h"
#include "stations/ice_block.h"
#include "stations/magic_orb.h"

using namespace pa;

namespace {

// Loads the real Main scene with the later islands already unlocked. The prefs are declared before
// the engine that points at them, so they outlive it.
struct FrostIsle : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    std::unique_ptr<Engine> engine;
    LogCapture cap;

    // The order matters: the unlocked islands go into the prefs, the engine is given those prefs
    // and the game's types, and only then are assets and scene loaded. A failed fatal assertion
    // here makes googletest skip the test body, so the tests may use the scene without checking
    // for it.
    void SetUp() override {
        for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
            prefs->setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        engine = std::make_unique<Engine>(PA_CONTENT_DIR);
        engine->services().prefs = prefs.get();
        registerGameTypes(engine->types());
        ASSERT_TRUE(engine->loadAssets() && engine->loadScene("Main"));
        run(1.5f);  // the islands have grown to their size
    }
    // Runs after each test, so an error logged at any time from loading onwards fails a test whose
    // own checks passed. Setting PA_SHOW_LOG also prints the whole captured log.
    void TearDown() override {
        for (auto& l : cap.lines())
            if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
        if (getenv("PA_SHOW_LOG"))
            for (auto& l : cap.lines()) printf("%s\n", l.text.c_str());
        engine.reset();
    }
    Scene& scene() { return *engine->activeScene(); }
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) engine->tick(1.0f / 60);
    }
    // Returns the first object with this name, or null. Objects waiting for destruction are
    // skipped, but inactive ones are still found.
    GameObject* find(const std::string& name) {
        for (auto& o : scene().objects())
            if (!o->destroyPending() && o->name == name) return o.get();
        return nullptr;
    }
    InventoryDataContext* inventory() { return engine->assets().get<InventoryDataContext>("Inventory"); }
    GameObject* player() {
        auto all = scene().findAllWithTag("Player");
        return all.empty() ? nullptr : all.front();
    }
    // Stand at a point, facing a target.
    void standAt(glm::vec3 at, glm::vec3 facing) {
        GameObject* p = player();
        p->setPosition(at);
        glm::vec3 d = facing - at;
        d.y = 0;
        // Only the heading is set, with zero facing +Z, so a target along +X gives a quarter turn.
        // If both points coincide on the ground plane there is no direction to face and the old
        // rotation stays.
        if (glm::dot(d, d) > 1e-6f) p->setRotation(glm::angleAxis(std::atan2(d.x, d.z), glm::vec3(0, 1, 0)));
    }
};

TEST_F(FrostIsle, TheHammerShattersTheIceAndFreesItsMushrooms) {
    GameObject* field = find("Ice Field");
    ASSERT_NE(field, nullptr);
    auto blocks = field->getAllInChildren<IceBlock>();
    ASSERT_EQ(blocks.size(), 3u);
    IceBlock* block = blocks.front();
    std::vector<glm::vec3> before;
    // Start positions are matched to the pieces by index, so this relies on Pieces() keeping its
    // order and size while the ice breaks.
    for (auto& s : block->Controller()->Pieces()) before.push_back(s->object().position());
    bool flying = false;
    const glm::vec3 beside = block->object().position() + glm::vec3(0, 0, -1.2f);
    // Allows 12 s in steps of a quarter second and stops at the first piece that has moved more
    // than 0.3. The player is put back at each step, so that drifting away from the block cannot
    // spoil the swings.
    for (int i = 0; i < 12 * 4 && !flying; ++i) {
        standAt(beside, block->object().position());
        run(0.25f);
        for (size_t k = 0; k < before.size(); ++k)
            flying = flying || glm::length(block->Controller()->Pieces()[k]->object().position() - before[k]) > 0.3f;
    }
    EXPECT_TRUE(flying) << "the pieces above the cut fly apart";
    run(3);
    EXPECT_GT(inventory()->GetCount("Ice/Mushroom"), 0);
}

TEST_F(FrostIsle, TheWandDrainsAnOrbAndItsFairyRunsAndDropsMushrooms) {
    GameObject* circle = find("Magic Circle");
    ASSERT_NE(circle, nullptr);
    auto orbs = circle->getAllInChildren<MagicOrb>();
    ASSERT_EQ(orbs.size(), 3u);
    MagicOrb* orb = orbs.front();
    FairyMushroom* fairy = orb->_fairy.get();
    ASSERT_NE(fairy, nullptr);
    // Below the orb's centre and two units to its -Z side, so standAt() turns the player towards
    // +Z.
    const glm::vec3 front = orb->object().position() + glm::vec3(0, -1.2f, -2.0f);
    // Gives the wand up to 30 s and ends as soon as the orb is empty.
    for (int i = 0; i < 60 && orb->HP() > 0; ++i) {
        standAt(front, orb->object().position());
        run(0.5f);
    }
    ASSERT_EQ(orb->HP(), 0) << "five wand shots drain it";
    EXPECT_TRUE(fairy->IsFree());
    // the fairy runs from a player who comes close, and drops its mushrooms around itself
    run(3.2f);
    bool fled = false;
    // Follows the fairy for at most 4 s, placing the player on the ground 0.6 beside it every
    // tenth of a second. The evading state is collected on the way because the fairy may have left
    // it by the end of the loop.
    for (int i = 0; i < 40 && fairy->ResourceGivingCount() == 0; ++i) {
        GameObject* p = player();
        p->setPosition(fairy->object().position() * glm::vec3(1, 0, 1) + glm::vec3(0.6f, 0, 0));
        run(0.1f);
        fled = fled || fairy->Current() == FairyMove::Evade;
    }
    EXPECT_TRUE(fled);
    run(2.5f);
    EXPECT_GT(fairy->ResourceGivingCount(), 0);
    auto drops = circle->getAllInChildren<FairyMushroomCollectible>();
    ASSERT_FALSE(drops.empty());
    run(5.0f);  // landed and grown
    for (auto* d : circle->getAllInChildren<FairyMushroomCollectible>()) {
        // Both arguments are the same point, so the player is moved onto the drop without being
        // turned.
        standAt(d->object().position(), d->object().position());
        run(0.3f);
    }
    run(1.0f);
    EXPECT_GT(inventory()->GetCount("Magic/Mushroom"), 0);
}

TEST_F(FrostIsle, TheWizardDrainsOrbsWithTheFarmersKindOfWand) {
    GameObject* wizard = find("Wizard");
    ASSERT_NE(wizard, nullptr);
    auto* tools = wizard->get<ChoppingAnimationController>();
    ASSERT_NE(tools, nullptr);
    ASSERT_NE(tools->wand.get(), nullptr);
    ASSERT_NE(tools->wand->get<MagicWand>(), nullptr);
    MagicOrb* orb = find("Magic Circle")->getAllInChildren<MagicOrb>().front();
    const glm::vec3 at = orb->object().position() * glm::vec3(1, 0, 1) + glm::vec3(0, 0, -2.0f);
    wizard->setPosition(at);
    wizard->setRotation(glm::quat(1, 0, 0, 0));  // facing +Z, at the orb
    // Fires the wand directly, with no need for the wizard to be hired or to play a swing. One
    // shot takes the orb from 5 to 4.
    ShootWand(tools->wand.get(), *wizard);
    run(0.5f);
    EXPECT_EQ(orb->HP(), 4);
}

TEST_F(FrostIsle, AHiredWizardDrainsItsOrbThenChasesTheFairyWhichRunsFromIt) {
    auto* wizard = find("Wizard")->get<AIWizard>();
    ASSERT_NE(wizard, nullptr);
    // The cast gives null if the wizard's target is some other type, and the check below then
    // stops the test before the fairy is read from it.
    auto* orb = dynamic_cast<MagicOrb*>(wizard->MagicOrb());
    ASSERT_NE(orb, nullptr);
    FairyMushroom* fairy = orb->_fairy.get();
    // With the player out of reach, the fairy's flight further down can only be put down to the
    // wizard.
    player()->setPosition({-60, 0, 40});  // far from the circle
    EXPECT_EQ(fairy->AIChaserTransform.get(), nullptr) << "an idle wizard chases nothing";
    wizard->Activate();
    // Up to 30 s for the wizard to walk to the orb and drain it by itself.
    for (int i = 0; i < 120 && orb->HP() > 0; ++i) run(0.25f);
    ASSERT_EQ(orb->HP(), 0) << "the wizard's wand drains the orb";
    run(0.5f);
    EXPECT_EQ(fairy->AIChaserTransform.get(), &wizard->object());
    bool fled = false;
    for (int i = 0; i < 80 && !fled; ++i) {
        run(0.1f);
        fled = fairy->Current() == FairyMove::Evade;
    }
    EXPECT_TRUE(fled) << "the fairy runs from the chasing wizard";
    auto* chase = wizard->object().get<ChasingState>();
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->CollectiblesTransform.get(), fairy->_collectiblesTransform.get());
    EXPECT_EQ(fairy->_collectiblesTransform->name, "Drops") << "the wizard goes for drops, not for orbs";
    // Some of the working time has already been used above, so running the full span once more is
    // sure to pass its end.
    run(TimedWorker::kWorkSeconds);  // its time is up
    EXPECT_FALSE(wizard->isActive);
    EXPECT_EQ(fairy->AIChaserTransform.get(), nullptr) << "a fairy does not run from an idle wizard";
}

TEST_F(FrostIsle, APandaFedAtItsSpotEatsEveryStickAndPaysForEach) {
    GameObject* pandaObj = find("Panda");
    ASSERT_NE(pandaObj, nullptr);
    auto* panda = pandaObj->get<PandaAnimator>();
    ASSERT_NE(panda, nullptr);
    GameObject* spot = pandaObj->findChild("Feeding Spot");
    ASSERT_NE(spot, nullptr);
    GameObject* crowd = find("Crowd Panda");
    ASSERT_NE(crowd, nullptr);
    // The crowd's resting height is taken before feeding starts, as the base for both the hop and
    // the return to the ground.
    const float ground = crowd->position().y;
    inventory()->AddResource("Bamboo", 3);
    const int coins = inventory()->GetCount("Coin");
    standAt(spot->position(), pandaObj->position());
    // All three sticks leave the inventory at once, while the coins come later as the panda eats.
    // The coin count was therefore read before this step.
    run(0.2f);
    EXPECT_EQ(inventory()->GetCount("Bamboo"), 0);
    EXPECT_TRUE(panda->isEating());
    GameObject* snack = pandaObj->findChild("Bamboo Snack");
    ASSERT_NE(snack, nullptr);
    EXPECT_TRUE(snack->activeSelf()) << "a stick in its paws while it eats";
    float highest = ground;
    // The height is sampled every frame for half a second, since a single look could catch the
    // crowd between hops.
    for (int i = 0; i < 30; ++i) {
        run(1.0f / 60);
        highest = std::max(highest, crowd->position().y);
    }
    EXPECT_GT(highest, ground + 0.2f) << "the crowd hops for the panda";
    // Moves the player off the spot, which shows that the meal and its payment go on without
    // anyone standing there.
    player()->setPosition(spot->position() + glm::vec3(0, 0, -6));
    // The lead-in, three sticks and a second to spare cover the whole meal. At 10 coins a stick
    // the total is 30.
    run(PandaAnimator::kLeadIn + 3 * PandaAnimator::kPerStick + 1);
    EXPECT_EQ(inventory()->GetCount("Coin") - coins, 30);
    EXPECT_FALSE(panda->isEating());
    EXPECT_FALSE(snack->activeSelf());
    EXPECT_FLOAT_EQ(crowd->position().y, ground);
}

}  // namespace
