/*
 * Writes small ini files into a temporary directory and checks what CanVaild and loadCanName read
 * from them. The two functions are called separately on the same file, so a name is still returned
 * where CAN is switched off. The trimming helpers get a test of their own.
 */
#include "Common/communication/CanProcess/CanSettings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/support/TempDir.h"

namespace {

struct SettingsCase
{
    const char* szName;
    std::string strContent;
    bool bUsed;
    std::string strCanName;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.szName;
}

class CanSettingsTest : public ::testing::TestWithParam<SettingsCase>
{
};

TEST_P(CanSettingsTest, ReadsUseFlagAndInterfaceName)
{
    testsupport::TempDir dir;
    const std::string strFile = dir.WriteFile("config/hmiconfig.ini", GetParam().strContent);
    EXPECT_EQ(CanVaild(strFile), GetParam().bUsed);
    EXPECT_EQ(loadCanName(strFile), GetParam().strCanName);
}

// Of these values only 1 counts as used; 0, 2, yes and an empty value do not. With a repeated key
// the first one wins, and a line without an equals sign is taken whole as the value.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanSettingsTest,
    ::testing::Values(
        // Groups are ignored: the keys may sit in any group.
        SettingsCase{"UsedWithNameInGroup", "[General]\nCanUsed=1\n[Channel]\nCanName=vcan0\n", true, "vcan0"},
        SettingsCase{"Unused", "[General]\nCanUsed=0\nCanName=can1\n", false, "can1"},
        SettingsCase{"NoKeys", "[General]\nWidth=1200\n", false, ""},
        SettingsCase{"OtherNumber", "CanUsed=2\n", false, ""},
        SettingsCase{"NotANumber", "CanUsed=yes\nCanName=vcan0\n", false, "vcan0"},
        SettingsCase{"EmptyValue", "CanUsed=\nCanName=\n", false, ""},
        SettingsCase{"BlanksAndCarriageReturn", "CanUsed = 1 \r\nCanName= vcan1 \r\n", true, "vcan1"},
        SettingsCase{"FirstKeyDecides", "CanUsed=1\nCanUsed=0\nCanName=a\nCanName=b\n", true, "a"},
        SettingsCase{"NameWithoutEquals", "CanName\n", false, "CanName"}),
    [](const ::testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.szName); });

TEST(CanSettingsFileTest, MissingFileMeansUnusedAndDefaultName)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(CanVaild(dir / "config/hmiconfig.ini"));
    // The default name stands in for a missing file: a file that exists but lacks the key gives an
    // empty name, as in the case NoKeys.
    EXPECT_EQ(loadCanName(dir / "config/hmiconfig.ini"), "vcan0");
}

TEST(CanSettingsTrimTest, RemovesBlanksAtTheSidesAsked)
{
    const std::string str = " \t vcan1 \r\n";
    EXPECT_EQ(LTrim(str), "vcan1 \r\n");
    EXPECT_EQ(RTrim(str), " \t vcan1");
    EXPECT_EQ(Trim(str), "vcan1");
    EXPECT_EQ(Trim("a b"), "a b");
    // Text of nothing but blanks has no character to stop at and must come out empty.
    for (const std::string& blank : {std::string(), std::string(" \r\n\t ")})
    {
        EXPECT_EQ(LTrim(blank), "");
        EXPECT_EQ(RTrim(blank), "");
        EXPECT_EQ(Trim(blank), "");
    }
}

}  // namespace
