/*
 * Takes the farming radius boost from ready through running to expired on a hand-driven clock,
 * then enables the object again to see the old end time cleared.
 */
#include <gtest/gtest.h>

#include "activities/activity_ads.h"
#include "platform/services.h"

using namespace pa;

namespace {

TEST(ActivityBoost, LastsThreeMinutesAndIsNotExtendedWhileRunning) {
    Services services;
    ActivityAdsSO boost;
    boost.services = &services;
    boost.onEnable();
    services.clock.advance(0.25f);
    while (services.clock.time() < 100.0) services.clock.advance(0.25f);
    // Steps of 0.25 are exact in binary, so the summed time does not drift. A start at 100 puts
    // the end at 280.
    const double start = services.clock.time();
    ASSERT_TRUE(boost.CanIncreaseRadius());
    boost.IncreaseFarmingRadius();
    EXPECT_FLOAT_EQ(boost.endRadiusTime, float(start) + 180.0f);
    EXPECT_FLOAT_EQ(boost.GetRadiusMultiplier(), 2.0f);

    services.clock.advance(0.25f);
    boost.IncreaseFarmingRadius();  // running: unchanged
    EXPECT_FLOAT_EQ(boost.endRadiusTime, float(start) + 180.0f);

    while (services.clock.time() < start + 180.5) services.clock.advance(0.25f);
    EXPECT_FALSE(boost.IsActive());
    EXPECT_TRUE(boost.CanIncreaseRadius());
    EXPECT_FLOAT_EQ(boost.GetRadiusMultiplier(), 1.0f);

    boost.onEnable();  // a new run: no boost left over
    EXPECT_EQ(boost.endRadiusTime, 0.0f);
}

}  // namespace
