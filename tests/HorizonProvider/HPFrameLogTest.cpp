/*
 * Checks the log files written per route: HPOpenRouteLogs makes a folder named after the local
 * time and gives the route loggers a file each, then HPLogFrame and HPLogProfile write through
 * those loggers by name. The loggers belong to the process and not to a test, so the fixture sets
 * their level before each test and strips them afterwards. The tests read the files back as text.
 */
#include "HorizonProvider/HPFrameLog.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>

#include <log4cplus/logger.h>
#include <log4cplus/nullappender.h>

#include "Common/log/CMLog.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/TempDir.h"

namespace {

using testsupport::MakeCanFrame;
using testsupport::ReadFileText;

bool IsDirectory(const std::string& strPath)
{
    struct stat st{};
    return stat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The frame loggers as logconfig.property leaves them (INFO), restored with
// no appender after each test so that no file stays open.
class HPFrameLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* szName : {"segment", "profilelong", "profileshort", "position", "stub"})
        {
            GetSubLogger(szName).setLogLevel(log4cplus::INFO_LOG_LEVEL);
            // Without additivity the lines stay out of the parent loggers' appenders.
            GetSubLogger(szName).setAdditivity(false);
        }
        // "stub" gets an appender that drops its events, because log4cplus complains about a
        // logger that has none.
        GetSubLogger("stub").addAppender(log4cplus::SharedAppenderPtr(new log4cplus::NullAppender()));
    }
    void TearDown() override
    {
        for (const char* szName : {"segment", "profilelong", "profileshort", "position", "stub"})
        {
            GetSubLogger(szName).removeAllAppenders();
            GetSubLogger(szName).setLogLevel(log4cplus::NOT_SET_LOG_LEVEL);
        }
    }

    testsupport::TempDir m_dir;
};

TEST_F(HPFrameLogTest, FolderIsTheLocalTimeAsFourteenDigits)
{
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, so month 2 is March and appears as "03" in the
    // name. With tm_isdst at -1, mktime works out daylight saving itself.
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 7;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    local.tm_isdst = -1;
    EXPECT_EQ(HPLogFolderName(std::mktime(&local)), "20260307090503");
}

TEST_F(HPFrameLogTest, EachRouteLoggerGetsItsFileInTheTimeFolder)
{
    // One time value serves both the call and the expected name; reading the clock twice could
    // straddle a second and give two names.
    const std::time_t t = std::time(nullptr);
    const std::string strFolder = HPOpenRouteLogs(m_dir / "log", t);
    EXPECT_EQ(strFolder, m_dir / ("log/" + HPLogFolderName(t)));
    ASSERT_TRUE(IsDirectory(strFolder));

    const can_frame frame = MakeCanFrame(0x3A1, {0x20, 0x01, 0x4a, 0xff, 0x00, 0x10, 0x7f, 0x80});
    for (const char* szName : {"segment", "profilelong", "profileshort", "position", "stub"})
        HPLogFrame(frame, szName);
    for (const char* szName : {"segment", "profilelong", "profileshort", "position"})
    {
        const std::string strText = ReadFileText(strFolder + "/" + szName + ".log");
        // The eight data bytes appear as two-digit lower-case hex separated by spaces, so 0x01 is
        // written "01".
        EXPECT_NE(strText.find("20 01 4a ff 00 10 7f 80"), std::string::npos) << szName << ": " << strText;
    }
    av2_profile_long_t profile;
    profile.offset = 700;
    profile.profile_type = 3;
    HPLogProfile(profile, "profilelong");
    EXPECT_NE(ReadFileText(strFolder + "/profilelong.log").find("offset :700, type:3"), std::string::npos);
    // "stub" gets no file of the route.
    EXPECT_EQ(ReadFileText(strFolder + "/stub.log"), "");
}

TEST_F(HPFrameLogTest, TwoRoutesInOneSecondShareTheFolderAndKeepBothRoutesFrames)
{
    const std::time_t t = std::time(nullptr);
    const std::string strFirst = HPOpenRouteLogs(m_dir / "log", t);
    HPLogFrame(MakeCanFrame(0x3A2, {1, 1, 1, 1, 1, 1, 1, 1}), "segment");
    const std::string strSecond = HPOpenRouteLogs(m_dir / "log", t);
    HPLogFrame(MakeCanFrame(0x3A2, {2, 2, 2, 2, 2, 2, 2, 2}), "segment");
    EXPECT_EQ(strFirst, strSecond);
    // The second opening replaces the first appender instead of adding another, which would write
    // each frame twice. It must also append to the file, as the first route's frame is still
    // expected in it.
    EXPECT_EQ(GetSubLogger("segment").getAllAppenders().size(), 1u);
    const std::string strText = ReadFileText(strSecond + "/segment.log");
    EXPECT_NE(strText.find("01 01 01 01 01 01 01 01"), std::string::npos) << strText;
    EXPECT_NE(strText.find("02 02 02 02 02 02 02 02"), std::string::npos) << strText;
}

TEST_F(HPFrameLogTest, LoggersAboveInfoGetNoFileAndLogNothing)
{
    // The level has to be raised before the logs are opened, since that is when a logger is given
    // its file or passed over.
    GetSubLogger("position").setLogLevel(log4cplus::ERROR_LOG_LEVEL);
    const std::string strFolder = HPOpenRouteLogs(m_dir / "log", std::time(nullptr));
    EXPECT_TRUE(GetSubLogger("position").getAllAppenders().empty());
    HPLogFrame(MakeCanFrame(0x3A0, {9, 9, 9, 9, 9, 9, 9, 9}), "position");
    EXPECT_EQ(ReadFileText(strFolder + "/position.log"), "");
    EXPECT_EQ(GetSubLogger("segment").getAllAppenders().size(), 1u);
}

}  // namespace
