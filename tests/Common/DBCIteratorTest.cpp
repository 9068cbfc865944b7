/*
 * Feeds short DBC texts to DBCIterator and checks the messages and signals that come out, then
 * checks the split and trim text helpers on their own. Two tables drive most of the parsing tests:
 * one compares a whole text with its outline, one line per message, and the other checks a single
 * signal line field by field. The remaining tests cover CRLF input, the receivers of a message,
 * and reading from a file. Where a test dereferences begin() or indexes a signal, an ASSERT on the
 * contents comes first, so a parser that reads nothing fails the test instead of crashing it.
 */
#include "Common/communication/CanProcess/DBCIterator.h"
#include "Common/communication/CanProcess/DbcText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

// A compact picture of what was read: one line per message, "name id size
// sender: signal signal ...".
std::vector<std::string> Outline(const DBCIterator& dbc)
{
    std::vector<std::string> vLines;
    for (const Message& msg : dbc)
    {
        // A message without signals ends at the colon, as in "Fine 8 1 ECU1:", so it still shows
        // up in the outline.
        std::string strLine = msg.getName() + " " + std::to_string(msg.getId()) + " " +
                              std::to_string(msg.getSize()) + " " + msg.getFrom() + ":";
        for (const Signal& sig : msg)
            strLine += " " + sig.getName();
        vLines.push_back(strLine);
    }
    return vLines;
}

std::vector<std::string> OutlineOf(const std::string& strText)
{
    std::istringstream in(strText);
    // The temporary iterator lives until Outline returns, and the outline holds strings of its
    // own, so nothing refers to the parser or the stream afterwards.
    return Outline(DBCIterator(in));
}

// The indented NS_ entries include BO_TX_BU_, which begins with the same letters as a message
// line. The HeaderOnly case expects no message from any of this.
const char* const kHeader =
    "VERSION \"\"\n"
    "\n"
    "\n"
    "NS_ :\n"
    "\tNS_DESC_\n"
    "\tCM_\n"
    "\tBA_DEF_\n"
    "\tBO_TX_BU_\n"
    "\n"
    "BS_:\n"
    "\n"
    "BU_: ECU1 ECU2\n"
    "\n";

struct OutlineCase
{
    const char* szName;
    std::string strText;
    // Lines in file order; an empty list means that no message may be read.
    std::vector<std::string> vExpected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const OutlineCase& c, std::ostream* os)
{
    *os << c.szName;
}

class DbcOutlineTest : public ::testing::TestWithParam<OutlineCase>
{
};

TEST_P(DbcOutlineTest, ReadsMessagesAndTheirSignals)
{
    EXPECT_EQ(OutlineOf(GetParam().strText), GetParam().vExpected);
}

// The tail shared by the table's signal lines, from the factor to the receiver. Being a
// std::string, it lets + join it to the literals on either side.
const std::string kSig = " (1,0) [0|255] \"\" ECU2\n";

