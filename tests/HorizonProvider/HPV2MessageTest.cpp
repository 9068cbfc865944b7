// The ADASIS v2 message contents of the horizon provider, built from links
// made in the test: form of way, slope, lane widths, signs and the counter
// rewrite of held profile frames.

#include "HorizonProvider/HPHorizonProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMPath.h"
#include "HorizonProvider/ADASISv2Codec.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "MapEngine/MELink.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "NDSReader/NDSLaneWidth.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestSupport.h"

namespace {

// Unpacks one payload into a vector with one value per field of the layout. Index the result only
// with the field constants of the layout passed in, since another layout puts its fields at other
// positions.
std::vector<uint32_t> Fields(const AV2Layout& layout, const unsigned char* pData)
{
    std::vector<uint32_t> values(layout.nFields);
    AV2UnpackFields(layout, pData, values.data());
    return values;
}

// A provider that reads the shipped DBC file; no scene, no worker.
class HPV2MessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The DBC copy and the exe path are set up before the provider is constructed, so the file
        // is already in place when the provider needs it.
        m_dir.WriteFile(HP_DBC_FILE_NAME,
                        testsupport::ReadFileText(std::string(TAVRIN_BIN_DIR) + "/" + HP_DBC_FILE_NAME));
        SetExePath(m_dir.Path().c_str());
        m_pProvider.reset(new HPHorizonProvider());
        m_link.SetKey(GeoLineKey(5, 7, 0));
        m_guide.SetSpeedLimit(80);
        m_guide.SetMinimumSpeed(40);
        // The link is handed the address of the fixture's guide attribute. The speed limit test
        // depends on this: it changes m_guide later and expects the link's segment to show the new
        // limit.
        m_link.InsertAttribute(&m_guide);
        // The fraction is deliberate: the offset tests expect 1234, which truncation gives and
        // rounding (1235) would not.
        m_location.m_fOffset = 1234.7f;
        m_location.m_key = m_link.GetKey();
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<HPHorizonProvider> m_pProvider;
    MELink m_link;
    NDSGuideAttr m_guide;
    Location m_location;
};

