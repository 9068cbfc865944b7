/*
 * Sets up the loggers from a config/logconfig.ini written into a temporary exe directory, then
 * compares the log files, the registered names and the error output with what that configuration
 * should give. SetExePath has to come before InitializeLogger, because both the configuration and
 * the log folder are found below the exe directory. The exe path, g_mapLogger and the log4cplus
 * loggers belong to the whole process, so the fixture sets the path before each test and releases
 * the loggers after it.
 */
#include "Common/log/CMLogger.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "Common/log/CMLog.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

using testsupport::OutputCapture;
using testsupport::ReadFileText;
using testsupport::TempDir;

// The fields run from year to second with fixed width, so comparing two of these strings as text
// compares the times.
std::string LocalTimeDigits()
{
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char text[32];
    std::strftime(text, sizeof(text), "%Y%m%d%H%M%S", &t);
    return text;
}

std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> lines;
    std::istringstream in(strText);
    std::string line;
    // getline drops the line end, and a final newline adds no empty entry, so the number of
    // entries is the number of lines written.
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The message part of lines in the default layout "<time> <level> [<thread>] <logger> - <message>".
std::vector<std::string> Messages(const std::string& strText)
{
    std::vector<std::string> messages;
    for (const std::string& line : Lines(strText))
    {
        // The first separator counts, so a message that itself contains " - " stays whole. A line
        // without one is kept in full and shows up in the comparison instead of vanishing.
        const auto pos = line.find(" - ");
        messages.push_back(pos == std::string::npos ? line : line.substr(pos + 3));
    }
    return messages;
}

std::set<std::string> Entries(const std::string& strDir)
{
    std::set<std::string> names;
    std::error_code ec;
    // With the error code a missing directory yields an empty set instead of an exception, so the
    // caller's comparison fails with a readable result.
    for (const auto& entry : fs::directory_iterator(strDir, ec))
        names.insert(entry.path().filename().string());
    return names;
}

std::set<std::string> RegisteredNames()
{
    std::set<std::string> names;
    for (const auto& entry : g_mapLogger)
        names.insert(entry.first);
    return names;
}

class CMLoggerTest : public ::testing::Test
{
protected:
    void SetUp() override { SetExePath(m_dir.Path().c_str()); }
    // Runs after a failed ASSERT as well, so the next test does not inherit registered loggers.
    void TearDown() override { ReleaseLogger(); }
    void WriteConfig(const std::string& strText) { m_dir.WriteFile("config/logconfig.ini", strText); }

    TempDir m_dir;
};

TEST_F(CMLoggerTest, MainLoggerInStartTimeFolderReportsEveryModule)
{
    // MainLog_Path is left out, and this is what sends main.log to a folder named after the start
    // time.
    WriteConfig("MainLog_Enable=1\nMainLog_Name=Main\nMainLog_FileName=main.log\n");
    // The time is taken on both sides of the set-up. The folder name must lie between the two,
    // which holds even when the second changes during the call.
    const std::string strBefore = LocalTimeDigits();
    ASSERT_EQ(InitializeLogger(), 0);
    const std::string strAfter = LocalTimeDigits();

    const std::set<std::string> folders = Entries(m_dir / "log");
    ASSERT_EQ(folders.size(), 1u);
    const std::string strFolder = *folders.begin();
    EXPECT_EQ(strFolder.size(), 14u);
    EXPECT_EQ(strFolder.find_first_not_of("0123456789"), std::string::npos) << strFolder;
    EXPECT_EQ(strFolder, g_strLogDirectory);
    EXPECT_LE(strBefore, strFolder);
    EXPECT_LE(strFolder, strAfter);

    // Only the main logger is enabled here, yet a success line is expected for the other four
    // modules too, in this order and with a closing line.
    const std::vector<std::string> expected = {
        "Logger Main initialize success.", "Logger MD initialize success.", "Logger MM initialize success.",
        "Logger RC initialize success.",   "Logger HP initialize success.", "Logger initialize success.",
    };
    EXPECT_EQ(Messages(ReadFileText(m_dir / ("log/" + strFolder + "/main.log"))), expected);
}

