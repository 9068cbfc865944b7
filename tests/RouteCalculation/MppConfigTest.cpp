/*
 * Loads MppConfig from settings files and reads the result back through its getters. Two tests
 * write their files, or leave them out, in a temporary directory of their own, and the last one
 * loads the shipped file. LoadConfig comes before the getters in each case, and its return value
 * tells a missing file (-1) from one that was read (0).
 */
#include "RouteCalculation/MppConfig.h"

#include <gtest/gtest.h>

#include "Common/log/CMLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

TEST(MppConfigTest, AMissingFileLeavesTheServiceOffWithOneLogLine)
{
    testsupport::TempDir dir;
    testsupport::LogCapture log(GetSubLogger("RC"));
    MppConfig config;
    // Nothing was written to the directory, so the path names no file; the getters below must then
    // give the built-in defaults.
    EXPECT_EQ(config.LoadConfig(dir / "config/mppconfig.ini"), -1);
    EXPECT_FALSE(config.GetEnableFlag());
    EXPECT_EQ(config.GetMppAlgType(), 0);
    EXPECT_TRUE(config.GetRestrictionEnableFlag());
    EXPECT_EQ(config.GetMppSearchDis(), 2000);
    ASSERT_EQ(log.Messages().size(), 1u) << log.Joined();
    EXPECT_NE(log.Messages()[0].find("mppconfig.ini"), std::string::npos);
}

TEST(MppConfigTest, KeysGivenAreTakenTheOthersKeepTheirDefaults)
{
    testsupport::TempDir dir;
    MppConfig config;
    // A line without "=" does not fail the load, "yes" counts as on, and the text after the number
    // is dropped: "1500  # metres" gives 1500.
    EXPECT_EQ(config.LoadConfig(dir.WriteFile("config/mppconfig.ini", "# on\n"
                                                                      "Enable = yes\n"
                                                                      "SearchDis = 1500  # metres\n"
                                                                      "broken line\n")),
              0);
    EXPECT_TRUE(config.GetEnableFlag());
    EXPECT_EQ(config.GetMppSearchDis(), 1500);
    EXPECT_EQ(config.GetMppAlgType(), 0);
    EXPECT_TRUE(config.GetRestrictionEnableFlag());

    // A second object starts from the defaults again, so Enable, absent from this file, reads as
    // off although the first object had it on.
    MppConfig other;
    EXPECT_EQ(other.LoadConfig(dir.WriteFile("config/other.ini", "MppAlgType = 2\nRestrictionEnable = 0\n")), 0);
    EXPECT_FALSE(other.GetEnableFlag());
    EXPECT_EQ(other.GetMppAlgType(), 2);
    EXPECT_FALSE(other.GetRestrictionEnableFlag());
}

TEST(MppConfigTest, TheShippedFileTurnsTheServiceOn)
{
    MppConfig config;
    EXPECT_EQ(config.LoadConfig(TAVRIN_BIN_DIR "/config/mppconfig.ini"), 0);
    EXPECT_TRUE(config.GetEnableFlag());
    EXPECT_EQ(config.GetMppAlgType(), 0);
    EXPECT_EQ(config.GetMppSearchDis(), 2000);
}

}  // namespace
