// The shipped choppers: hired on Timber Isle and Stone Isle, they fell trees or break rocks
// and bring the pile to the saw or the grinder.
#include <gtest/gtest.h>

#include "ai/timed_workers.h"
#include "game/game.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "activities/movement.h"
#include "stations/grinding.h"
#include "stations/magic_orb.h"
#include "stations/sawing.h"

using namespace pa;

namespace {

// The shipped game with the later islands unlocked and a store of its own. The store is declared
// before the engine, so it is destroyed after it.
struct OpenIslands {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Engine engine{PA_CONTENT_DIR};
    OpenIslands() {
        for (const char* key : {"Island_2", "Island_3", "Island_4", "Island_5"})
            prefs->setString(key, R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        engine.services().prefs = prefs.get();
        registerGameTypes(engine.types());
    }
    bool load() { return engine.loadAssets() && engine.loadScene("Main"); }
    void seconds(float s) {
        for (int i = 0, n = int(s * 30); i < n; ++i) engine.tick(1.0f / 30);
    }
    // Null when the object is missing or is not a chopper.
    AIChopper* chopper(const char* id) {
        GameObject* o = engine.activeScene()->findByContentId(id);
        return o ? o->get<AIChopper>() : nullptr;
    }
};

}  // namespace

TEST(TimedWorkersContent, HiredChoppersFillTheirPilesAndFeedTheSawAndTheGrinder) {
    OpenIslands w;
    LogCapture cap;
    ASSERT_TRUE(w.load());
    w.seconds(1);
    AIChopper* wood = w.chopper("chopperTimber");
    AIChopper* stone = w.chopper("chopperStone");
    ASSERT_TRUE(wood && stone);
    // The delivery place is held as a general activity. The casts fail if the content connects
    // either worker to the wrong kind of station.
    auto* saw = dynamic_cast<SawingActivity*>(wood->sawingActivityArea.get());
    auto* grinder = dynamic_cast<GrindingActivity*>(stone->sawingActivityArea.get());
    ASSERT_TRUE(saw && grinder);
    for (AIChopper* c : {wood, stone}) {
        EXPECT_FALSE(c->isActive);
        // Looks at the whole chain of parents, since a bubble under a hidden parent would not be
        // seen. After hiring, the bubble's own switch must be off.
        EXPECT_TRUE(c->AIBubbleCanvas->activeInHierarchy()) << "idle workers offer themselves";
        c->Activate();
        EXPECT_FALSE(c->AIBubbleCanvas->activeSelf());
    }
    bool sawnOrSawing = false, ground = false;
    int most = 0;
    // Up to four simulated minutes, less than the five of a hire, so neither worker runs out of
    // time during the wait.
    for (int i = 0; i < 240 && !(sawnOrSawing && ground); ++i) {
        w.seconds(1);
        // Sampled once a second to find the largest pile carried. It must equal the capacity: less
        // would mean setting off early, more would mean overfilling.
        most = std::max(most, wood->_stack->ItemsCount);
        sawnOrSawing = sawnOrSawing || wood->Delivered() > 0;
        ground = ground || stone->Delivered() > 0;
    }
    EXPECT_TRUE(sawnOrSawing) << "the chopper carried " << wood->chopStack << " logs";
    EXPECT_TRUE(ground) << "the miner carried " << stone->chopStack << " stones";
    EXPECT_EQ(wood->Delivered() % wood->stackCapacity, 0) << "a pile is handed over whole";
    EXPECT_EQ(most, wood->stackCapacity);
    EXPECT_TRUE(saw->IsWorking() || saw->GetLogCount() > 0 || wood->Delivered() > 0);
    // Stones may still be queued or already be ground, so the two are added together.
    EXPECT_GT(grinder->Queued() + grinder->AddedToInventory(), 0);
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}

TEST(TimedWorkersContent, APileOnTheBackOutlivesARestart) {
    auto prefs = makeMemoryPrefs();
    int carried = 0;
    {
        OpenIslands w;
        // Swaps the world's own store for the shared one before loading. The island unlocked by
        // the constructor went away with the old store, so it is written again into the new one.
        w.prefs = nullptr;
        w.engine.services().prefs = prefs.get();
        prefs->setString("Island_2", R"({"NumOfRequiredResource":100000,"IsUnlocked":true})");
        ASSERT_TRUE(w.load());
        w.seconds(1);
        AIChopper* c = w.chopper("chopperTimber");
        ASSERT_TRUE(c);
        // Pieces are added directly, without hiring, so the count does not depend on how long
        // chopping takes.
        for (int i = 0; i < 5; ++i) c->IncrementChopStack();
        carried = c->chopStack;
        w.engine.quit();
    }
    OpenIslands again;
    // This world keeps its own store but does not read it; the unlocked island and the pile both
    // come from the shared one.
    again.engine.services().prefs = prefs.get();
    ASSERT_TRUE(again.load());
    again.seconds(1);
    AIChopper* c = again.chopper("chopperTimber");
    ASSERT_TRUE(c);
    EXPECT_FALSE(c->isActive);
    EXPECT_EQ(c->chopStack, carried);
    // The visible pile has to be rebuilt from the stored number, not just the number itself
    // restored.
    EXPECT_EQ(c->_stack->ItemsCount, carried);
}

TEST(TimedWorkersContent, TheHiredWizardDrainsAnOrbAndChasesItsFairyFaster) {
    OpenIslands w;
    LogCapture cap;
    ASSERT_TRUE(w.load());
    w.seconds(1);
    GameObject* o = w.engine.activeScene()->findByContentId("wizardFrost");
    ASSERT_TRUE(o);
    auto* wizard = o->get<AIWizard>();
    auto* tpc = o->get<ThirdPersonController>();
    ASSERT_TRUE(wizard && tpc && wizard->MagicOrb());
    // Walking speed and full hit points are taken before hiring, as the marks that a chase and a
    // drained orb are measured against.
    const float walking = tpc->MoveSpeed;
    const int32_t full = wizard->MagicOrb()->HitPoints();
    ASSERT_GT(full, 0);
    EXPECT_TRUE(wizard->AIBubbleCanvas->activeInHierarchy());
    wizard->Activate();
    bool drained = false, chased = false;
    for (int i = 0; i < 240 && !(drained && chased); ++i) {
        w.seconds(0.5f);
        // Looks at every orb in the scene, because the one drained need not be the one the wizard
        // started with.
        for (MagicOrb* orb : w.engine.activeScene()->findComponents<MagicOrb>())
            drained = drained || orb->HitPoints() < full;
        chased = chased || tpc->MoveSpeed > walking;
    }
    EXPECT_TRUE(drained) << "no orb lost a hit point";
    EXPECT_TRUE(chased) << "the wizard never ran after a fairy";
    // Longer than the 300 seconds of a hire, so the time is up whatever the wizard was doing. Its
    // speed must then be exactly the walking speed again, even if it ended in a chase.
    w.seconds(310);
    EXPECT_FALSE(wizard->isActive);
    EXPECT_EQ(tpc->MoveSpeed, walking);
    EXPECT_TRUE(wizard->AIBubbleCanvas->activeSelf());
    for (auto& l : cap.lines())
        if (l.level == LogLevel::Error) ADD_FAILURE() << l.text;
}
