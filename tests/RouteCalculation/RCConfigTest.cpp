/*
 * Loads settings from a missing file, a partial one, one without a usable key and the shipped one,
 * then checks LoadConfig's result and the getters. A missing file gives -1, a readable one 0 even
 * when it sets nothing.
 */
#include "RouteCalculation/RCConfig.h"

#include <gtest/gtest.h>

#include "Common/log/CMLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// A changed default has to be changed in RCConfig, here and in the shipped rcconfig.ini together.
void ExpectDefaults(const RCConfig& config)
{
    EXPECT_EQ(config.GetRCAlgType(), 1);
    EXPECT_TRUE(config.GetUpLevelEnableFlag());
    EXPECT_TRUE(config.GetRestrictionEnableFlag());
    EXPECT_EQ(config.GetRCCloseListSize(), 1000);
    EXPECT_EQ(config.GetRCSearchDis(), -1);
    EXPECT_EQ(config.GetRCSearchTime(), -1);
    EXPECT_EQ(config.GetRCDistance(), 20000);
}

TEST(RCConfigTest, AMissingFileKeepsTheDefaultsWithOneLogLine)
{
    testsupport::TempDir dir;
    testsupport::LogCapture log(GetSubLogger("RC"));
    RCConfig config;
    EXPECT_EQ(config.LoadConfig(dir / "config/rcconfig.ini"), -1);
    ExpectDefaults(config);
    // Stops the test on an empty log, since the next check indexes the first message.
    ASSERT_EQ(log.Messages().size(), 1u) << log.Joined();
    EXPECT_NE(log.Messages()[0].find("rcconfig.ini"), std::string::npos);
}

TEST(RCConfigTest, KeysGivenAreTakenTheOthersKeepTheirDefaults)
{
    testsupport::TempDir dir;
    RCConfig config;
    // Covers both spellings of off, "false" and "0", the latter with a trailing remark to be
    // dropped.
    EXPECT_EQ(config.LoadConfig(dir.WriteFile("config/rcconfig.ini", "# settings\n"
                                                                     "RCAlgType = 0\n"
                                                                     "UpLevelEnable = false\n"
                                                                     "RestrictionEnable = 0  # off\n"
                                                                     "Distance = 15000\n")),
              0);
    EXPECT_EQ(config.GetRCAlgType(), 0);
    EXPECT_FALSE(config.GetUpLevelEnableFlag());
    EXPECT_FALSE(config.GetRestrictionEnableFlag());
    EXPECT_EQ(config.GetRCDistance(), 15000);
    EXPECT_EQ(config.GetRCCloseListSize(), 1000);
    EXPECT_EQ(config.GetRCSearchDis(), -1);

    RCConfig empty;
    // The first line has no equals sign, the second no key before it; neither fails the load.
    EXPECT_EQ(empty.LoadConfig(dir.WriteFile("config/empty.ini", "just words, no key\n= 5\n")), 0);
    ExpectDefaults(empty);
}

TEST(RCConfigTest, TheShippedFileHoldsTheDefaults)
{
    RCConfig config;
    EXPECT_EQ(config.LoadConfig(TAVRIN_BIN_DIR "/config/rcconfig.ini"), 0);
    ExpectDefaults(config);
}

}  // namespace
