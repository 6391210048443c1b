// Offline earnings on the shipped island: play with a hired worker, save, come back later by
// the injected wall clock, and the warehouse holds what the worker's measured rate made in
// the time away, capped, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/inventory.h"
#include "economy/away_earnings.h"
#include "economy/warehouse.h"
#include "game/game.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "platform/scene.h"
#include "platform/ui.h"

using namespace pa;
namespace fs = std::filesystem;

namespace {

// Wall clock time, in seconds, at which the saved game begins.
constexpr double kStart = 1.7e9;
// Seconds played before the save, so the save falls at kStart + kPlayed and each absence is
// counted from there.
constexpr double kPlayed = 420;

fs::path tempDir(const std::string& name) {
    return fs::temp_directory_path() / ("pa-away-" + name + "-" + std::to_string(::getpid()));
}

// One launch of the game on a given save directory with a chosen wall clock time. The constructor
// does not start it, so that each test can assert on start itself.
struct Session {
    std::unique_ptr<Game> game;
    Session(const fs::path& dir, double now) {
        GameOptions o;
        o.headless = true;
        o.autosaveSeconds = 0;
        o.dataDir = dir.string();
        o.now = now;
        game = std::make_unique<Game>(o);
    }
    Scene& scene() { return *game->engine().activeScene(); }
    InventoryDataContext& inventory() { return *game->engine().assets().get<InventoryDataContext>("Inventory"); }
    // Takes the first warehouse in the scene, or null if there is none; run uses the result
    // unchecked when it collects.
    Warehouse* warehouse() {
        auto all = scene().findComponents<Warehouse>(true);
        return all.empty() ? nullptr : all.front();
    }
    AwayEarnings* away() {
        auto all = scene().findComponents<AwayEarnings>(true);
        return all.empty() ? nullptr : all.front();
    }
    bool windowShown() {
        AwayEarnings* a = away();
        return a && a->_window && a->_window->IsOpen();
    }
    // Plays in fixed frames; with collect, the warehouse is emptied on the first frame and then
    // once per game second.
    void run(double seconds, bool collect) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            game->frame(1.0f / 60);
            if (collect && i % 60 == 0) warehouse()->AddToInventory();  // the player keeps emptying it
        }
    }
};

// One saved game: a worker hired with the biggest warehouse, played for a while, emptied.
class AwayEarningsTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, as playing 420 seconds for each test would be slow. The tests
    // work on copies, so none of them changes this save.
    static void SetUpTestSuite() {
        Log::setQuiet(true);
        fs::remove_all(base());
        Session s(base(), kStart);
        ASSERT_TRUE(s.game->start());
        Warehouse* w = s.warehouse();
        ASSERT_NE(w, nullptr);
        // Enough coins to pay for the worker and the upgrades, and enough seeds to keep the field
        // supplied.
        s.inventory().AddResource("Coin", 5000);
        s.inventory().AddResource("Seed/Wheat", 2000);
        // After hiring, storage is upgraded until its price turns negative, which ends the loop.
        w->HireWorker();
        while (w->GetStoragePrice() >= 0) w->UpgradeStorage();
        ASSERT_TRUE(w->HasWorker());
        // Collecting all along keeps a full warehouse from holding up the worker while its rate is
        // being measured.
        s.run(kPlayed, true);
        // The save must hold an empty warehouse, so that whatever a test finds on returning was
        // earned while away.
        w->AddToInventory();
        ASSERT_EQ(w->ResourceAmount(), 0);
        s.game->quit();
        Log::setQuiet(false);
    }
    static void TearDownTestSuite() { fs::remove_all(base()); }
    static fs::path base() { return tempDir("base"); }
    // a copy of the saved game to come back to
    fs::path copy(const std::string& name) {
        // The same name gives the same directory, so leftovers are cleared first. A test may ask
        // for one name repeatedly, provided the previous session on it has ended.
        fs::path d = tempDir(name);
        fs::remove_all(d);
        fs::copy(base(), d, fs::copy_options::recursive);
        dirs_.push_back(d);
        return d;
    }
    void TearDown() override {
        for (auto& d : dirs_) fs::remove_all(d);
    }
    // May list a directory twice; removing one that is already gone does nothing.
    std::vector<fs::path> dirs_;
};