TEST_F(HPV2MessageTest, FormOfWayByLinkTypeAndMotorway)
{
    struct Case
    {
        int iLinkType;
        bool bControlledAccess;
        bool bMotorway;
        int iFormOfWay;
    };
    // The flags do not act alike on all link types. Type 1 gives 10 with no flag set and 9 on a
    // motorway, and type 11 gives 9 with controlled access alone. Type 10 stays 4 even with both
    // flags set, while type 5 on a motorway becomes 1.
    const Case cases[] = {
        {1, false, true, 9},    // ramp on a motorway
        {11, true, false, 9},   // slip road with controlled access
        {1, false, false, 10},  // other ramp
        {0, false, false, 3},   // plain road off the motorway
        {5, false, true, 1},    // main road on a motorway
        {2, false, false, 4},   // roundabout
        {10, true, true, 4},
        {3, false, false, 8},
        {4, false, false, 11},  // service road
        {6, false, false, 5},
        {12, false, false, 5},
        {8, false, false, 14},
        {9, false, false, 14},
        {13, false, false, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HPHorizonProvider::transformFW(c.iLinkType, c.bControlledAccess, c.bMotorway), c.iFormOfWay)
            << "link type " << c.iLinkType << " controlled " << c.bControlledAccess << " motorway " << c.bMotorway;

    // The segment carries it, with the 254/255 speed limits swapped.
    m_link.SetLinkType(1);
    m_link.SetMotorway(true);
    for (const unsigned char ucLimit : {254, 255, 80})
    {
        // Limits 254 and 255 must come out exchanged and 80 unchanged, so a plain copy of the
        // limit fails on the first two rounds.
        m_guide.SetSpeedLimit(ucLimit);
        const av2_segment_t segment = m_pProvider->MakeSegment(m_link, m_location);
        EXPECT_EQ(segment.form_of_way, 9);
        EXPECT_EQ(segment.effective_speed_limit, ucLimit == 254 ? 255 : (ucLimit == 255 ? 254 : ucLimit));
        EXPECT_EQ(segment.offset, 1234);
        EXPECT_EQ(segment.plain_link, 0);
        EXPECT_EQ(segment.relative_probability, 255);
    }
}

TEST_F(HPV2MessageTest, SlopeKeepsItsSignAndLaneWidthHalvesStayInTheirBits)
{
    // Pairs of input and expected result. Values up to 125 either way are doubled, so -123 gives
    // -246; 126 and 127 leave that rule and give 302, with the sign kept.
    const int slopes[][2] = {{0, 0},      {1, 2},     {-1, -2},   {123, 246},  {-123, -246},
                             {124, 248},  {-124, -248}, {125, 250}, {-125, -250}, {126, 302},
                             {-127, -302}, {127, 302}};
    for (const auto& slope : slopes)
        EXPECT_EQ(HPHorizonProvider::transformSlope(slope[0]), slope[1]) << slope[0];
    // A steep downhill stays downhill on the wire.
    EXPECT_LT(zevra_trans_slope(HPHorizonProvider::transformSlope(-124) * 0.1), zevra_trans_slope(0));

    struct Width
    {
        short sFirst;
        short sSecond;
        int iValue;
    };
    // One input unit is 0.4 dm. Each width is truncated to whole dm and held at 31, then the
    // second goes into bits 9-5 and the first into bits 4-0. For 75 and 50 that is 30 and 20,
    // packed as 20 * 32 + 30 = 670.
    const Width widths[] = {
        {140, 140, (31 << 5) | 31},  // 56 dm each, held at 31
        {75, 50, (20 << 5) | 30},    // 3.0 m and 2.0 m
        {0, 0, 0},
        {77, 80, (31 << 5) | 30},    // 30.8 dm truncated; 32 dm held at 31
        {200, 3, (1 << 5) | 31},     // a wide first lane does not touch the second
    };
    for (const Width& w : widths)
    {
        // Starts at a value no packing can give, so a call that returns 0 without writing its
        // output still fails.
        int iValue = -1;
        EXPECT_EQ(zevra_trans_lanewidth(w.sFirst, w.sSecond, &iValue), 0);
        EXPECT_EQ(iValue, w.iValue) << w.sFirst << "/" << w.sSecond;
        EXPECT_LT(iValue, 1024);
    }
    EXPECT_EQ(zevra_trans_lanewidth(1, 1, nullptr), 1);
}

TEST_F(HPV2MessageTest, FiveLaneWidthsGiveThreeFramesTheThirdCarryingTheFifthTwice)
{
    NDSLaneWidth widths;
    const unsigned char lanes[] = {75, 70, 65, 60, 55};
    for (const unsigned char ucWidth : lanes)
    {
        widths.GetExitLaneWidthRight().emplace_back(new NDSLaneWidth::Profile{{0, ucWidth}});
        // The left lanes all get 10, which packs to 132 for a pair. The values checked below can
        // therefore come only from the right list.
        widths.GetExitLaneWidthLeft().emplace_back(new NDSLaneWidth::Profile{{0, 10}});
    }
    m_link.InsertAttribute(&widths);
    RCResultLink routeLink;
    m_location.m_pRouteLink = &routeLink;

    const std::vector<canBusElem> frames = m_pProvider->MakeLaneWidthFrames(m_link, m_location, 321);
    ASSERT_EQ(frames.size(), 3u);
    const uint32_t types[] = {18, 19, 20};
    for (size_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(frames[k].frame.can_id, 0x3A3u);
        const std::vector<uint32_t> f = Fields(g_av2ProfileShortLayout, frames[k].frame.data);
        EXPECT_EQ(f[AV2_F_MSG_TYPE], 4u);
        EXPECT_EQ(f[AV2_PS_PROFILE_TYPE], types[k]);
        EXPECT_EQ(f[AV2_F_OFFSET], 1234u);
        EXPECT_EQ(f[AV2_PS_DISTANCE], 321u);
        // The path index is sent with 8 added. With no route yet it is 54, so the frame carries
        // 62.
        EXPECT_EQ(f[AV2_F_PATH_INDEX], static_cast<uint32_t>(m_pProvider->GetPathIndex() + 8));
        const short sFirst = lanes[2 * k];
        // With five lanes the last round (k = 2) has no partner at index 5, so lane index 4 stands
        // in for both halves: 55 gives 22 twice, packed as 726. The first round pairs 75 and 70
        // into 926.
        const short sSecond = 2 * k + 1 < 5 ? lanes[2 * k + 1] : lanes[2 * k];
        int iValue = 0;
        zevra_trans_lanewidth(sFirst, sSecond, &iValue);
        EXPECT_EQ(f[AV2_PS_VALUE0], static_cast<uint32_t>(iValue)) << k;
        EXPECT_EQ(f[AV2_PS_VALUE1], static_cast<uint32_t>(iValue)) << k;
    }
    const std::vector<uint32_t> third = Fields(g_av2ProfileShortLayout, frames[2].frame.data);
    EXPECT_EQ(third[AV2_PS_VALUE0] & 31u, third[AV2_PS_VALUE0] >> 5);  // width 5 twice

    // Against digitisation the left list is read: five widths, three frames.
    routeLink.m_bDir = false;
    EXPECT_EQ(m_pProvider->MakeLaneWidthFrames(m_link, m_location, 0).size(), 3u);
    // No lane widths: no frame.
    MELink bare;
    EXPECT_TRUE(m_pProvider->MakeLaneWidthFrames(bare, m_location, 0).empty());
}

TEST_F(HPV2MessageTest, SignFramesByType)
{
    struct Case
    {
        unsigned int uiType;
        bool bFrame;
        uint32_t uiWireType;
        // The sign itself is given no value: the 80 expected for type 87 is the link's speed limit
        // from SetUp, and the other framed types expect 255. In rows without a frame the last two
        // columns are not checked.
        uint32_t uiValue;
    };
    // 106 (minimum speed) follows the sign table: no frame.
    const Case cases[] = {
        {87, true, 87, 80}, {31, true, 254, 255}, {2, true, 2, 255},     {93, true, 93, 255},
        {106, false, 0, 0}, {140, false, 0, 0},   {141, false, 0, 0},    {1, false, 0, 0},
        {255, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        NDSLandMarkSign sign;
        sign.SetSignType(c.uiType);
        sign.SetSignPosition(2);
        canBusElem elem;
        ASSERT_EQ(m_pProvider->MakeTrafficSignFrame(m_link, sign, 700, elem), c.bFrame) << c.uiType;
        if (!c.bFrame)
            continue;
        EXPECT_EQ(elem.frame.can_id, 0x3A4u);
        const std::vector<uint32_t> f = Fields(g_av2ProfileLongLayout, elem.frame.data);
        EXPECT_EQ(f[AV2_PL_PROFILE_TYPE], 8u) << c.uiType;
        EXPECT_EQ(f[AV2_F_OFFSET], 700u);
        // The 32-bit value holds the wire type in its top byte, the sign value in the next byte
        // and the position code in bits 3-1.
        EXPECT_EQ(f[AV2_PL_VALUE] >> 24, c.uiWireType) << c.uiType;
        EXPECT_EQ((f[AV2_PL_VALUE] >> 16) & 0xFF, c.uiValue) << c.uiType;
        EXPECT_EQ((f[AV2_PL_VALUE] >> 1) & 7u, 3u) << "position code + 1";
    }
    // Type 140 is classified as 5 here although it yields no frame above, so a nonzero class does
    // not by itself mean that a frame is sent.
    EXPECT_EQ(HPHorizonProvider::JudgeWarnSignProfileLType(140), 5);
    EXPECT_EQ(HPHorizonProvider::JudgeWarnSignProfileLType(106), 0);
}

TEST_F(HPV2MessageTest, ArrowIndexesMapToTheirMarkingBits)
{
    unsigned char ucBits = 0;
    // The bits do not follow the index in one run: indexes 0 to 4 go down from 16 to 1, then 5 to
    // 7 go down from 128 to 32.
    const unsigned char expected[] = {16, 8, 4, 2, 1, 128, 64, 32};
    for (int k = 0; k < 8; ++k)
    {
        unsigned char ucOne = 0;
        HPHorizonProvider::setArrowMarking(k, ucOne);
        EXPECT_EQ(ucOne, expected[k]) << k;
        // Collects all eight indexes in one byte. The final 255 shows that each call adds its own
        // bit and keeps those already set.
        HPHorizonProvider::setArrowMarking(k, ucBits);
    }
    EXPECT_EQ(ucBits, 255);
}

TEST_F(HPV2MessageTest, PathIndexCounterAndPtIndex)
{
    // Before any route the next one gets 0 (8 on the wire).
    EXPECT_EQ(m_pProvider->GetPathIndex(), 54);

    // The counter's low two bits go into bits 7-6 of byte 2, the path index
    // stays; long and short count apart, other frames get 0.
    canBusElem elem;
    // Byte 2 starts with all bits set, so it shows both that bits 7-6 are replaced and that the
    // low six survive.
    const unsigned char data[8] = {0xA0, 0, 0xFF, 0, 0, 0, 0, 0};
    ASSERT_TRUE(m_pProvider->MakeFrame(AV2_MSG_PROFILE_LONG, data, elem));
    // The counter advances before it is written, so the first frame gets 1 and the fourth wraps to
    // 0. Byte 2 then reads 0x7F, 0xBF, 0xFF, 0x3F and 0x7F.
    const unsigned char counters[] = {1, 2, 3, 0, 1};
    for (const unsigned char ucCounter : counters)
    {
        // Each round rewrites a fresh copy of the same frame, so the advancing count must come
        // from the provider and not from the frame's old bits.
        canBusElem copy = elem;
        m_pProvider->ResetProfileCyclicCounter(copy);
        EXPECT_EQ(copy.frame.data[2], (ucCounter << 6) | 0x3F);
    }
    ASSERT_TRUE(m_pProvider->MakeFrame(AV2_MSG_PROFILE_SHORT, data, elem));
    m_pProvider->ResetProfileCyclicCounter(elem);
    // Five long frames have been counted by now, yet the first short one gets 1.
    EXPECT_EQ(elem.frame.data[2], (1 << 6) | 0x3F);
    ASSERT_TRUE(m_pProvider->MakeFrame(AV2_MSG_SEGMENT, data, elem));
    m_pProvider->ResetProfileCyclicCounter(elem);
    EXPECT_EQ(elem.frame.data[2], 0x3F);

    // Three points 0.001 degree apart along a parallel (about 85 m each).
    CMLine line;
    for (int i = 0; i < 3; ++i)
    {
        const OGRPoint point(116.3 + 0.001 * i, 39.9);
        line.addPoint(&point);
    }
    // The step is measured with the points' own distance method, so the cases below stay at the
    // middle of a segment whatever the exact length is.
    const double dStep = CMPoint(116.3, 39.9).Distance(CMPoint(116.301, 39.9));
    EXPECT_EQ(HPHorizonProvider::getPtindex(line, 0), 0);
    EXPECT_EQ(HPHorizonProvider::getPtindex(line, dStep * 0.5), 0);
    EXPECT_EQ(HPHorizonProvider::getPtindex(line, dStep * 1.5), 1);
    // The line is two steps long, so 2.5 steps lies past its end and gives -1, as does an empty
    // line. Inside the line the result is the index of the point that starts the segment: 1.5
    // steps gives 1.
    EXPECT_EQ(HPHorizonProvider::getPtindex(line, dStep * 2.5), -1);
    EXPECT_EQ(HPHorizonProvider::getPtindex(CMLine(), 0), -1);
}

}  // namespace
