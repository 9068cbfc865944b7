/*
 * Reads the DBC file found beside the executable twice, once through DBCIterator and once through
 * a python script run as a child process, and expects the same result. Each reading becomes a list
 * with one text line per signal, and the lists are compared whole, so the order of messages and
 * signals counts as much as their content. The other tests use DBCIterator alone and look at
 * names, identifiers and frame sizes.
 */
#include "Common/communication/CanProcess/DBCIterator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kDbcFile = "200v2.0.3-D2.2-ADASIS_v2_Specification.0.dbc";

// Seventeen significant digits tell any two different doubles apart, so a factor that is off in
// its last bit still shows up. The peer has to print the same form: 0.1 becomes
// 0.10000000000000001.
std::string Num(double d)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.17g", d);
    return text;
}

// A std::set iterates in sorted order, so receivers listed as B,A in the file come out as "A,B".
// An empty set gives an empty string.
std::string Join(const std::set<std::string>& names)
{
    std::string str;
    for (const std::string& name : names)
        str += (str.empty() ? "" : ",") + name;
    return str;
}

// One line per signal, in the form the python peer prints.
std::vector<std::string> Describe(const DBCIterator& dbc)
{
    std::vector<std::string> vLines;
    for (const Message& msg : dbc)
    {
        const std::string strHead = msg.getName() + " id=" + std::to_string(msg.getId()) + " size=" +
                                    std::to_string(msg.getSize()) + " from=" + msg.getFrom();
        for (const Signal& sig : msg)
        {
            // The multiplexed number is read only for a MULTIPLEXED signal; others print 0, which
            // the peer must print too.
            const int iMuxValue = sig.getMultiplexor() == Signal::MULTIPLEXED ? sig.getMultiplexedNumber() : 0;
            vLines.push_back(strHead + " | " + sig.getName() + " start=" + std::to_string(sig.getStartbit()) +
                             " len=" + std::to_string(sig.getLength()) + " order=" +
                             std::to_string(sig.getByteOrder()) + " sign=" + std::to_string(sig.getSign()) +
                             " factor=" + Num(sig.getFactor()) + " offset=" + Num(sig.getOffset()) +
                             " min=" + Num(sig.getMinimum()) + " max=" + Num(sig.getMaximum()) +
                             " unit=" + sig.getUnit() + " mux=" + std::to_string(sig.getMultiplexor()) + "/" +
                             std::to_string(iMuxValue) + " to=" + Join(sig.getTo()));
        }
    }
    return vLines;
}

std::vector<std::string> RunPeer(const std::string& strDbc)
{
    const std::string strCmd = std::string("/usr/bin/python3 ") + TAVRIN_TEST_SOURCE_DIR +
                               "/dbc_canmatrix_dump.py '" + strDbc + "' 2>/dev/null";
    std::vector<std::string> vLines;
    FILE* pipe = popen(strCmd.c_str(), "r");
    if (pipe == nullptr)
        return vLines;
    std::string strLine;
    char buf[512];
    // fgets hands over at most 511 characters, so a longer line arrives in pieces and is gathered
    // until its newline. Output after the last newline is dropped.
    while (std::fgets(buf, sizeof(buf), pipe) != nullptr)
    {
        strLine += buf;
        if (!strLine.empty() && strLine.back() == '\n')
        {
            strLine.pop_back();
            vLines.push_back(strLine);
            strLine.clear();
        }
    }
    // The script's stderr is discarded, so a failure shows here, as a nonzero status. pclose also
    // waits for the child to end.
    EXPECT_EQ(pclose(pipe), 0) << strCmd;
    return vLines;
}

// The file the program ships, as the build places it beside the executable.
std::string ShippedDbc()
{
    return std::string(TAVRIN_BIN_DIR) + "/" + kDbcFile;
}

TEST(AdasisDbcTest, ReaderAndCanmatrixAgreeOnEverySignal)
{
    const std::vector<std::string> vOurs = Describe(DBCIterator(ShippedDbc()));
    const std::vector<std::string> vPeer = RunPeer(ShippedDbc());
    // Two empty lists would compare equal, so a minimum of 61 signals is required first.
    ASSERT_GT(vOurs.size(), 60u);
    EXPECT_EQ(vOurs, vPeer);
}

// The six messages the horizon provider looks up by name, with identifiers of
// their own, clear of the vehicle-signal frames 0x320-0x32A, and standard
// 8-byte frames.
TEST(AdasisDbcTest, HoldsTheSixHorizonMessages)
{
    std::map<std::string, uint32_t> ids;
    for (const Message& msg : DBCIterator(ShippedDbc()))
    {
        EXPECT_EQ(msg.getSize(), 8u) << msg.getName();
        ids[msg.getName()] = msg.getId();
    }
    std::set<uint32_t> distinct;
    for (const char* szName : {"ADAS_Position", "ADAS_Segment", "ADAS_Stub", "ADAS_Profile_Short",
                               "ADAS_Profile_Long", "ADAS_Metadata"})
    {
        // This must come before ids[szName], which would insert a missing name with id 0.
        ASSERT_EQ(ids.count(szName), 1u) << szName;
        const uint32_t id = ids[szName];
        // 0x7FF is the highest 11-bit identifier.
        EXPECT_LE(id, 0x7FFu) << szName;
        EXPECT_TRUE(id < 0x320 || id > 0x32A) << szName;
        distinct.insert(id);
    }
    EXPECT_EQ(distinct.size(), 6u);
}

// The program reads the file by bare name from its own directory.
TEST(AdasisDbcTest, ShipsBesideTheExecutable)
{
    EXPECT_FALSE(Describe(DBCIterator(ShippedDbc())).empty());
}

}  // namespace
