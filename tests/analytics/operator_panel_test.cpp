// The testers' operator panel: four fingers for ten seconds, only where allowed, and never a
// write under an empty key.
#include <gtest/gtest.h>

#include "analytics/qarn_analysis.h"
#include "platform/engine.h"
#include "platform/log.h"

namespace pa::test {
namespace {

// An engine with the panel, the level input and the operator component in its persistent scene.
// The panel starts inactive, so an active panel can only come from the component.
struct OperatorPanel : ::testing::Test {
    Engine engine{std::string{}};
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    GameObject* panel = nullptr;
    TextInput* level = nullptr;
    QarnCheater* cheater = nullptr;
    void SetUp() override {
        // A static switch shared by the whole test program, so TearDown turns it off again for the
        // tests that follow.
        QarnCheater::Allowed = true;
        engine.services().prefs = prefs.get();
        Scene& s = engine.persistent();
        panel = s.createObject("Panel");
        panel->setActive(false);
        level = s.createObject("Level")->addComponent<TextInput>();
        cheater = s.createObject("Operator")->addComponent<QarnCheater>();
        cheater->OprateNode = panel;
        cheater->LevelNumInput = level;
        cheater->LevelSaveStr = "OperatorLevel";
    }
    void TearDown() override { QarnCheater::Allowed = false; }
    // Holds `fingers` touches for `seconds`.
    void hold(int fingers, double seconds) {
        // The touches are rebuilt before each tick, with ids from 1 up, so every frame sees
        // exactly this many fingers whatever the last tick did to the list.
        for (int f = 0; f < int(seconds * 60 + 0.5); ++f) {
            auto& ptrs = engine.services().input.pointers;
            ptrs.clear();
            for (int i = 0; i < fingers; ++i) ptrs.push_back({i + 1, {100.0f * i, 100}, true, false, false});
            engine.tick(1.0f / 60.0f);
        }
    }
};

TEST_F(OperatorPanel, OpensOnlyForFourFingersHeldTenSecondsInARow) {
    hold(3, 60);
    EXPECT_FALSE(panel->activeSelf()) << "three fingers never open it";
    hold(4, 9);
    // Six frames with three fingers. The four-finger time around it adds up to 18 seconds, yet the
    // panel must stay closed because neither stretch reaches ten.
    hold(3, 0.1);  // one finger lifted: the count starts again
    hold(4, 9);
    EXPECT_FALSE(panel->activeSelf());
    // Continues the last stretch: 9 + 1.1 s is 606 frames, just past the 600 that make ten
    // seconds.
    hold(4, 1.1);
    EXPECT_TRUE(panel->activeSelf());
    cheater->Close();
    EXPECT_FALSE(panel->activeSelf());
}

TEST_F(OperatorPanel, APlayersBuildNeverOpensItNorWrites) {
    QarnCheater::Allowed = false;
    hold(5, 12);
    EXPECT_FALSE(panel->activeSelf());
    // Called directly, without the panel, so the method itself has to check the switch before it
    // writes.
    cheater->SkipLevel();
    EXPECT_FALSE(prefs->hasKey("OperatorLevel"));
}

TEST_F(OperatorPanel, LevelOperationsWriteTheirKeyAndRefuseEmptyKeysAndNonNumbers) {
    cheater->SkipLevel();
    cheater->SkipLevel();
    // The key did not exist before, so the first skip counts from 0 and the second gives 2.
    EXPECT_EQ(prefs->getInt("OperatorLevel"), 2);
    struct Case {
        const char* text;
        int stored;
    };
    // The rows share one store. -3 is the last accepted value, and each later text must leave it
    // alone: trailing letters, nothing at all, a number too large for an int, and a leading space.
    const Case cases[] = {{"7", 7}, {"-3", -3}, {"12a", -3}, {"", -3}, {"99999999999", -3}, {" 5", -3}};
    for (const Case& c : cases) {
        level->text = c.text;
        cheater->JumpToLevel();
        EXPECT_EQ(prefs->getInt("OperatorLevel"), c.stored) << c.text;
    }
    // From here both operations have a valid level but no key to store it under, so they must log
    // and write nothing.
    cheater->LevelSaveStr.clear();
    LogCapture log;
    level->text = "4";
    cheater->JumpToLevel();
    cheater->SkipLevel();
    EXPECT_FALSE(prefs->hasKey(""));
    EXPECT_TRUE(log.contains("no level key is set"));
}

}  // namespace
}  // namespace pa::test
