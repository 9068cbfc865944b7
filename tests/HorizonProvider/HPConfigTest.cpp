/*
 * Loads small settings files through HPConfig::LoadConfig and checks the five values the getters
 * then return. Read gathers them into a Settings and ExpectSettings compares them one by one.
 * Where errors matter, a LogCapture on the "HP" logger counts the messages, so a rejected value
 * has to be both reported and replaced by its default.
 */
#include "HorizonProvider/HPConfig.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/log/CMLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// The field order matters: Read and the expected values fill it by position. {0, 0, 200, 100, 2}
// means a 0 by 0 viewport, maximum length 200, trailing length 50 less than 150, and version 2.
struct Settings
{
    unsigned int uiWidth;
    unsigned int uiHeight;
    unsigned int uiMaxLength;
    unsigned int uiTrailing;
    unsigned int uiVersion;
};

Settings Read(const HPConfig& config)
{
    return {config.GetMapSceneViewportWidth(), config.GetMapSceneViewportHeight(),
            config.GetMaxLengthTransmittedPath(), config.GetTrailingLength(), config.GetAdasisVersion()};
}

void ExpectSettings(const Settings& expected, const HPConfig& config, const std::string& strWhat)
{
    const Settings got = Read(config);
    EXPECT_EQ(got.uiWidth, expected.uiWidth) << strWhat;
    EXPECT_EQ(got.uiHeight, expected.uiHeight) << strWhat;
    EXPECT_EQ(got.uiMaxLength, expected.uiMaxLength) << strWhat;
    EXPECT_EQ(got.uiTrailing, expected.uiTrailing) << strWhat;
    EXPECT_EQ(got.uiVersion, expected.uiVersion) << strWhat;
}

TEST(HPConfigTest, OnlyAdasisVersionKeepsTheOtherDefaults)
{
    testsupport::TempDir dir;
    HPConfig config;
    EXPECT_EQ(config.LoadConfig(dir.WriteFile("config/hpconfig.ini", "AdasisVersion=2\n")), 0);
    ExpectSettings({0, 0, 200, 100, 2}, config, "only AdasisVersion");
}

TEST(HPConfigTest, FilesAndWhatTheyGive)
{
    struct Case
    {
        const char* szText;
        Settings expected;
        size_t nErrors;
    };
    // A bad value costs one message and keeps its default, while the load still returns 0.
    // 99999999999 does not fit 32 bits, and "2x" has a character after the number, so that file
    // gives two errors.
    const Case cases[] = {
        {"# all keys\nMapSceneViewportWidth = 8000\nMapSceneViewportHeight=6000\n"
         "MaxLengthTransmittedPath = 500 # metres\nTrailingLength = 50\nAdasisVersion = 1\n",
         {8000, 6000, 500, 50, 1}, 0},
        {"AdasisVersion = 2\nAdasisVersion = 1\n", {0, 0, 200, 100, 1}, 0},  // the later line wins
        {"", {0, 0, 200, 100, 3}, 0},
        {"AdasisVersion = two\nTrailingLength = -5\n", {0, 0, 200, 100, 3}, 2},
        {"MaxLengthTransmittedPath = 99999999999\nAdasisVersion = 2x\n", {0, 0, 200, 100, 3}, 2},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases)
    {
        // Made anew for each case, before the load, so that the count covers this file's messages
        // alone.
        testsupport::LogCapture log(GetSubLogger("HP"));
        HPConfig config;
        EXPECT_EQ(config.LoadConfig(dir.WriteFile("config/hpconfig.ini", c.szText)), 0) << c.szText;
        ExpectSettings(c.expected, config, c.szText);
        EXPECT_EQ(log.Messages().size(), c.nErrors) << c.szText << log.Joined();
    }
}

TEST(HPConfigTest, MissingFileLogsOnceAndKeepsTheDefaults)
{
    testsupport::TempDir dir;
    testsupport::LogCapture log(GetSubLogger("HP"));
    HPConfig config;
    // A file that cannot be found returns -1, unlike one with bad values, which returns 0.
    EXPECT_EQ(config.LoadConfig(dir / "config/hpconfig.ini"), -1);
    ExpectSettings({0, 0, 200, 100, 3}, config, "missing file");
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_NE(log.Joined().find("hpconfig.ini"), std::string::npos) << log.Joined();
}

TEST(HPConfigTest, ShippedFileReadsAsTheDefaults)
{
    HPConfig config;
    EXPECT_EQ(config.LoadConfig(std::string(TAVRIN_BIN_DIR) + "/config/hpconfig.ini"), 0);
    // The viewport is 8000 by 8000 here because the file sets it; without the keys it stays 0 by
    // 0.
    ExpectSettings({8000, 8000, 200, 100, 3}, config, "shipped file");
}

}  // namespace