TEST_F(CMLoggerTest, IncompleteOrDisabledModulesGetNoLogger)
{
    WriteConfig(
        "MainLog_Enable=1\nMainLog_Name=Main\nMainLog_Path=main\nMainLog_FileName=main.log\n"
        "MDLog_Enable=1\nMDLog_Name=MD\nMDLog_Path=md\n"                              // no file name
        "MMLog_Enable=0\nMMLog_Name=MM\nMMLog_Path=mm\nMMLog_FileName=mm.log\n"       // disabled
        "RCLog_Enable=1\nRCLog_Name=\nRCLog_Path=rc\nRCLog_FileName=rc.log\n"         // no name
        "HPLog_Name=HP\nHPLog_Path=hp0\nHPLog_FileName=hp.log\n"                      // enable absent
        "# HPLog_Enable=1\n");
    // An incomplete module is skipped without failing the set-up, so the result is still 0.
    ASSERT_EQ(InitializeLogger(), 0);

    // Skipped modules must not leave empty folders behind: md, mm, rc and hp0 are all absent.
    EXPECT_EQ(Entries(m_dir / "log"), std::set<std::string>{"main"});
    EXPECT_EQ(RegisteredNames(), std::set<std::string>{"Main"});
    // The start-up line of each module is written all the same.
    EXPECT_EQ(Messages(ReadFileText(m_dir / "log/main/main.log")).size(), 6u);
}

TEST_F(CMLoggerTest, LevelAndPatternReachTheFile)
{
    struct LevelCase
    {
        const char* levelLine;
        const char* expected;
    };
    // In log4cplus DEBUG is 10000, INFO 20000 and ERROR 40000, and the threshold itself passes.
    // Level 20000 therefore drops TRACE and DEBUG but keeps INFO.
    const LevelCase cases[] = {
        {"", "TRACE|t\nDEBUG|d\nINFO|i\nERROR|e\n"},  // absent: level 0 lets everything through
        {"HPLog_Level=20000\n", "INFO|i\nERROR|e\n"},
        {"HPLog_Level=40000\n", "ERROR|e\n"},
    };
    for (const LevelCase& c : cases)
    {
        SCOPED_TRACE(c.levelLine);
        // A directory for each case keeps the lines of one level out of the file read for the
        // next.
        TempDir dir;
        SetExePath(dir.Path().c_str());
        dir.WriteFile("config/logconfig.ini",
                      std::string("HPLog_Enable=1\nHPLog_Name=HP\nHPLog_Path=hp\nHPLog_FileName=hp.log\n"
                                  "HPLog_Pattern=%p|%m%n\n") +
                          c.levelLine);
        ASSERT_EQ(InitializeLogger(), 0);
        log4cplus::Logger logger = GetSubLogger("HP");
        LOG4CPLUS_TRACE_FMT(logger, "t");
        LOG4CPLUS_DEBUG_FMT(logger, "d");
        LOG4CPLUS_INFO_FMT(logger, "%s", "i");
        LOG4CPLUS_ERROR_FMT(logger, "%c", 'e');
        // Read while the logger is still set up, so every line must be in the file by the time its
        // macro returns.
        EXPECT_EQ(ReadFileText(dir / "log/hp/hp.log"), c.expected);
        // TearDown runs once after the whole loop, so each case has to release its own loggers.
        ReleaseLogger();
    }
}

TEST_F(CMLoggerTest, PathsLeavingTheLogDirectoryAreRefused)
{
    struct PathCase
    {
        std::string path;
        std::string fileName;
    };
    // What counts is where the path ends up, not how it starts: "a/../../b" goes down to log/a,
    // back to log and then above it. Absolute paths are refused too, as folder and as file name.
    const PathCase cases[] = {
        {m_dir / "outside", "f.log"},
        {"..", "f.log"},
        {"a/../../b", "f.log"},
        {"..//b", "f.log"},
        {"ok", "../f.log"},
        {"ok", "sub/../../../f.log"},
        {"ok", m_dir / "abs.log"},
    };
    for (const PathCase& c : cases)
    {
        SCOPED_TRACE(c.path + " | " + c.fileName);
        WriteConfig("HPLog_Enable=1\nHPLog_Name=HP\nHPLog_Path=" + c.path + "\nHPLog_FileName=" + c.fileName + "\n");
        // No main logger is configured in these cases, so the refusal can only be seen on the
        // error stream. The capture has to start before the set-up writes to it.
        OutputCapture err(OutputCapture::STDERR);
        // A refused path costs the module its logger but is no failure of the set-up; -1 is the
        // result for a missing configuration file.
        EXPECT_EQ(InitializeLogger(), 0);
        const std::vector<std::string> errLines = Lines(err.Stop());
        // ASSERT, because the next line reads errLines[0].
        ASSERT_EQ(errLines.size(), 1u);
        EXPECT_NE(errLines[0].find("refused"), std::string::npos) << errLines[0];
        EXPECT_TRUE(g_mapLogger.empty());
        // Nothing was created anywhere: the exe directory holds only config/.
        EXPECT_EQ(Entries(m_dir.Path()), std::set<std::string>{"config"});
    }

    // Folders below log/ are fine.
    WriteConfig("HPLog_Enable=1\nHPLog_Name=HP\nHPLog_Path=a/./b\nHPLog_FileName=c..log\n");
    ASSERT_EQ(InitializeLogger(), 0);
    LOG4CPLUS_INFO_FMT(GetSubLogger("HP"), "inside");
    // The "." step drops out of the folder, and two dots inside a name are not a step upwards, so
    // c..log is accepted.
    EXPECT_EQ(Messages(ReadFileText(m_dir / "log/a/b/c..log")), std::vector<std::string>{"inside"});
}

