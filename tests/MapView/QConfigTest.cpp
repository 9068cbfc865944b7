/*
 * Checks how QConfig creates, completes, reads and rewrites config/hmiconfig.ini. Each test runs
 * in its own temporary working directory, because QConfig is given no path and finds the file
 * relative to the current one. Constructing a QConfig is the step that touches the disk, so a test
 * prepares the file first, constructs the object, then compares both the getters and the bytes
 * left behind. The expected text of a new file is also the base for the user file in the rewrite
 * test, and two outside readers, QSettings and Python's configparser, cross-check the format.
 */
#include "MapView/QConfig.h"

#include <sys/stat.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <QSettings>
#include <QString>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using testsupport::ReadFileText;
using testsupport::ScopedWorkingDir;
using testsupport::TempDir;

// The file a first start writes: seven groups, seventeen keys, in this order.
const char* const kNewFile =
    "[InitPosition]\n"
    "Lon=446728187\n"
    "Lat=115303416\n"
    "Alt=0\n"
    "Heading=0\n"
    "\n"
    "[Display]\n"
    "MaxDispRegion=1600\n"
    "MaxTreeCount=50\n"
    "ShowGPS=false\n"
    "UseCar=true\n"
    "MaxLevel=13\n"
    "AngleBias=0\n"
    "\n"
    "[Channel]\n"
    "RAW_INS=RAW_INS\n"
    "INS300C58=INS300C58\n"
    "\n"
    "[Communicate]\n"
    "RecvType=0\n"
    "\n"
    "[Version]\n"
    "Test=false\n"
    "\n"
    "[Debug]\n"
    "SaveRoute=false\n"
    "SaveSimulationLog=false\n"
    "\n"
    "[CAN]\n"
    "CanName=vcan0\n";

// Cuts at each newline and drops the newline itself. Blank lines inside the text are kept as empty
// strings, but a final newline adds no extra entry: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> vLines;
    size_t nStart = 0;
    while (nStart < strText.size())
    {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        vLines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return vLines;
}

int Count(const std::string& strText, const std::string& strPart)
{
    int n = 0;
    // The search resumes one character after the last hit, not after its end, so hits may overlap.
    // Patterns such as "\nLat=-7\n" need this: two such lines in a row share the newline between
    // them.
    for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1))
        ++n;
    return n;
}

// group/key=value lines as Python's configparser reads the file.
std::vector<std::string> ReadWithConfigparser(const std::string& strFile)
{
    const std::string strCmd = std::string("/usr/bin/python3 ") + TAVRIN_TEST_SOURCE_DIR +
                               "/ini_configparser_dump.py '" + strFile + "'";
    std::string strOut;
    FILE* pipe = popen(strCmd.c_str(), "r");
    // An empty result cannot equal the caller's expected list, so a pipe that fails to open still
    // fails the test.
    if (pipe == nullptr)
        return {};
    char buf[512];
    // A line longer than the buffer arrives in several pieces; joining them before splitting keeps
    // it whole.
    while (std::fgets(buf, sizeof(buf), pipe) != nullptr)
        strOut += buf;
    // A non-zero status means the script failed, which is reported even if it had already printed
    // some lines.
    EXPECT_EQ(pclose(pipe), 0) << strCmd;
    return SplitLines(strOut);
}

class QConfigTest : public ::testing::Test
{
protected:
    std::string File() const { return m_dir / "config/hmiconfig.ini"; }
    std::string Write(const std::string& strContent) const
    {
        return m_dir.WriteFile("config/hmiconfig.ini", strContent);
    }

    TempDir m_dir;
    // Must stay declared after m_dir: it is initialised from that directory's path, and members
    // are destroyed in reverse order, so it goes before the directory object does.
    ScopedWorkingDir m_cwd{m_dir.Path()};
};

TEST_F(QConfigTest, FirstStartWritesEveryKeyInOrderReadableByConfigparser)
{
    m_dir.WriteFile("config/keep.txt", "");  // the config folder exists
    const QConfig config;

    EXPECT_EQ(kNewFile, ReadFileText(File()));
    const std::vector<std::string> expected = {
        "InitPosition/Lon=446728187", "InitPosition/Lat=115303416", "InitPosition/Alt=0",
        "InitPosition/Heading=0",     "Display/MaxDispRegion=1600", "Display/MaxTreeCount=50",
        "Display/ShowGPS=false",      "Display/UseCar=true",        "Display/MaxLevel=13",
        "Display/AngleBias=0",        "Channel/RAW_INS=RAW_INS",    "Channel/INS300C58=INS300C58",
        "Communicate/RecvType=0",     "Version/Test=false",         "Debug/SaveRoute=false",
        "Debug/SaveSimulationLog=false", "CAN/CanName=vcan0"};
    EXPECT_EQ(expected, ReadWithConfigparser(File()));

    // The defaults themselves.
    double dLon = 0, dLat = 0, dAlt = 1, dHeading = 1;
    // Altitude and heading start at 1 because their defaults are 0; a getter that left them
    // untouched would otherwise pass.
    config.getInitPosition(dLon, dLat, dAlt, dHeading);
    EXPECT_EQ(446728187.0, dLon);
    EXPECT_EQ(115303416.0, dLat);
    EXPECT_EQ(0.0, dAlt);
    EXPECT_EQ(0.0, dHeading);
    EXPECT_FALSE(config.IsSaveRoute());
    EXPECT_FALSE(config.IsSaveSimulationLog());
    EXPECT_TRUE(config.isUseCarPostion());
    EXPECT_EQ(13, config.getMaxLevel());
    EXPECT_EQ(1600.0, config.getMaxDispRegion());
    EXPECT_EQ(50, config.getMaxTreeNode());
    EXPECT_EQ(QString("vcan0"), config.getCANName());
}

