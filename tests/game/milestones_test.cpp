// Milestones in the summary line: seconds of play at which the big steps happened, counted
// over every run of a store, so a restart neither forgets nor repeats them.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "support/game_binary.h"
#include "support/store_faults.h"

namespace {

using nlohmann::json;
using pa::test::TempDir;

std::string game(const std::string& args) { return pa::test::runGame(args); }
json lastLine(const std::string& out) { return pa::test::lastJsonLine(out); }

TEST(Milestones, AFreshGameNotesItsStepsInPlaySecondsAndARestartCarriesThemOn) {
    TempDir dir("pa-milestones");
    // Both runs and the dump name the same data directory, so the second run continues the first
    // one's store.
    const std::string at = " --headless --autoplay --data-dir " + dir.path.string();
    json first = lastLine(game("--seconds 1200" + at));
    ASSERT_TRUE(first.is_object());
    const json m = first["milestones"];
    ASSERT_TRUE(m.is_object()) << first;
    for (const char* step : {"first_upgrade", "first_worker", "island_2", "tutorial"}) {
        ASSERT_TRUE(m.contains(step)) << step << " in " << m;
        EXPECT_GT(m[step].get<double>(), 0.0) << step;
        // A step is timed in seconds of play, so it must fall after 0 and no later than the run's
        // own 1200.
        EXPECT_LE(m[step].get<double>(), 1200.0) << step;
    }
    EXPECT_FALSE(m.contains("island_1")) << "the first island is there from the start";

    json second = lastLine(game("--seconds 60" + at));
    ASSERT_TRUE(second.is_object());
    // The times must match exactly: a restart that noted a step again would give another number.
    for (auto& [step, t] : m.items()) EXPECT_EQ(second["milestones"][step], t) << step << " kept as it was";
    json stored = lastLine(game("--dump-prefs --data-dir " + dir.path.string()));
    // The stored value is itself JSON text inside the dumped JSON, so it is parsed a second time.
    // Its played time is 1200 + 60 = 1260 seconds, give or take half a second.
    json record = pa::parseJson(stored["Milestones"].get<std::string>(), false);
    EXPECT_NEAR(record["played"].get<double>(), 1260.0, 0.5) << "play time adds up over runs";
}

}  // namespace