// CommentDirectlyAfter shows that a CM_ line ends the message: the SG_ text inside the comment and
// the Stray line after it are added to neither First nor Second. In
// UnreadableMessageFieldsKeepWhatWasRead the line stops after the name, without colon, size or
// sender; the expected result is the name one character short, size 0 and an empty sender, and the
// next message still reads normally. The extended identifier 2147484672 is 2147483648 + 1024, so
// bit 31 has to survive and the value must not pass through a signed 32-bit type.
INSTANTIATE_TEST_SUITE_P(
    Cases, DbcOutlineTest,
    ::testing::Values(
        OutlineCase{"HeaderOnly",
                    std::string(kHeader) + "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 10000;\n"
                                           "BA_DEF_DEF_ \"GenMsgCycleTime\" 0;\n",
                    {}},
        OutlineCase{"ThreeSignalsThenBlankLine",
                    std::string(kHeader) + "BO_ 100 Engine: 8 ECU1\n"
                                           " SG_ A : 0|8@1+" + kSig +
                        " SG_ B : 8|8@1+" + kSig + " SG_ C : 16|8@1+" + kSig +
                        "\n"
                        "BO_ 101 Brake: 2 ECU2\n"
                        " SG_ D : 0|8@1+" + kSig,
                    {"Engine 100 8 ECU1: A B C", "Brake 101 2 ECU2: D"}},
        OutlineCase{"NextMessageDirectlyAfter",
                    "BO_ 1 First: 8 ECU1\n"
                    " SG_ A : 0|8@1+" + kSig +
                        "BO_ 2 Second: 4 ECU1\n"
                        " SG_ B : 0|8@1+" + kSig + " SG_ C : 8|8@1+" + kSig,
                    {"First 1 8 ECU1: A", "Second 2 4 ECU1: B C"}},
        OutlineCase{"CommentDirectlyAfter",
                    "BO_ 1 First: 8 ECU1\n"
                    " SG_ A : 0|8@1+" + kSig +
                        "CM_ SG_ 1 A \"SG_ inside a comment\";\n"
                        " SG_ Stray : 8|8@1+" + kSig + "BO_ 2 Second: 4 ECU1\n"
                        " SG_ B : 0|8@1+" + kSig,
                    {"First 1 8 ECU1: A", "Second 2 4 ECU1: B"}},
        OutlineCase{"LastSignalWithoutLineEnd",
                    "BO_ 1 First: 8 ECU1\n"
                    " SG_ A : 0|8@1+ (1,0) [0|255] \"\" ECU2\n"
                    " SG_ B : 8|8@1+ (1,0) [0|255] \"\" ECU2",
                    {"First 1 8 ECU1: A B"}},
        OutlineCase{"ExtendedIdentifierKeptAsWritten",
                    "BO_ 2147484672 Ext: 8 ECU1\n"
                    " SG_ A : 0|8@1+" + kSig,
                    {"Ext 2147484672 8 ECU1: A"}},
        OutlineCase{"UnreadableMessageFieldsKeepWhatWasRead",
                    "BO_ 7 Short\n"
                    "BO_ 8 Fine: 1 ECU1\n",
                    {"Shor 7 0 :", "Fine 8 1 ECU1:"}},
        OutlineCase{"Empty", "", {}}),
    [](const ::testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.szName); });

// CRLF line ends read exactly like LF ones.
TEST(DBCIteratorTest, CarriageReturnLineFeedReadsLikeLineFeed)
{
    const std::string strLf = std::string(kHeader) +
                              "BO_ 100 Engine: 8 ECU1\n"
                              " SG_ Mode M : 0|4@1+ (1,0) [0|15] \"\" ECU2\n"
                              " SG_ Speed m3 : 8|16@0- (0.5,-10) [-10|100] \"km/h\" ECU2,ECU3\n"
                              "\n"
                              "BO_ 200 Gear: 1 ECU2\n"
                              " SG_ G : 0|3@1+ (1,0) [0|7] \"\" ECU1\n"
                              "\n"
                              "CM_ BO_ 100 \"engine\";\n";
    // Builds the CRLF twin from the same text by putting a carriage return before each line feed,
    // so the two inputs cannot differ in anything else.
    std::string strCrLf;
    for (char c : strLf)
    {
        if (c == '\n')
            strCrLf += '\r';
        strCrLf += c;
    }
    std::istringstream inLf(strLf), inCrLf(strCrLf);
    const DBCIterator lf(inLf), crlf(inCrLf);
    // Compared with literal text first; otherwise two equally empty results would satisfy the next
    // check. It also ensures that the first message has a signal at index 1.
    ASSERT_EQ(Outline(lf), (std::vector<std::string>{"Engine 100 8 ECU1: Mode Speed", "Gear 200 1 ECU2: G"}));
    EXPECT_EQ(Outline(crlf), Outline(lf));
    // Speed is the signal to compare because its receiver list ends the line: a carriage return
    // left in place would turn the last receiver into "ECU3\r".
    const Signal& lfSpeed = lf.begin()->getSignals()[1];
    const Signal& crlfSpeed = crlf.begin()->getSignals()[1];
    EXPECT_EQ(crlfSpeed.getUnit(), lfSpeed.getUnit());
    EXPECT_EQ(crlfSpeed.getTo(), lfSpeed.getTo());
    EXPECT_EQ(crlfSpeed.getTo(), (Signal::toList{"ECU2", "ECU3"}));
}