TEST_F(QConfigTest, NewFileValuesAreTheSettingsStoreOwnTexts)
{
    // Qt's own INI writer, given the same values, writes the same value texts.
    const QConfig config;
    const std::string strQt = m_dir / "qt.ini";
    {
        // The inner block ends the settings object's life before the file is read, since QSettings
        // writes pending values out in its destructor.
        QSettings settings(QString::fromStdString(strQt), QSettings::IniFormat);
        settings.setValue("InitPosition/Lon", 446728187.0);
        settings.setValue("Display/MaxDispRegion", 1600.0);
        settings.setValue("Display/AngleBias", 0.0);
        settings.setValue("Display/UseCar", true);
        settings.setValue("Debug/SaveRoute", false);
        settings.setValue("Display/MaxTreeCount", 50);
        settings.setValue("CAN/CanName", QString("vcan0"));
    }
    const std::string strOurs = ReadFileText(File());
    for (const std::string& strLine : SplitLines(ReadFileText(strQt)))
    {
        if (!strLine.empty() && strLine[0] != '[')
        {
            // Only whole lines are compared, as the two writers may order keys differently. The
            // added newline stops a prefix from matching, such as MaxTreeCount=50 within
            // MaxTreeCount=500.
            EXPECT_NE(std::string::npos, strOurs.find(strLine + "\n")) << strLine;
        }
    }
}

TEST_F(QConfigTest, NewFileInAMissingConfigFolder)
{
    // Nothing has made the config folder here, so the constructor has to create it as well as the
    // file.
    const QConfig config;
    EXPECT_EQ(kNewFile, ReadFileText(File()));
}

// The cases below fill this by position, so a new or moved field means changing every case.
struct ReadCase
{
    const char* pszName;
    const char* pszFile;
    // What the object reads.
    double dLon;
    bool bUseCar;
    int iMaxTreeCount;
    double dAngleBias;
    int iMaxLevel;
};

// GoogleTest finds this overload by its name and prints the case name in failure messages instead
// of the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << c.pszName;
}

class QConfigReadTest : public QConfigTest, public ::testing::WithParamInterface<ReadCase>
{
};

TEST_P(QConfigReadTest, ReadsValuesAndCompletesMissingKeys)
{
    const ReadCase& c = GetParam();
    Write(c.pszFile);
    const QConfig config;

    double dLon = 0, dLat = 0, dAlt = 0, dHeading = 0;
    config.getInitPosition(dLon, dLat, dAlt, dHeading);
    EXPECT_EQ(c.dLon, dLon);
    EXPECT_EQ(c.bUseCar, config.isUseCarPostion());
    EXPECT_EQ(c.iMaxTreeCount, config.getMaxTreeNode());
    EXPECT_EQ(c.dAngleBias, config.getAngleBias());
    EXPECT_EQ(c.iMaxLevel, config.getMaxLevel());

    // Every key is in the file afterwards; the values read stay as they were.
    QSettings settings(QString::fromStdString(File()), QSettings::IniFormat);
    // The case files use only known keys, so the total is 17 only if the missing ones were added
    // and no stray key was written.
    EXPECT_EQ(17, settings.allKeys().size());
    // Needed beside the value check below: a missing key also converts to 0, which is what
    // MissingAngleBias expects.
    EXPECT_TRUE(settings.contains("Display/AngleBias"));
    EXPECT_EQ(c.dAngleBias, settings.value("Display/AngleBias").toDouble());
}

// A default applies only when the key is absent. UseCarFalse has no Lon and gets 446728187, while
// in Unconvertible "12x" gives 0, not 12 or 50, and the empty MaxLevel gives 0, not 13. The names
// become part of the test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Files, QConfigReadTest,
    ::testing::Values(
        // A Display group without AngleBias gains it with 0; the rest is kept.
        ReadCase{"MissingAngleBias",
                 "[InitPosition]\nLon=446000000\nLat=1\nAlt=2\nHeading=3\n"
                 "[Display]\nMaxDispRegion=800\nMaxTreeCount=7\nShowGPS=true\nUseCar=true\nMaxLevel=8\n",
                 446000000, true, 7, 0.0, 8},
        ReadCase{"UseCarFalse", "[Display]\nUseCar=false\nAngleBias=1.5\n", 446728187, false, 50, 1.5, 13},
        // Values that do not convert take the conversion's fallback.
        ReadCase{"Unconvertible", "[InitPosition]\nLon=abc\n[Display]\nMaxTreeCount=12x\nMaxLevel=\n",
                 0, true, 0, 0.0, 0}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.pszName); });

