/*
 * Runs the logging setup end to end in a temporary directory and checks where messages land. The
 * properties file is loaded first and configures the root and frame loggers; InitializeLogger then
 * sets up the module loggers, which write to a folder named after the start time. Console output
 * is captured throughout, so the tests can tell messages meant for the screen from those that go
 * to files only.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Common/CMPath.h"
#include "Common/log/CMLog.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFileText;
using testsupport::TempDir;

// Shared by both tests: configured at INFO level when the properties file exists, without
// appenders when it does not.
const char* const kFrameLoggers[] = {"segment", "stub", "profileshort", "profilelong", "position"};

// The program's default files, as the build places them beside the executable.
TEST(CMLog4cplusTest, ShippedFilesConfigureFrameAndModuleLoggers)
{
    TempDir dir;
    fs::create_directories(dir / "config");
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/logconfig.property", dir / "logconfig.property");
    fs::copy_file(std::string(TAVRIN_BIN_DIR) + "/config/logconfig.ini", dir / "config/logconfig.ini");
    testsupport::ScopedWorkingDir cwd(dir.Path());  // the program runs in its own directory
    SetExePath(dir.Path().c_str());

    // Capturing starts before the loggers are configured and stops after InitializeLogger, so the
    // text covers messages from both stages.
    testsupport::OutputCapture out;
    InitLog4cplus(dir / "logconfig.property");
    for (const char* szName : kFrameLoggers)
        EXPECT_EQ(GetSubLogger(szName).getLogLevel(), log4cplus::INFO_LOG_LEVEL) << szName;

    LOG4CPLUS_INFO_FMT(GetSubLogger("segment"), "%02x %02x", 0x01, 0xab);
    LOG4CPLUS_INFO_FMT(GetSubLogger("stub"), "%02x %02x %02x %02x %02x %02x %02x %02x", 1, 2, 3, 4, 5, 6, 7, 0xab);
    LOG4CPLUS_ERROR_FMT(GetRootLogger(), "root error %d", 7);
    ASSERT_EQ(InitializeLogger(), 0);
    const std::string strOut = out.Stop();

    // Root and module messages on the console; frame loggers stay off it.
    EXPECT_NE(strOut.find("root error 7"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("Logger initialize success."), std::string::npos) << strOut;
    EXPECT_EQ(strOut.find("01 ab"), std::string::npos) << strOut;
    const std::string strStub = ReadFileText(dir / "log/stub.log");
    const std::string strFrame = " 01 02 03 04 05 06 07 ab\n";
    // On a shorter file the unsigned subtraction below would wrap round and substr would throw.
    // Only the end of the text is compared, so whatever the layout puts before the message does
    // not matter.
    ASSERT_GE(strStub.size(), strFrame.size()) << strStub;
    EXPECT_EQ(strStub.substr(strStub.size() - strFrame.size()), strFrame);

    // Every module has its file in the start-time folder.
    const std::string strFolder = dir / ("log/" + g_strLogDirectory);
    for (const char* szFile : {"main.log", "md.log", "mm.log", "rc.log", "hp.log"})
        EXPECT_TRUE(fs::exists(strFolder + "/" + szFile)) << szFile;
    // The modules' own start-up messages are looked up in main.log, not in the file of the module
    // concerned.
    EXPECT_NE(ReadFileText(strFolder + "/main.log").find("Logger HP initialize success."), std::string::npos);

    // Loggers are shared by the whole process, so appenders left behind here could show up in a
    // test that expects none.
    ReleaseLogger();
    ShutdownLogger();
}

TEST(CMLog4cplusTest, MissingPropertiesFileLeavesLoggersUnconfigured)
{
    TempDir dir;
    // An absent file is tolerated: start-up goes on, but neither the root nor the frame loggers
    // have anywhere to write.
    EXPECT_NO_THROW(InitLog4cplus(dir / "absent.property"));
    EXPECT_TRUE(GetRootLogger().getAllAppenders().empty());
    for (const char* szName : kFrameLoggers)
        EXPECT_TRUE(GetSubLogger(szName).getAllAppenders().empty()) << szName;
}

}  // namespace
