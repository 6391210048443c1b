// The game binary from a fresh store, played by the built-in player that goes only where the
// tutorial's marks lead while they show: it gets through every guide.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/fields.h"
#include "support/game_binary.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json summaryOf(const std::string& args) { return pa::test::lastJsonLine(pa::test::runGame(args)); }

using TempDir = pa::test::TempDir;

TEST(TutorialAutoplay, FollowingOnlyTheMarksFinishesTheTutorialAndTheSummaryTellsTheStep) {
    TempDir dir;
    const std::string at = " --data-dir " + dir.path.string();
    json start = summaryOf("--headless --seconds 2" + at);
    ASSERT_TRUE(start.is_object());
    EXPECT_EQ(start["tutorial"], "Seeds") << "a fresh start teaches the seed stall first";

    json played = summaryOf("--headless --seconds 900 --autoplay" + at);
    ASSERT_TRUE(played.is_object());
    EXPECT_EQ(played["tutorial"], "done") << played;
    // the guides lead to Stone Isle's grinder: three islands and the first stone mushrooms
    EXPECT_GE(played["islands"].get<int>(), 3) << played;
    EXPECT_GT(played["produced"].value("Rock/Mushroom", 0), 0) << played;
    EXPECT_GT(played["produced"].value("Seed/Wood", 0), 0) << played;
    EXPECT_GE(played["workers"].get<int>(), 1) << played;

    json again = summaryOf("--headless --seconds 1" + at);
    ASSERT_TRUE(again.is_object());
    EXPECT_EQ(again["tutorial"], "done") << "an ended tutorial stays ended";
}

}  // namespace