TEST_F(CMLoggerTest, MissingConfigFileIsOneErrorLineAndNoLoggers)
{
    OutputCapture err(OutputCapture::STDERR);
    // Without the file the set-up stops before it creates log/ or registers a logger.
    EXPECT_EQ(InitializeLogger(), -1);
    const std::vector<std::string> errLines = Lines(err.Stop());
    ASSERT_EQ(errLines.size(), 1u);
    EXPECT_NE(errLines[0].find(m_dir / "config/logconfig.ini"), std::string::npos) << errLines[0];
    EXPECT_TRUE(g_mapLogger.empty());
    EXPECT_FALSE(fs::exists(m_dir / "log"));
}

TEST_F(CMLoggerTest, SecondModuleWithTakenNameIsRefused)
{
    WriteConfig(
        "MainLog_Enable=1\nMainLog_Name=Main\nMainLog_Path=p\nMainLog_FileName=main.log\n"
        "MDLog_Enable=1\nMDLog_Name=Main\nMDLog_Path=p\nMDLog_FileName=md.log\n");
    ASSERT_EQ(InitializeLogger(), 0);

    // md.log is absent, so the name is checked before the second module's file is opened.
    EXPECT_EQ(Entries(m_dir / "log/p"), std::set<std::string>{"main.log"});
    ASSERT_EQ(g_mapLogger.size(), 1u);
    const std::string strMain = ReadFileText(m_dir / "log/p/main.log");
    // The main logger is already up when the second module is refused, so the error goes to its
    // file.
    EXPECT_NE(strMain.find("ERROR"), std::string::npos) << strMain;
    EXPECT_NE(strMain.find("refused"), std::string::npos) << strMain;
}

TEST_F(CMLoggerTest, ReleasedLoggerKeepsWritingUntilSetUpAgain)
{
    WriteConfig("MainLog_Enable=1\nMainLog_Name=Main\nMainLog_Path=p\nMainLog_FileName=main.log\n");
    ASSERT_EQ(InitializeLogger(), 0);
    ReleaseLogger();
    EXPECT_TRUE(g_mapLogger.empty());

    // Modules shut down after the loggers are released still reach the file.
    LOG4CPLUS_INFO_FMT(GetSubLogger("Main"), "after release");
    // Kept as a full path, because SetExePath below moves later set-ups to another directory.
    const std::string strFirst = m_dir / "log/p/main.log";
    EXPECT_EQ(Messages(ReadFileText(strFirst)).back(), "after release");

    // A second set-up moves the output to the new file instead of doubling it.
    TempDir second;
    SetExePath(second.Path().c_str());
    second.WriteFile("config/logconfig.ini", "MainLog_Enable=1\nMainLog_Name=Main\nMainLog_Path=p\nMainLog_FileName=main.log\n");
    ASSERT_EQ(InitializeLogger(), 0);
    LOG4CPLUS_INFO_FMT(GetSubLogger("Main"), "second run");
    // Had the first file stayed attached to the logger, "second run" would now be its last line.
    EXPECT_EQ(Messages(ReadFileText(strFirst)).back(), "after release");
    EXPECT_EQ(Messages(ReadFileText(second / "log/p/main.log")).back(), "second run");
}

}  // namespace