// Every field of a signal line, for the plain, multiplexor and multiplexed
// forms and a line that breaks off.
struct SignalCase
{
    const char* szName;
    const char* szLine;
    std::string strSigName;
    int iOrder;
    uint16_t usStart, usLength;
    int iSign;
    double dFactor, dOffset, dMin, dMax;
    std::string strUnit;
    // One of Signal::PLAIN, MULTIPLEXOR (an "M" after the name) or MULTIPLEXED ("m3").
    int iMux;
    // The number behind the "m", so 3 for "m3"; the other forms expect 0.
    uint16_t usMuxValue;
    Signal::toList receivers;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SignalCase& c, std::ostream* os)
{
    *os << c.szName;
}

class DbcSignalTest : public ::testing::TestWithParam<SignalCase>
{
};

TEST_P(DbcSignalTest, ReadsEveryField)
{
    const SignalCase& c = GetParam();
    // A signal line counts only inside a message, so a minimal BO_ line goes in front of it.
    std::istringstream in(std::string("BO_ 1 M: 8 N\n") + c.szLine + "\n");
    const DBCIterator dbc(in);
    ASSERT_EQ(std::distance(dbc.begin(), dbc.end()), 1);
    ASSERT_EQ(dbc.begin()->getSignals().size(), 1u);
    const Signal& sig = dbc.begin()->getSignals()[0];
    EXPECT_EQ(sig.getName(), c.strSigName);
    EXPECT_EQ(sig.getByteOrder(), c.iOrder);
    EXPECT_EQ(sig.getStartbit(), c.usStart);
    EXPECT_EQ(sig.getLength(), c.usLength);
    EXPECT_EQ(sig.getSign(), c.iSign);
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so decimal values
    // such as 0.1 need not match bit for bit.
    EXPECT_DOUBLE_EQ(sig.getFactor(), c.dFactor);
    EXPECT_DOUBLE_EQ(sig.getOffset(), c.dOffset);
    EXPECT_DOUBLE_EQ(sig.getMinimum(), c.dMin);
    EXPECT_DOUBLE_EQ(sig.getMaximum(), c.dMax);
    EXPECT_EQ(sig.getUnit(), c.strUnit);
    EXPECT_EQ(sig.getMultiplexor(), c.iMux);
    EXPECT_EQ(sig.getMultiplexedNumber(), c.usMuxValue);
    EXPECT_EQ(sig.getTo(), c.receivers);
}

// In "8|12@1-" the start bit is 8, the length 12, the 1 after the @ means little endian and the
// minus means signed; "@0+" gives big endian and unsigned. BreaksOff stops after "12|4": the
// fields read so far stay, and the rest are expected as big endian, unsigned, zero and empty. Its
// factor is therefore 0, not 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DbcSignalTest,
    ::testing::Values(
        SignalCase{"PlainIntelSigned", " SG_ Temp : 8|12@1- (0.1,-40) [-40|215] \"degC\" ECU2,ECU3", "Temp",
                   Signal::LITTLE_ENDIAN_ORDER, 8, 12, Signal::SIGNED_SIGN, 0.1, -40, -40, 215, "degC",
                   Signal::PLAIN, 0, {"ECU2", "ECU3"}},
        SignalCase{"Multiplexor", " SG_ Mode M : 7|3@0+ (1,0) [0|7] \"\" ECU2", "Mode", Signal::BIG_ENDIAN_ORDER, 7,
                   3, Signal::UNSIGNED_SIGN, 1, 0, 0, 7, "", Signal::MULTIPLEXOR, 0, {"ECU2"}},
        SignalCase{"Multiplexed", " SG_ Lon m3 : 39|32@0+ (1E-007,-180) [-180|180] \"deg\" ECU2", "Lon",
                   Signal::BIG_ENDIAN_ORDER, 39, 32, Signal::UNSIGNED_SIGN, 1e-7, -180, -180, 180, "deg",
                   Signal::MULTIPLEXED, 3, {"ECU2"}},
        SignalCase{"BreaksOff", " SG_ Cut : 12|4", "Cut", Signal::BIG_ENDIAN_ORDER, 12, 4, Signal::UNSIGNED_SIGN, 0,
                   0, 0, 0, "", Signal::PLAIN, 0, {}}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.szName); });

