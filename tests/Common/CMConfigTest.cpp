/*
 * Pins down how CMConfig turns text files into key and value pairs and converts the values on
 * reading. Tests write small files into a temporary directory, load them with a delimiter and a
 * comment marker, and query them through ReadInto, whose return value tells whether the key was
 * there. Table-driven cases cover parsing and conversion; the later tests cover absent keys,
 * missing files, merging a second file, and trimming.
 */
#include "Common/CMConfig.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>

#include "tests/support/TempDir.h"

namespace {

using testsupport::TempDir;

CMConfig Parse(const TempDir& dir, const std::string& strContent)
{
    return CMConfig(dir.WriteFile("test.ini", strContent), "=", "#");
}

struct ValueCase
{
    const char* what;
    const char* content;
    const char* key;
    const char* value;
};

TEST(CMConfigTest, ParsesKeysValuesCommentsAndContinuations)
{
    // A line without a delimiter is joined to the value above it by a newline: "k = v" followed by
    // "  b" gives "v\n  b". A blank line closes the value, so a "  b" after it is lost, while a
    // comment line leaves the value open. Only the first delimiter splits, hence "a=b=c" gives key
    // "a" and value "b=c".
    const ValueCase cases[] = {
        {"comment and blanks cut", "k = v  # c\n", "k", "v"},
        {"continuation keeps its leading blanks", "k = v\n  b\nz = 1\n", "k", "v\n  b"},
        {"last continuation without line end counts once", "k = v\n  b", "k", "v\n  b"},
        {"two continuation lines", "k = v\nb\nc\n", "k", "v\nb\nc"},
        {"blank line ends the value", "k = v\n\n  b\nz = 1\n", "k", "v"},
        {"blank line of spaces ends the value", "k = v\n   \t\n  b\n", "k", "v"},
        {"comment line neither ends nor adds", "k = v\n# note\n  b\n", "k", "v\n  b"},
        {"comment cut on a continuation", "k = v\n  b # c\n", "k", "v\n  b"},
        {"next key ends the value", "k = v\nz = w\n", "z", "w"},
        {"later key wins", "k = 1\nk = 2\n", "k", "2"},
        {"second delimiter belongs to the value", "a=b=c\n", "a", "b=c"},
        {"line starting with the delimiter", "= x\n", "", "x"},
        {"carriage returns trimmed", "k = v\r\nz = w\r\n", "k", "v"},
        {"empty value", "k =\n", "k", ""},
        {"keys are case-sensitive", "K = upper\nk = lower\n", "K", "upper"},
    };
    for (const ValueCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const CMConfig config = Parse(dir, c.content);
        // Starting from "unset" shows that an empty value is really written, and not merely left
        // as it was.
        std::string strValue = "unset";
        EXPECT_TRUE(config.ReadInto(strValue, c.key));
        EXPECT_EQ(strValue, c.value);
    }
}

TEST(CMConfigTest, LinesWithoutDelimiterAreIgnored)
{
    TempDir dir;
    // "just words" has no key before it to continue, and "  stray" follows a blank line that has
    // closed k. The last line contains a delimiter, but the marker at its start cuts it away.
    const CMConfig config = Parse(dir, "just words\nk = v\n\n  stray\n# k2 = hidden\n");
    std::ostringstream out;
    out << config;
    EXPECT_EQ(out.str(), "k = v\n");  // one entry; nothing from the other lines
}

struct BoolCase
{
    const char* value;
    bool expected;
};

TEST(CMConfigTest, ConvertsBools)
{
    // The words for false match in either case. Other text counts as true, even "off" and the
    // empty value.
    const BoolCase cases[] = {
        {"No", false}, {"n", false}, {"NONE", false}, {"false", false}, {"F", false}, {"0", false},
        {"yes", true}, {"2", true},  {"", true},      {"True", true},   {"off", true},
    };
    for (const BoolCase& c : cases)
    {
        SCOPED_TRACE(std::string("value \"") + c.value + "\"");
        TempDir dir;
        const CMConfig config = Parse(dir, std::string("b = ") + c.value + "\n");
        // Both the variable and the default start as the opposite of the expected result, so the
        // case passes only if the stored text was converted.
        bool b = !c.expected;
        EXPECT_TRUE(config.ReadInto(b, "b", !c.expected));
        EXPECT_EQ(b, c.expected);
    }
}

TEST(CMConfigTest, ConvertsNumbersLikeStreamExtraction)
{
    struct IntCase
    {
        const char* value;
        int expected;
    };
    // The longest numeric prefix counts: "12ab" gives 12 and "3.9" stops at the point. Values out
    // of range clamp to the nearest limit. Text without a number gives 0 and still returns true,
    // so the default of 555 stands in for an absent key, not for an unreadable value.
    const IntCase ints[] = {
        {"abc", 0}, {"", 0}, {"12ab", 12}, {"-42", -42}, {"+7", 7},
        {"99999999999", INT_MAX}, {"-99999999999", INT_MIN}, {"3.9", 3},
    };
    for (const IntCase& c : ints)
    {
        SCOPED_TRACE(std::string("int \"") + c.value + "\"");
        TempDir dir;
        const CMConfig config = Parse(dir, std::string("i = ") + c.value + "\n");
        int i = 555;
        EXPECT_TRUE(config.ReadInto(i, "i", 555));
        EXPECT_EQ(i, c.expected);
    }

    struct UnsignedCase
    {
        const char* value;
        unsigned int expected;
    };
    // Too large a value clamps here as well; wrapping at 32 bits would turn 99999999999 into
    // 1215752191.
    const UnsignedCase unsigneds[] = {
        {"4294967295", UINT_MAX}, {"99999999999", UINT_MAX}, {"17x", 17u}, {"x", 0u},
    };
    for (const UnsignedCase& c : unsigneds)
    {
        SCOPED_TRACE(std::string("unsigned \"") + c.value + "\"");
        TempDir dir;
        const CMConfig config = Parse(dir, std::string("u = ") + c.value + "\n");
        unsigned int u = 555;
        EXPECT_TRUE(config.ReadInto(u, "u"));
        EXPECT_EQ(u, c.expected);
    }
}

TEST(CMConfigTest, AbsentKeyGivesDefaultOrKeepsValue)
{
    TempDir dir;
    const CMConfig config = Parse(dir, "present = 3\n");

    // With a third argument, an absent key overwrites the variable with that default, here 1 with
    // 9. The form with two arguments leaves the variable alone, so 77 stays.
    int withDefault = 1;
    EXPECT_FALSE(config.ReadInto(withDefault, "absent", 9));
    EXPECT_EQ(withDefault, 9);

    std::string text = "old";
    EXPECT_FALSE(config.ReadInto(text, "absent", "fallback"));
    EXPECT_EQ(text, "fallback");

    unsigned int kept = 77;
    EXPECT_FALSE(config.ReadInto(kept, "absent"));
    EXPECT_EQ(kept, 77u);

    int present = 0;
    EXPECT_TRUE(config.ReadInto(present, "present", 9));
    EXPECT_EQ(present, 3);
}

TEST(CMConfigTest, MissingFileThrowsWithItsName)
{
    TempDir dir;
    // The bare file name is resolved against the working directory, so the test moves into an
    // empty one where no missing.ini can turn up by chance.
    testsupport::ScopedWorkingDir cwd(dir.Path());
    try
    {
        CMConfig config("missing.ini", "=", "#");
        FAIL() << "no exception";
    }
    catch (const CMConfig::File_not_found& e)
    {
        // The exception is caught by hand because the file name it carries is checked too.
        EXPECT_EQ(e.m_strFileName, "missing.ini");
    }

    CMConfig config;
    config.ReadFile(dir.WriteFile("first.ini", "a = 1\n"), "=", "#");
    EXPECT_THROW(config.ReadFile(dir / "nothere.ini", "=", "#"), CMConfig::File_not_found);
    EXPECT_TRUE(config.KeyExists("a"));  // a failed read leaves the entries
    EXPECT_FALSE(CMConfig::FileExist(dir / "nothere.ini"));
    EXPECT_TRUE(CMConfig::FileExist(dir / "first.ini"));
}

TEST(CMConfigTest, ReadFileAddsWithItsOwnDelimiterAndMarker)
{
    TempDir dir;
    CMConfig config(dir.WriteFile("a.ini", "a = 1\nshared = first\n"), "=", "#");
    // Delimiter and marker belong to the single read: with ":" and ";" the "=" in "x=y" is plain
    // text and "; note" is cut. Entries from the first file stay, except that shared is replaced
    // by the later value.
    config.ReadFile(dir.WriteFile("b.ini", "b : x=y ; note\nshared : second\n"), ":", ";");

    std::string a, b, shared;
    EXPECT_TRUE(config.ReadInto(a, "a"));
    EXPECT_TRUE(config.ReadInto(b, "b"));
    EXPECT_TRUE(config.ReadInto(shared, "shared"));
    EXPECT_EQ(a, "1");
    EXPECT_EQ(b, "x=y");
    EXPECT_EQ(shared, "second");

    config.Remove("a");
    // Removing an unknown key has no effect and does not throw.
    config.Remove("never there");
    EXPECT_FALSE(config.KeyExists("a"));
    EXPECT_TRUE(config.KeyExists("b"));

    std::ostringstream out;
    out << config;
    // Output uses the delimiter of the latest read, so entries are written with " : " although the
    // first file used "=".
    EXPECT_EQ(out.str(), "b : x=y\nshared : second\n");
}

TEST(CMConfigTest, TrimRemovesTheWhitespaceSetOnly)
{
    // Both ends hold each of the six whitespace characters, in mirrored order. The blank between a
    // and b has to survive.
    std::string s = " \t\v\r\f\n a b \n\f\r\v\t ";
    CMConfig::Trim(s);
    EXPECT_EQ(s, "a b");
    // A string of nothing but whitespace has no character to stop at and must end up empty.
    std::string blank = " \t\n";
    CMConfig::Trim(blank);
    EXPECT_EQ(blank, "");
}

}  // namespace
