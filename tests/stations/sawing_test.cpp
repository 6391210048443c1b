/*
 * Drives one sawing station through whole batches in simulated time and checks its stock, display,
 * events and saved count. The fixture builds a small scene by hand and steps it in fixed frames of
 * 1/60 s, so durations are counted in frames, not wall time. Inventory, preferences, event
 * listeners and counters live outside the scene, which lets a restart replace the scene while they
 * carry on. A typical test stocks logs, moves the player in, starts the saw and runs frames until
 * a condition holds. The last test needs no fixture and checks how many strokes a log takes for
 * given lengths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity.h"
#include "core/inventory.h"
#include "core/save_system.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"
#include "stations/sawing.h"
#include "support/inventory_assets.h"

using namespace pa;

namespace {

// A saw ("Saw", logs in, "Seed/Wood" out, 2 per log, T = 1 s) with its log, slice, blade
// and progress display, and a player who can stand in its area or away from it.
struct SawingTest : ::testing::Test {
    std::unique_ptr<PrefsStore> prefs = makeMemoryPrefs();
    Services services;
    AssetDb db;
    std::unique_ptr<Scene> scenePtr;
    ResourcesInventory* table = nullptr;
    InventoryDataContext* inv = nullptr;
    SaveableObject* saves = nullptr;
    // These belong to the fixture, not the scene, so listeners and counters continue across
    // restart() and a count of 0 afterwards covers both sessions.
    ActivityEventSO onEnter, onStart;
    EventSO<> onExit, onFinish;
    int offered = 0, started = 0, finished = 0;
    std::vector<int32_t> phases;

    // The pointers below lead into the current scene. build() assigns them all again, so a copy
    // taken before restart() dangles afterwards.
    ActivityArea* area = nullptr;
    SawingActivity* saw = nullptr;
    Label* count = nullptr;
    SawingProgressUI* ui = nullptr;
    GameObject* player = nullptr;

    void SetUp() override {
        services.prefs = prefs.get();
        services.assets = &db;
        std::tie(table, inv) = test::addInventory(db);
        enableAssets(services, {table, inv});
        onEnter.AddListener(this, "rec", [this](Activity*) { ++offered; });
        onStart.AddListener(this, "rec", [this](Activity*) { ++started; });
        onFinish.AddListener(this, "rec", [this] { ++finished; });
        // The phase event is reached through a static call and outlives this fixture. The callback
        // captures this, so TearDown must remove it or a later test's phase would call into a
        // destroyed object.
        SawingActivity::phaseEvents().Add(this, [this](int32_t p) { phases.push_back(p); });
        build();
    }
    void TearDown() override {
        SawingActivity::phaseEvents().Remove(this);
        scenePtr.reset();
    }
    void build() {
        saves = db.add("SaveableObject", std::make_unique<SaveableObject>());
        saves->services = &services;
        scenePtr = std::make_unique<Scene>(services);
        Scene& s = *scenePtr;
        GameObject* areaObj = s.createObject("Saw");
        auto* trigger = areaObj->addComponent<Collider>();
        trigger->shape = Shape::Box;
        trigger->size = glm::vec3(4.0f);
        trigger->isTrigger = true;
        area = areaObj->addComponent<ActivityArea>();
        saw = areaObj->addComponent<SawingActivity>();
        saw->_activityName = "Saw";
        saw->_producedResource = "Seed/Wood";
        saw->_consumedResource = "Log";
        saw->_inventory = inv;
        saw->phase = 7;
        area->_initialActivity = saw;
        area->_onPlayerEnterArea = &onEnter;
        area->_onStartActivity = &onStart;
        area->_onPlayerExitArea = &onExit;
        area->_onFinishActivity = &onFinish;
        auto saver = std::make_unique<SawingActivitySaver>();
        // This id is also the preferences key under which the tests read and plant the saved log
        // count.
        saver->_saveId = "Saw";
        areaObj->attach(std::move(saver));

        GameObject* logObj = s.createObject("Log", areaObj);
        GameObject* slice = s.createObject("Slice", logObj);
        slice->addComponent<LogSlice>();
        auto* log = logObj->addComponent<SawLog>();
        log->_cutLogPrefab = slice->get<LogSlice>();
        saw->_log = log;
        GameObject* blade = s.createObject("Blade", areaObj);
        blade->setLocalPosition({0, SawingActivity::kBladeUp, 0});
        saw->_sawAnimation = blade;

        GameObject* uiObj = s.createObject("Progress");
        ui = uiObj->addComponent<SawingProgressUI>();
        GameObject* countObj = s.createObject("Count", uiObj);
        count = countObj->addComponent<Label>();
        ui->_count = count;
        saw->_sawingProgressUI = ui;

        player = s.createObject("Panda");
        player->tag = "Player";
        // Far outside the trigger around the origin, so each build starts with nobody at the saw.
        player->setPosition({20, 0, 0});
        auto* c = player->addComponent<Collider>();
        c->radius = 0.3f;
        c->dynamic = true;
        frame();
    }
    // Saving comes first because the saw and its saver go with the scene. The inventory is not
    // rebuilt, so its counts carry over unchanged.
    void restart() {
        saves->Save();
        scenePtr.reset();
        build();
    }
    void frame(float dt = 1.0f / 60) {
        services.clock.advance(dt);
        scenePtr->tick();
    }
    void seconds(float s) {
        // Rounding keeps a product that lands just under a whole number from losing a frame; 0.9 s
        // gives 54 frames.
        for (int i = 0, n = int(std::lround(s * 60.0f)); i < n; ++i) frame();
    }
    // Runs frames until done() holds or the time is up; the seconds it took.
    template <class F>
    float until(F done, float maxSeconds = 30) {
        // A timeout is not reported as a failure: the loop just ends, so callers must assert the
        // state they waited for. If done() already holds, no frame runs and the result is 0.
        float t = 0;
        while (!done() && t < maxSeconds) {
            frame();
            t += 1.0f / 60;
        }
        return t;
    }
    void enter() {
        player->setPosition({0, 0, 0});
        frame();
    }
    // Calls the saw directly instead of going through a button, then runs one frame so the effects
    // can be checked.
    void press() {
        saw->OnStartActivity();
        frame();
    }
    int slices() const { return inv->GetCount("Seed/Wood"); }
    // Folds visibility and text into one string, so a single comparison catches a stale number
    // left on a hidden label.
    std::string shown() const { return count->object().activeSelf() ? count->text : "hidden"; }
};

}  // namespace

// Three logs at two slices each show 6, then 4, then 2: the display counts slices still to come,
// not logs.
TEST_F(SawingTest, ThreeLogsCountDownByTheProductAndEachTakesSixPointNineUnits) {
    inv->AddResource("Log", 3);
    enter();
    press();
    EXPECT_EQ(inv->GetCount("Log"), 0);
    EXPECT_EQ(phases, std::vector<int32_t>{7});
    EXPECT_TRUE(saw->IsWorking());
    EXPECT_EQ(shown(), "6");

    // the fill at each step: 0, 0.1, .. 0.8, then 0.9 at the last move; each chained tween
    // may end up to a frame late
    std::vector<float> fills{ui->GetCurrentProgress()};
    // The predicate also samples the fill before each frame, storing it only when it changes.
    // Requiring slices() == 0 keeps the next log's reset fill out of the list, leaving the initial
    // 0 plus nine changes.
    const float firstLog = until([&] {
        if (std::abs(fills.back() - ui->GetCurrentProgress()) > 1e-4f && slices() == 0)
            fills.push_back(ui->GetCurrentProgress());
        return slices() > 0;
    });
    EXPECT_GE(firstLog, 6.85f);
    EXPECT_LE(firstLog, 7.3f);
    ASSERT_EQ(fills.size(), 10u);
    for (size_t i = 0; i < fills.size(); ++i) EXPECT_NEAR(fills[i], 0.1f * float(i), 1e-4f) << i;
    EXPECT_EQ(slices(), 2);
    EXPECT_EQ(shown(), "4");
    until([&] { return slices() > 2; });
    EXPECT_EQ(shown(), "2");
    // Finish is announced once for the batch, not after each log.
    EXPECT_EQ(finished, 0);
    until([&] { return !saw->IsWorking(); });
    EXPECT_EQ(slices(), 6);
    EXPECT_FALSE(saw->IsWorking());
    EXPECT_EQ(shown(), "hidden");
    EXPECT_EQ(saw->GetLogCount(), 0);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1) << "the finish balances the start";
    EXPECT_FALSE(saw->IsActivityRunning());
}

TEST_F(SawingTest, LogsAddedMidBatchLengthenIt) {
    inv->AddResource("Log", 3);
    enter();
    press();
    until([&] { return slices() > 0; });
    ASSERT_EQ(slices(), 2);
    // Goes straight to the saw without touching the inventory. One of three logs is done, so 2 + 2
    // = 4 remain, which is 8 slices on the display and 10 in total at the end.
    saw->AddLogs(2);
    EXPECT_EQ(shown(), std::to_string((5 - 1) * 2));
    EXPECT_EQ(saw->GetLogCount(), 4);
    // Four logs at about 6.9 s need nearly 28 s, too close to the default limit of 30.
    until([&] { return !saw->IsWorking(); }, 60);
    EXPECT_EQ(slices(), 10);
    EXPECT_FALSE(saw->IsWorking());
    EXPECT_EQ(finished, 1);
}

TEST_F(SawingTest, StartingWithNoLogsStartsNothingAchievesNothingAndOffersTheButtonAgain) {
    enter();
    // Taken after entering, since entering may itself offer the button; only an offer caused by
    // the empty start should count.
    const int offeredBefore = offered;
    press();
    EXPECT_FALSE(saw->IsWorking());
    EXPECT_TRUE(phases.empty());
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(saw->IsActivityRunning());
    EXPECT_GT(offered, offeredBefore);
    // The player has not left the area, so this start relies on the saw being ready again without
    // a new entry.
    inv->AddResource("Log", 1);
    press();
    EXPECT_TRUE(saw->IsWorking()) << "a later start with logs works";
}

TEST_F(SawingTest, AGameClosedMidBatchResumesItsOwnLogsASecondAfterLoadWhereverThePlayerIs) {
    inv->AddResource("Log", 3);
    enter();
    press();
    until([&] { return slices() > 0; });
    ASSERT_EQ(saw->GetLogCount(), 2);
    restart();
    EXPECT_EQ(prefs->getString("Saw", ""), "2");
    inv->AddResource("Log", 5);  // held by a player far from the saw
    // With the frame run inside build(), this makes 55 frames, about 0.92 s, just short of the
    // resume delay. The next 0.2 s brings it to 67 frames, about 1.12 s, just past it.
    seconds(0.9f);
    EXPECT_FALSE(saw->IsWorking());
    seconds(0.2f);
    EXPECT_TRUE(saw->IsWorking());
    EXPECT_EQ(shown(), "4");
    EXPECT_EQ(inv->GetCount("Log"), 5) << "the held logs are not taken";
    until([&] { return !saw->IsWorking(); });
    // Two slices were made before the restart and stayed in the inventory; the two restored logs
    // add four.
    EXPECT_EQ(slices(), 2 + 4);
    EXPECT_FALSE(saw->IsWorking());
    EXPECT_EQ(finished, 0) << "a resumed batch was never announced as started";
    restart();
    EXPECT_EQ(prefs->getString("Saw", ""), "0");
}

TEST_F(SawingTest, UnreadableOrNegativeSavedCountsRestoreNothingAndAreKeptAside) {
    for (const char* text : {"-3", "abc", "2x", ""}) {
        SCOPED_TRACE(text);
        prefs->setString("Saw", text);
        // Clears the copy left by the previous text, which could otherwise satisfy the check
        // below.
        prefs->deleteKey("Saw.unreadable");
        LogCapture cap;
        // Drops the scene without restart(), whose save would overwrite the planted text with the
        // saw's real count.
        scenePtr.reset();
        build();
        // Runs past the one-second resume delay, so a batch wrongly restored would have started by
        // now.
        seconds(1.5f);
        EXPECT_FALSE(saw->IsWorking());
        EXPECT_EQ(saw->GetLogCount(), 0);
        if (*text) {
            EXPECT_EQ(prefs->getString("Saw.unreadable", ""), text);
        }
    }
}

TEST(SawLog, StepsAreCountedInWholeSlices) {
    struct Case {
        float length, slice;
        int strokes;
    };
    // The expected strokes are the whole number of slices less one, but at least one: 2.0/0.2 is
    // 10 slices and 9 strokes, while 1.0/1.0 still takes one. Lengths such as 0.7 and 0.1 are
    // inexact in binary, so the count must not slip by one. A zero slice length must also end
    // after a single stroke.
    for (Case c : {Case{2.0f, 0.2f, 9}, Case{0.3f, 0.1f, 2}, Case{0.7f, 0.1f, 6}, Case{1.0f, 1.0f, 1}, Case{1.0f, 0.0f, 1}}) {
        SCOPED_TRACE(std::to_string(c.length) + "/" + std::to_string(c.slice));
        Services services;
        auto prefs = makeMemoryPrefs();
        services.prefs = prefs.get();
        Scene scene(services);
        auto* log = scene.createObject("Log")->addComponent<SawLog>();
        log->_length = c.length;
        log->_sliceLength = c.slice;
        // Called by hand after the lengths are set, because this scene is never ticked.
        log->Initialize();
        float progress = -1;
        // Starts at one because the Move that returns true ends the loop uncounted. The cap of 100
        // turns a log that never finishes into a failed comparison instead of a hang.
        int strokes = 1;
        while (!log->Move([] {}, progress, 0) && strokes < 100) ++strokes;
        EXPECT_EQ(strokes, c.strokes);
    }
}