TEST_F(AwayEarningsTest, TheTimeAwayEarnsAtTheMeasuredRateCappedAndNeverBelowNothing) {
    struct Case {
        const char* what;
        double away;        // wall seconds between the save and the return
        double countsFor;   // seconds the earnings are worked out for
    };
    // The last column is what the game should pay for: nothing below a minute, the full time up to
    // two hours, and 7200 seconds beyond that.
    const Case cases[] = {
        {"the clock moved backward", -3600, 0},
        {"a short break is no news", 30, 0},
        {"two minutes", 120, 120},
        {"an hour", 3600, 3600},
        {"the clock jumped years ahead", 1e9, 7200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Log::setQuiet(true);
        // For the two minute case the clock reads kStart + 420 + 120.
        Session s(copy("case"), kStart + kPlayed + c.away);
        ASSERT_TRUE(s.game->start());
        s.game->frame(1.0f / 60);
        Log::setQuiet(false);
        AwayEarnings* away = s.away();
        ASSERT_NE(away, nullptr) << "the shipped scene places the away earnings";
        const WorkerRate* rate = away->Rate("Wheat");
        ASSERT_NE(rate, nullptr) << "the worker's cycle was measured and saved";
        ASSERT_GT(rate->PerSecond(), 0.0);
        EXPECT_LT(rate->PerSecond(), 5.0) << "a farm worker makes a few goods a second at most";
        Warehouse* w = s.warehouse();
        // Only whole goods count: at 0.26 a second, 120 seconds make 31.2, so 31 are expected. An
        // absence under 60 seconds earns nothing.
        const double made = c.away >= 60 ? std::floor(rate->PerSecond() * c.countsFor) : 0;
        // Limited to the capacity while still a double, before the conversion to a 32-bit integer.
        const int32_t expected = int32_t(std::min<double>(made, w->Capacity()));
        EXPECT_EQ(w->ResourceAmount(), expected);
        EXPECT_GE(w->ResourceAmount(), 0);
        EXPECT_LE(w->ResourceAmount(), w->Capacity());
        // The time reported is clamped but has no one minute threshold: the 30 second break reads
        // 30 although it pays nothing, and -3600 reads 0.
        EXPECT_NEAR(away->AwaySeconds(), std::clamp(c.away, 0.0, 7200.0), 0.1) << "two hours at most";
        // The window appears only if something was really added.
        EXPECT_EQ(s.windowShown(), expected > 0);
        if (expected > 0) {
            EXPECT_NE(away->_message->text.find("+" + std::to_string(expected) + " Wheat"), std::string::npos)
                << away->_message->text;
        }
    }
}

TEST_F(AwayEarningsTest, EarningsAreAddedOnceAndTheWindowCloses) {
    const fs::path dir = copy("once");
    const double back = kStart + kPlayed + 120;
    int32_t credited = 0;
    {
        Log::setQuiet(true);
        Session s(dir, back);
        ASSERT_TRUE(s.game->start());
        s.game->frame(1.0f / 60);
        Log::setQuiet(false);
        // Read before the extra second of play below, in which the worker may add goods of its
        // own.
        credited = s.warehouse()->ResourceAmount();
        ASSERT_GT(credited, 0);
        ASSERT_TRUE(s.windowShown());
        s.away()->callOperation("Close");  // the window's button
        // Gives the window time to close; nothing is collected, so the credited goods are still
        // there for the save.
        s.run(1, false);
        EXPECT_FALSE(s.windowShown());
        s.game->quit();
    }
    // straight back in: the same absence is not paid twice
    Log::setQuiet(true);
    // One second after the first return. Had the old record still counted, the absence would be
    // 121 seconds and would be paid again.
    Session again(dir, back + 1);
    ASSERT_TRUE(again.game->start());
    again.game->frame(1.0f / 60);
    Log::setQuiet(false);
    EXPECT_FALSE(again.windowShown());
    EXPECT_GE(again.warehouse()->ResourceAmount(), credited);
    EXPECT_LE(again.warehouse()->ResourceAmount(), credited + 2) << "at most a second of the worker's own work";
}

}  // namespace

namespace {

// A stored record that was edited or damaged earns nothing it should not, and the game plays on.
TEST_F(AwayEarningsTest, AnEditedOrDamagedRecordEarnsNoMoreThanTheWarehouseHolds) {
    // Ten minutes after the save. The records below that give kStart as last seen are 420 seconds
    // older still, so they claim an absence of 1020 seconds.
    const double back = kStart + kPlayed + 600;
    struct Case {
        const char* what;
        std::string text;
        bool credits;  // something lands in the warehouse
        bool keptAside;
    };
    // Only text that cannot be parsed is set aside. The others are valid JSON with bad values: a
    // last visit later than now earns nothing, a negative rate earns nothing, and 1e300 goods in
    // 60 seconds is held to the warehouse's capacity.
    const Case cases[] = {
        {"not JSON", "{lastSeen: soon", false, true},
        {"a save from the future", "{\"lastSeen\": 9e15, \"rates\": [{\"resource\": \"Wheat\", \"goods\": 500, \"seconds\": 600}]}",
         false, false},
        {"a rate no worker reaches", "{\"lastSeen\": " + std::to_string(kStart) +
                                         ", \"rates\": [{\"resource\": \"Wheat\", \"goods\": 1e300, \"seconds\": 60}]}",
         true, false},
        {"a negative rate", "{\"lastSeen\": " + std::to_string(kStart) +
                                ", \"rates\": [{\"resource\": \"Wheat\", \"goods\": -500, \"seconds\": 600}]}",
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = copy("edited");
        {
            // The block closes this store before the game opens the same database file.
            auto prefs = openSqlitePrefs((dir / "prefs.db").string());
            // Replaces the record that the base game saved, leaving the rest of the save as it
            // was.
            prefs->setString("AwayEarnings", c.text);
        }
        LogCapture log;
        Session s(dir, back);
        ASSERT_TRUE(s.game->start());
        s.game->frame(1.0f / 60);
        Warehouse* w = s.warehouse();
        EXPECT_GE(w->ResourceAmount(), 0);
        EXPECT_LE(w->ResourceAmount(), w->Capacity());
        EXPECT_EQ(w->ResourceAmount() > 0, c.credits) << w->ResourceAmount();
        // The unreadable text is kept under a second key, so it is not lost when the game writes a
        // new record.
        EXPECT_EQ(s.game->services().prefs->hasKey("AwayEarnings.unreadable"), c.keptAside);
        s.game->quit();
    }
}

}  // namespace
