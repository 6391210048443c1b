/*
 * Checks the default advertising settings, and that Reset brings them back without touching the
 * channel name kept beside them.
 */
#include <gtest/gtest.h>

#include "ads/ad_config.h"

using namespace pa;

// Readers that come before the remote configuration get the defaults, never zeros.
TEST(AdConfig, DefaultsHoldFromConstructionAndResetKeepsTheChannel) {
    ADConfigData& config = ADConfigData::Instance();
    EXPECT_EQ(&config, &ADConfigData::Instance());
    ADData fresh;
    EXPECT_FLOAT_EQ(fresh.InterGap, 30);
    EXPECT_FLOAT_EQ(fresh.InterDelay, 2);
    EXPECT_TRUE(fresh.InterIsOn);
    EXPECT_TRUE(fresh.HasBanner);
    EXPECT_FALSE(fresh.HasRealName);
    EXPECT_TRUE(fresh.EventConfig.is_null());

    // The instance is shared by the whole process, so the old name is saved here and restored at
    // the end for tests that run later.
    const std::string channel = config.ChannelName;
    config.ChannelName = "store-a";
    config.AdData.InterGap = 5;
    config.AdData.InterIsOn = false;
    config.AdData.EventConfig = {{"a", 1}};
    config.AdData.Reset();
    EXPECT_FLOAT_EQ(config.AdData.InterGap, 30);
    EXPECT_TRUE(config.AdData.InterIsOn);
    EXPECT_TRUE(config.AdData.EventConfig.is_null());
    EXPECT_EQ(config.ChannelName, "store-a");
    config.ChannelName = channel;
}
