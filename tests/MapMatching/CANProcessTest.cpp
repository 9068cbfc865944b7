// The vehicle-signal frame codecs, checked against frames packed by Python's
// struct module (big-endian formats written in the table below).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MapMatching/CANProcess.h"
#include "tests/MapMatching/CanTestFrames.h"

namespace {

// Runs a table of codec cases through encoding, decoding and the frame check, with Python's struct
// as an independent reference for the bytes. A case supplies two factories, one for a codec with
// values set and one for a fresh codec, plus the same values as plain numbers for Python. One
// Python process packs the whole table and answers one line per case, so results are matched to
// cases by index and the order must not change in between. A second test covers the equality
// operators without any frame.
struct CodecCase
{
    const char* szName;
    canid_t uiId;
    // A codec with the values set, and a fresh one to decode into.
    std::function<std::unique_ptr<CANProcess>()> make;
    std::function<std::unique_ptr<CANProcess>()> blank;
    // The values in byte order and the struct format that packs them.
    const char* szStructFormat;
    std::vector<unsigned long long> vecValues;
    // Data bytes as hexadecimal when the case names them outright.
    const char* szHex;
    std::string strText;
    // Indexes 0 to 7 that the format leaves over: ">HI" fills six bytes, so 6 and 7 are listed.
    // The list has to agree with szStructFormat, or the byte-flip loop expects the wrong verdict.
    std::vector<int> vecUnusedBytes;
};

template <class Codec>
std::unique_ptr<CANProcess> Blank()
{
    return std::make_unique<Codec>();
}

std::vector<CodecCase> Cases()
{
    using mmtest::Raw1e7;
    return {
        {"gpstime", 0x320,
         [] {
             auto c = std::make_unique<CAN_GPSTIME>();
             c->m_usTime1 = 48879;
             // The top bit is set on purpose: the text shows 32-bit values as signed, so
             // 0x89ABCDEF reads 2309737967 - 4294967296 = -1985229329.
             c->m_uiTime2 = 0x89ABCDEFu;
             return c;
         },
         Blank<CAN_GPSTIME>, ">HI", {48879, 0x89ABCDEFull}, nullptr, "CAN_GPSTIME: 48879, -1985229329", {6, 7}},
        {"insstatus", 0x323,
         [] {
             auto c = std::make_unique<CAN_INSStatus>();
             c->m_ucStatus1 = 7;
             c->m_ucStatus2 = 200;
             c->m_ucPosStatus = 4;
             return c;
         },
         Blank<CAN_INSStatus>, ">BBB", {7, 200, 4}, nullptr, "CAN_INSStatus: 7, 200, 4", {3, 4, 5, 6, 7}},
        {"poshorizontal", 0x324,
         [] {
             auto c = std::make_unique<CAN_POSHorizontal>();
             // Latitude fills the first four bytes, yet the text names longitude first. The
             // literal hex pins this layout without relying on Python: 399000000 is 17c841c0 and
             // 1164000000 is 45613b00.
             c->m_uiLatitude = Raw1e7(39.9);
             c->m_uiLongitude = Raw1e7(116.4);
             return c;
         },
         Blank<CAN_POSHorizontal>, ">II", {399000000, 1164000000}, "17c841c045613b00",
         "CAN_POSHorizontal: 1164000000, 399000000", {}},
        {"poshorizontal_top_bit", 0x324,
         [] {
             auto c = std::make_unique<CAN_POSHorizontal>();
             c->m_uiLatitude = 0x80000000u;
             c->m_uiLongitude = 0xFFFFFFFFu;
             return c;
         },
         Blank<CAN_POSHorizontal>, ">II", {0x80000000ull, 0xFFFFFFFFull}, nullptr,
         "CAN_POSHorizontal: -1, -2147483648", {}},
        {"posaltitude", 0x325,
         [] {
             auto c = std::make_unique<CAN_POSAltitude>();
             c->m_uiAltitude = 0xFFFFFC18u;  // -1 m
             return c;
         },
         Blank<CAN_POSAltitude>, ">I", {0xFFFFFC18ull}, nullptr, "CAN_POSAltitude: -1000", {4, 5, 6, 7}},
        {"groundcoordspeed", 0x327,
         [] {
             auto c = std::make_unique<CAN_GroundCoordSpeed>();
             c->m_usVelocity1 = 1;
             // Unlike the 32-bit values, 16-bit ones appear unsigned in the text, so 0x8000 reads
             // 32768.
             c->m_usVelocity2 = 0x8000;
             c->m_usVelocity3 = 0xFFFF;
             c->m_usSpeed = 2500;
             return c;
         },
         Blank<CAN_GroundCoordSpeed>, ">HHHH", {1, 0x8000, 0xFFFF, 2500}, nullptr,
         "CAN_GroundCoordSpeed: 1, 32768, 65535, 2500", {}},
        {"attitude", 0x32A,
         [] {
             auto c = std::make_unique<CAN_Attitude>();
             c->m_usHeading = 36100;
             c->m_usAttitude2 = 300;
             c->m_usAttitude3 = 65000;
             return c;
         },
         Blank<CAN_Attitude>, ">HHH", {36100, 300, 65000}, nullptr, "CAN_Attitude: 36100, 300, 65000", {6, 7}},
    };
}

std::string Hex(const can_frame& frame)
{
    // Sixteen digits and a terminator. Each snprintf writes two digits and a zero byte, which the
    // next pass overwrites.
    char buf[17];
    for (int i = 0; i < 8; ++i)
        std::snprintf(buf + 2 * i, 3, "%02x", frame.data[i]);
    return std::string(buf, 16);
}

// The 8 data bytes of each case as Python's struct packs them (zero-padded),
// one hexadecimal line per case.
std::vector<std::string> PackedByPython(const std::vector<CodecCase>& cases)
{
    std::ostringstream cmd;
    // The script sits in single quotes for the shell, so it may use only double quotes itself.
    cmd << "/usr/bin/python3 -c 'import struct, sys\n"
           "for arg in sys.argv[1:]:\n"
           "    fmt, *vals = arg.split(\",\")\n"
           "    print(struct.pack(fmt, *[int(v) for v in vals]).ljust(8, b\"\\0\").hex())\n'";
    for (const CodecCase& c : cases)
    {
        // An argument looks like '>HI,48879,2309737967'. The quotes keep the shell from taking >
        // as a redirection.
        cmd << " '" << c.szStructFormat;
        for (unsigned long long v : c.vecValues)
            cmd << ',' << v;
        cmd << '\'';
    }
    std::vector<std::string> lines;
    FILE* pPipe = popen(cmd.str().c_str(), "r");
    if (pPipe == nullptr)
        return lines;
    char line[64];
    // A line is 16 digits and a newline, well within the buffer; substr drops the newline. If
    // Python fails to start, no lines arrive and the caller's size comparison stops the test.
    while (std::fgets(line, sizeof(line), pPipe) != nullptr)
        lines.emplace_back(std::string(line).substr(0, 16));
    pclose(pPipe);
    return lines;
}

TEST(CANProcessTest, CodecsMatchPythonStructAndRoundTrip)
{
    const std::vector<CodecCase> cases = Cases();
    const std::vector<std::string> packed = PackedByPython(cases);
    ASSERT_EQ(packed.size(), cases.size()) << "python3 struct did not answer";

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const CodecCase& c = cases[i];
        SCOPED_TRACE(c.szName);
        const std::unique_ptr<CANProcess> codec = c.make();
        EXPECT_EQ(codec->zevra_GetCanMsgID(), c.uiId);

        // Encoding clears the bytes it does not use and keeps identifier and
        // length.
        can_frame frame{};
        // Identifier 0x7FF, length 3 and the 0xFF fill differ from what encoding could plausibly
        // leave behind, so an overwritten header or an uncleared byte shows up.
        frame.can_id = 0x7FF;
        frame.can_dlc = 3;
        std::memset(frame.data, 0xFF, sizeof(frame.data));
        codec->zevra_CanMsgToBuf(frame);
        EXPECT_EQ(frame.can_id, 0x7FFu);
        EXPECT_EQ(frame.can_dlc, 3);
        EXPECT_EQ(Hex(frame), packed[i]);
        if (c.szHex != nullptr)
        {
            EXPECT_EQ(Hex(frame), c.szHex);
        }

        // Decoding the bytes gives a codec with the same values and text.
        const std::unique_ptr<CANProcess> decoded = c.blank();
        // The frame still carries the foreign identifier and length 3, so decoding and the later
        // check are expected to go by the data bytes alone.
        decoded->zevra_CanMsgFromBuf(frame);
        std::string strText;
        decoded->zevra_CanMsgToString(strText);
        EXPECT_EQ(strText, c.strText);
        can_frame again{};
        decoded->zevra_CanMsgToBuf(again);
        EXPECT_EQ(Hex(again), packed[i]);

        // The check: 1 on its own frame; a changed value byte gives 0, a
        // changed unused byte still 1.
        EXPECT_EQ(codec->zevra_CanMsgCheck(frame), 1);
        for (int b = 0; b < 8; ++b)
        {
            can_frame changed = frame;
            // Flipping one bit changes the byte whatever it held. For insstatus, byte 0 goes from
            // 07 to 17 and must fail, while byte 3 goes from 00 to 10 and must still pass.
            changed.data[b] ^= 0x10;
            const bool bUnused =
                std::find(c.vecUnusedBytes.begin(), c.vecUnusedBytes.end(), b) != c.vecUnusedBytes.end();
            EXPECT_EQ(codec->zevra_CanMsgCheck(changed), bUnused ? 1 : 0) << "byte " << b;
        }
    }
}

TEST(CANProcessTest, EqualityComparesEveryValue)
{
    CAN_GroundCoordSpeed a;
    a.m_usSpeed = 140;
    CAN_GroundCoordSpeed b = a;
    EXPECT_TRUE(a == b);
    // The copy shares the speed of 140, so this one value alone has to make the two unequal.
    b.m_usVelocity3 = 1;
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);

    CAN_INSStatus s;
    CAN_INSStatus t;
    // Only the middle of the three status values differs, which a comparison of the first and last
    // would miss.
    t.m_ucStatus2 = 1;
    EXPECT_FALSE(s == t);
}

}  // namespace