TEST(DBCIteratorTest, MessageReceiversAreListedOnce)
{
    std::istringstream in("BO_ 1 M: 8 N\n"
                          " SG_ A : 0|8@1+ (1,0) [0|255] \"\" ECU2,ECU3\n"
                          " SG_ B : 8|8@1+ (1,0) [0|255] \"\" ECU3,ECU4\n");
    const DBCIterator dbc(in);
    ASSERT_EQ(std::distance(dbc.begin(), dbc.end()), 1);
    // ECU3 receives both signals but appears once. The result is a std::set, so it is in sorted
    // order and not in the order of the file.
    EXPECT_EQ(dbc.begin()->getTo(), (std::set<std::string>{"ECU2", "ECU3", "ECU4"}));
}

TEST(DBCIteratorTest, ReadsAFileByNameAndNothingForAMissingOne)
{
    testsupport::TempDir dir;
    const std::string strPath = dir.WriteFile("bus.dbc", "BU_: A\n\nBO_ 5 Msg: 8 A\n SG_ S : 0|8@1+ (1,0) [0|1] \"\" A\n");
    EXPECT_EQ(Outline(DBCIterator(strPath)), (std::vector<std::string>{"Msg 5 8 A: S"}));
    // The directory exists and only the file is absent. Construction must not throw, and the
    // result is an empty range.
    const DBCIterator missing(dir / "absent.dbc");
    EXPECT_EQ(missing.begin(), missing.end());
}

struct SplitCase
{
    std::string strText;
    std::vector<std::string> vPieces;
};

TEST(DbcTextTest, SplitReadsPiecesLikeLineReads)
{
    // A separator at the end adds no empty piece, as with std::getline: "a,b," gives two pieces.
    // An empty piece at the start or in the middle is kept, so ",a" also gives two.
    const SplitCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a,b", {"a", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {"a,,b", {"a", "", "b"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(split(c.strText, ','), c.vPieces) << "\"" << c.strText << "\"";

    // The overload that takes a vector appends to it without clearing it, so "x" stays in front,
    // and it returns a reference to that same vector.
    std::vector<std::string> vPieces{"x"};
    EXPECT_EQ(&split("y,z", ',', vPieces), &vPieces);
    EXPECT_EQ(vPieces, (std::vector<std::string>{"x", "y", "z"}));
}

TEST(DbcTextTest, TrimRemovesTheGivenCharactersAtBothEnds)
{
    // A lone quote is both the first and the last character and must leave an empty string; the
    // quote inside a"b stays, as it is at neither end.
    const std::pair<std::string, std::string> cases[] = {
        {"\"km/h\"", "km/h"}, {"\"\"", ""}, {"\"", ""}, {"a\"b", "a\"b"}, {"", ""},
    };
    for (const auto& c : cases)
    {
        // trim changes its argument as well as returning the result, so it works on a copy and
        // both are checked.
        std::string str = c.first;
        EXPECT_EQ(trim(str, "\""), c.second) << c.first;
        EXPECT_EQ(str, c.second);
    }
}

}  // namespace