// A complete file with other start values and a user line at the top.
std::string UserFile()
{
    std::string strFile = std::string("CanUsed=1\n") + kNewFile;
    const std::string strPosition = "Lon=446728187\nLat=115303416\nAlt=0\nHeading=0\n";
    // The position block must occur verbatim in kNewFile; if the two drift apart, find returns
    // npos and replace throws.
    return strFile.replace(strFile.find(strPosition), strPosition.size(), "Lon=1\nLat=2\nAlt=3\nHeading=4\n");
}

TEST_F(QConfigTest, SetOrgPositionRewritesThePositionLinesOnly)
{
    const std::string strUserFile = UserFile();
    Write(strUserFile);
    QConfig config;
    EXPECT_EQ(strUserFile, ReadFileText(File()));  // complete: nothing rewritten

    struct stat before {};
    ASSERT_EQ(0, stat(File().c_str(), &before));
    config.setOrgPosition(446728187.9, 115303416.2, 12.5, 90.25);

    std::string strExpected = strUserFile;
    // 28 is the length of the four old lines, 6 + 6 + 6 + 10 characters with their newlines.
    strExpected.replace(strExpected.find("Lon=1\nLat=2\nAlt=3\nHeading=4\n"), 28,
                        "Lon=446728187\nLat=115303416\nAlt=12.5\nHeading=90.25\n");
    EXPECT_EQ(strExpected, ReadFileText(File()));

    // The file was replaced as a whole (a new file renamed over the old), not
    // truncated and rewritten in place.
    struct stat after {};
    ASSERT_EQ(0, stat(File().c_str(), &after));
    // Writing in place would keep the inode number. The new file exists alongside the old one
    // until the rename, so its number has to differ.
    EXPECT_NE(before.st_ino, after.st_ino);

    // The running object keeps the old start position.
    double dLon = 0, dLat = 0, dAlt = 0, dHeading = 0;
    config.getInitPosition(dLon, dLat, dAlt, dHeading);
    EXPECT_EQ(1.0, dLon);
    EXPECT_EQ(4.0, dHeading);

    // The next start reads the new one, and the user line stays.
    const QConfig next;
    next.getInitPosition(dLon, dLat, dAlt, dHeading);
    EXPECT_EQ(446728187.0, dLon);
    EXPECT_EQ(115303416.0, dLat);
    EXPECT_EQ(12.5, dAlt);
    EXPECT_EQ(90.25, dHeading);
    // Offset 0 checks that the user line is still the first one, not merely present somewhere.
    EXPECT_EQ(0u, ReadFileText(File()).find("CanUsed=1\n"));
}

TEST_F(QConfigTest, UserLineSurvivesCompletion)
{
    Write("CanUsed=1\n[CAN]\nCanName=can1\n");
    const QConfig config;
    EXPECT_EQ(QString("can1"), config.getCANName());
    const std::string strText = ReadFileText(File());
    EXPECT_NE(std::string::npos, strText.find("CanUsed=1\n")) << strText;
    EXPECT_NE(std::string::npos, strText.find("CanName=can1\n")) << strText;
    // Shows that the file really was completed, so the user line survived a rewrite and not just a
    // read.
    EXPECT_NE(std::string::npos, strText.find("AngleBias=0\n")) << strText;
}

TEST_F(QConfigTest, SetOrgPositionOnMissingFileDoesNothing)
{
    m_dir.WriteFile("config/keep.txt", "");
    {
        const QConfig config;  // creates the file ...
    }
    ASSERT_EQ(0, std::remove(File().c_str()));  // ... which then goes away
    // Constructing again recreates the file, so it is removed a second time while this object is
    // alive; the removal succeeding proves it was there.
    QConfig config;
    ASSERT_EQ(0, std::remove(File().c_str()));
    config.setOrgPosition(1, 2, 3, 4);
    struct stat st {};
    EXPECT_NE(0, stat(File().c_str(), &st));
}

TEST_F(QConfigTest, SetOrgPositionFormats)
{
    // Truncation toward zero, %g with six significant digits, the tests made
    // on every line whatever its group; missing lines are not added.
    Write("[A]\nLat=0\nHeading=0\n[B]\nLat=5\nLatency=7\n");
    // Completion adds an InitPosition group with all four position keys before the rewrite, which
    // accounts for the third Lat and the second Heading counted below.
    QConfig config;
    config.setOrgPosition(-12.9, -7.9, 1234567.0, 0.000012345);
    const std::string strText = ReadFileText(File());
    EXPECT_EQ(3, Count(strText, "\nLat=-7\n")) << strText;  // groups A, B and InitPosition
    EXPECT_EQ(2, Count(strText, "\nHeading=1.2345e-05\n")) << strText;
    EXPECT_EQ(1, Count(strText, "\nLatency=7\n")) << strText;
    // Rounding down would give -13 here.
    EXPECT_NE(std::string::npos, strText.find("Lon=-12\n")) << strText;
    EXPECT_NE(std::string::npos, strText.find("Alt=1.23457e+06\n")) << strText;
}

}  // namespace
