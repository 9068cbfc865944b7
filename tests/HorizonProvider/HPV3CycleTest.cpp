// The ADASIS v3 provider's cycle without a map: envelopes, counters, path
// identifiers, the look-ahead window and profile control.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/HPV3Envelope.h"
#include "HorizonProvider/HProvider_V3.h"
#include "tests/support/Geodesy.h"
#include "tests/support/LogCapture.h"

namespace {

using adasis_v3::v3_MessageOnBus;

v3_MessageOnBus ProfileEnvelope(adasis_v3::v3_eMessageType eType, int iEntries, bool bRetransmission)
{
    adasis_v3::v3_ProfileMessage message;
    for (int i = 0; i < iEntries; ++i)
        message.add_m_vprofiles()->set_m_bisretransmission(bRetransmission);
    v3_MessageOnBus envelope;
    EXPECT_TRUE(HPV3MakeEnvelope(5, eType, message, envelope));
    return envelope;
}

TEST(HPV3Envelope, WrapsTheSerialisedMessageWithItsSize)
{
    adasis_v3::v3_PathControlMessage inner;
    inner.set_m_iidfirst(8);
    v3_MessageOnBus envelope;
    ASSERT_TRUE(HPV3MakeEnvelope(42, adasis_v3::MessageType_PathControl, inner, envelope));
    EXPECT_EQ(envelope.m_icycliccounter(), 42u);
    EXPECT_EQ(envelope.m_emessagetype(), adasis_v3::MessageType_PathControl);
    EXPECT_EQ(envelope.m_imessagebuffersize(), envelope.m_messagebuffer().size());
    adasis_v3::v3_PathControlMessage back;
    ASSERT_TRUE(back.ParseFromString(envelope.m_messagebuffer()));
    EXPECT_EQ(back.m_iidfirst(), 8u);
}

TEST(HPV3Envelope, ReadsRetransmissionRequestsFromProfileEnvelopesOnly)
{
    struct Case
    {
        adasis_v3::v3_eMessageType eType;
        int iEntries;
        bool bFlag;
        int iExpected;
    };
    const Case cases[] = {
        {adasis_v3::MessageType_Profile, 1, true, 1},   {adasis_v3::MessageType_Profile, 2, false, 0},
        {adasis_v3::MessageType_Profile, 0, true, -1},  {adasis_v3::MessageType_Position, 1, true, -1},
        {adasis_v3::MessageType_GlobalData, 1, true, -1}, {adasis_v3::MessageType_ProfileControl, 1, true, -1},
        {adasis_v3::MessageType_PathControl, 1, true, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HPV3ReadRetransmission(ProfileEnvelope(c.eType, c.iEntries, c.bFlag)), c.iExpected)
            << "type " << c.eType << " entries " << c.iEntries;

    v3_MessageOnBus garbage;
    garbage.set_m_emessagetype(adasis_v3::MessageType_Profile);
    garbage.set_m_messagebuffer(std::string("\xff\xff\xff", 3));
    EXPECT_EQ(HPV3ReadRetransmission(garbage), -1);
}

TEST(HPV3Envelope, CyclicCounterWrapsFrom100000To1)
{
    EXPECT_EQ(HPV3NextCyclicCounter(0), 1u);
    EXPECT_EQ(HPV3NextCyclicCounter(1), 2u);
    EXPECT_EQ(HPV3NextCyclicCounter(99999), 100000u);
    EXPECT_EQ(HPV3NextCyclicCounter(100000), 1u);
}

TEST(HPV3Envelope, DegreesBecomeTruncatedUnits)
{
    EXPECT_EQ(HPV3DegreesToUnits(0.0), 0);
    EXPECT_EQ(HPV3DegreesToUnits(90.0), 1073741824);
    EXPECT_EQ(HPV3DegreesToUnits(-0.0000001), -1);
}

// The ends of the range: 180 degrees is one unit beyond the largest value.
TEST(HPV3Envelope, DegreesAtAndBeyondTheEndsSaturate)
{
    struct Case
    {
        double dDegrees;
        int32_t iUnits;
    };
    const Case cases[] = {
        {180.0, INT32_MAX},          {179.9999, 2147482454},
        {179.99999999, INT32_MAX},   {-179.99999999, -2147483647},
        {-180.0, INT32_MIN},         {-179.9999, -2147482454},
        {360.0, INT32_MAX},          {-360.0, INT32_MIN},
        {1e300, INT32_MAX},          {-1e300, INT32_MIN},
        {std::nan(""), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HPV3DegreesToUnits(c.dDegrees), c.iUnits) << c.dDegrees;
}

class HPV3CycleTest : public ::testing::Test
{
protected:
    HPV3CycleTest()
        : m_provider([this](const v3_MessageOnBus& envelope) { m_sent.push_back(envelope); })
    {
    }

    // Groups of dLength metres back to back.
    static std::vector<HPLaneGroupInfo> Groups(size_t uiCount, float fLength)
    {
        std::vector<HPLaneGroupInfo> groups(uiCount);
        for (size_t i = 0; i < uiCount; ++i)
        {
            groups[i].m_stKey = ME_LANE_SECTION_KEY(GeoLineKey(1, static_cast<unsigned short>(i + 1), 0), 1);
            groups[i].m_fOffset = fLength * static_cast<float>(i);
            groups[i].m_fLength = fLength;
        }
        return groups;
    }
    std::vector<adasis_v3::v3_eMessageType> Types() const
    {
        std::vector<adasis_v3::v3_eMessageType> types;
        for (const v3_MessageOnBus& envelope : m_sent)
            types.push_back(envelope.m_emessagetype());
        return types;
    }
    std::vector<unsigned> ProfileInstances() const
    {
        std::vector<unsigned> ids;
        for (const v3_MessageOnBus& envelope : m_sent)
        {
            if (envelope.m_emessagetype() != adasis_v3::MessageType_Profile)
                continue;
            adasis_v3::v3_ProfileMessage message;
            EXPECT_TRUE(message.ParseFromString(envelope.m_messagebuffer()));
            ids.push_back(message.m_vprofiles(0).m_iinstanceid());
        }
        return ids;
    }

    std::vector<v3_MessageOnBus> m_sent;
    HProvider_V3 m_provider;
};

TEST_F(HPV3CycleTest, PathIdentifiersRunFrom8To54ThenFrom0)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 48; ++i)
    {
        m_provider.CreatePathID();
        ids.push_back(m_provider.GetPathID());
    }
    EXPECT_EQ(ids.front(), 8u);
    EXPECT_EQ(ids[46], 54u);
    EXPECT_EQ(ids[47], 0u);
}

TEST_F(HPV3CycleTest, VehicleInGroup3AtFirstStepControlsGroups0To2AndSendsTheWindow)
{
    // 20 groups of 300 m: from group 3 (900 m) the window reaches the first
    // group that starts more than 1999.99 m ahead, group 10 (3000 m).
    m_provider.SetPathLaneGroups(Groups(20, 300.0f));
    m_provider.StepWindow(3, 90000);
    ASSERT_FALSE(m_sent.empty());
    EXPECT_EQ(m_sent.front().m_emessagetype(), adasis_v3::MessageType_ProfileControl);
    adasis_v3::v3_ProfileControlMessage control;
    ASSERT_TRUE(control.ParseFromString(m_sent.front().m_messagebuffer()));
    ASSERT_EQ(control.m_ivaluearraynum(), 3u);
    EXPECT_EQ(control.m_vvalues(0).m_ioffset(), 0u);
    EXPECT_EQ(control.m_vvalues(1).m_ioffset(), 30000u);
    EXPECT_EQ(control.m_vvalues(2).m_ioffset(), 60000u);
    EXPECT_EQ(ProfileInstances(), (std::vector<unsigned>{3, 4, 5, 6, 7, 8, 9, 10}));

    // Staying in group 3 sends nothing; moving on to group 4 controls group
    // 3 and adds the groups that came within reach.
    m_sent.clear();
    m_provider.StepWindow(3, 95000);
    EXPECT_TRUE(m_sent.empty());
    m_provider.StepWindow(4, 120000);
    EXPECT_EQ(Types().front(), adasis_v3::MessageType_ProfileControl);
    EXPECT_EQ(ProfileInstances(), (std::vector<unsigned>{11}));

    // Back to an earlier group: no control, no profile.
    m_sent.clear();
    m_provider.StepWindow(2, 70000);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HPV3CycleTest, APathOfOneLaneGroupSendsItsProfileOnce)
{
    m_provider.SetPathLaneGroups(Groups(1, 50.0f));
    m_provider.StepWindow(0, 100);
    EXPECT_EQ(ProfileInstances(), (std::vector<unsigned>{0}));
    m_sent.clear();
    m_provider.StepWindow(0, 200);
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HPV3CycleTest, LastGroupInTheWindowStopsTheProfiles)
{
    m_provider.SetPathLaneGroups(Groups(3, 100.0f));
    m_provider.StepWindow(0, 0);
    EXPECT_EQ(ProfileInstances(), (std::vector<unsigned>{0, 1, 2}));
    m_sent.clear();
    m_provider.StepWindow(1, 15000);
    EXPECT_EQ(Types(), (std::vector<adasis_v3::v3_eMessageType>{adasis_v3::MessageType_ProfileControl}));
}

TEST_F(HPV3CycleTest, CounterAdvancesEveryCycleAlsoWithoutAVehicle)
{
    m_provider.SetPathLaneGroups(Groups(3, 100.0f));
    _MM_MAP_MATCHING_RESULT atZero;
    atZero.m_stPoint = CMPoint(0.0, 39.9);
    m_provider.SetMMResult(atZero);
    m_provider.CalcSendDataV3();
    m_provider.CalcSendDataV3();
    EXPECT_EQ(m_provider.GetCyclicCounter(), 2u);
    EXPECT_TRUE(m_sent.empty());  // longitude exactly 0: neither position nor profile
}

TEST(HPV3Offset, VehicleOffsetInThePath)
{
    HPLaneGroupInfo group;
    group.m_fOffset = 100.0f;
    group.m_fLength = 50.0f;
    HPLaneGroupInfo first;  // the path's first group, at the start place
    first.m_fLength = 50.0f;
    struct Case
    {
        uint32_t n;
        const HPLaneGroupInfo* pGroup;
        double dInLane, dLaneLength, dStart;
        uint32_t uiExpected;
    };
    const Case cases[] = {
        {1, &group, 20.0, 40.0, 0.0, 12500},  // 100 m + half of 50 m
        {1, &group, 0.0, 0.0, 0.0, 10000},    // a lane of no length: the group's start
        {0, &first, 30.0, 40.0, 10.0, 3333},  // two thirds of 50 m past the start
        {0, &first, 5.0, 40.0, 10.0, 0},      // behind the start place: 0
        {0, &first, 10.0, 10.0, 10.0, 0},     // lane length equals the start offset
        {0, &group, 20.0, 40.0, 0.0, 12500},  // a first group 100 m on (a start without lanes)
    };
    for (const Case& c : cases)
        EXPECT_EQ(HProvider_V3::OffsetInPath(c.n, *c.pGroup, c.dInLane, c.dLaneLength, c.dStart), c.uiExpected)
            << c.n << " " << c.dInLane << " " << c.dLaneLength << " " << c.dStart;
}

TEST(HPV3Offset, VehicleOffsetInAPieceOfTheLane)
{
    // A waypoint 40 m into a 100 m lane: group 3 (100 m on, 40 m long) ends
    // there and group 4 (140 m on, 60 m long) takes the rest.
    HPLaneGroupInfo before, after;
    before.m_fOffset = 100.0f;
    before.m_fLength = 40.0f;
    after.m_fOffset = 140.0f;
    after.m_fLength = 60.0f;
    HPLaneGroupInfo first;  // the path's first group, at the start place
    first.m_fLength = 40.0f;
    struct Case
    {
        uint32_t n;
        const HPLaneGroupInfo* pGroup;
        double dInLane, dFrom, dTo;
        uint32_t uiExpected;
    };
    const Case cases[] = {
        {3, &before, 20.0, 0.0, 40.0, 12000},   // 100 m + 20 m
        {4, &after, 40.0, 40.0, 100.0, 14000},  // at the waypoint: group 4's start
        {4, &after, 70.0, 40.0, 100.0, 17000},  // half of 60 m past it
        {4, &after, 70.0, 70.0, 70.0, 14000},   // a piece of no length: the group's start
        {0, &first, 30.0, 10.0, 50.0, 2000},    // the path's first group counts from the start place
        {0, &first, 5.0, 10.0, 50.0, 0},        // behind the start place: 0
        {0, &before, 30.0, 10.0, 50.0, 12000},  // a first group 100 m on (a start without lanes)
    };
    for (const Case& c : cases)
        EXPECT_EQ(HProvider_V3::OffsetInPiece(c.n, *c.pGroup, c.dInLane, c.dFrom, c.dTo), c.uiExpected)
            << c.n << " " << c.dInLane << " " << c.dFrom << " " << c.dTo;
}

TEST(HPV3Heading, SegmentBearingIsTheAzimuthOnTheEllipsoid)
{
    // Steps of a few hundred metres from 116.3 E, 39.9 N: diagonals, along
    // a parallel, along a meridian.
    const CMPoint a(116.3, 39.9);
    const std::pair<double, double> steps[] = {{0.002, 0.0015}, {0.0005, 0.002}, {-0.002, 0.001},
                                               {0.001, -0.002}, {0.002, 0.0},    {0.0, -0.002}};
    std::vector<double> args;
    for (const auto& step : steps)
    {
        args.insert(args.end(), {a.getY(), a.getX(), a.getY() + step.second, a.getX() + step.first});
    }
    const std::vector<double> azimuths = testsupport::RunGeographicLib(
        "for i in range(0, len(a), 4):\n"
        "    print(Geodesic.WGS84.Inverse(a[i], a[i + 1], a[i + 2], a[i + 3])[\"azi1\"] % 360)\n",
        args);
    ASSERT_EQ(azimuths.size(), std::size(steps)) << "GeographicLib under /usr/bin/python3";
    for (size_t i = 0; i < azimuths.size(); ++i)
    {
        const CMPoint b(a.getX() + steps[i].first, a.getY() + steps[i].second);
        EXPECT_NEAR(HProvider_V3::SegmentBearing(a, b), azimuths[i], 0.005) << "step " << i;
    }
    // The plane of degrees is some degrees off on a diagonal.
    const CMPoint b(a.getX() + steps[0].first, a.getY() + steps[0].second);
    EXPECT_GT(std::fabs(ToNDSAngle(CalcAngle(a, b)) - azimuths[0]), 5.0);
    EXPECT_TRUE(std::isnan(HProvider_V3::SegmentBearing(a, a)));
}

TEST(HPV3Heading, GroundLinkAngleTakesThePlanesErrorOutOfTheLinkAngle)
{
    const CMPoint a(116.3, 39.9), b(116.302, 39.9015);
    const float fPlane = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
    const double dGround = HProvider_V3::SegmentBearing(a, b);
    EXPECT_NEAR(HProvider_V3::GroundLinkAngle(fPlane, a, b), dGround, 1e-3);
    // Against the link's direction, turned by 180 and not folded.
    EXPECT_NEAR(HProvider_V3::GroundLinkAngle(fPlane + 180.0f, a, b), dGround + 180.0, 1e-3);
    // North: nothing to take out.
    const CMPoint north(116.3, 39.902);
    EXPECT_NEAR(HProvider_V3::GroundLinkAngle(0.0f, a, north), 0.0, 1e-6);
    EXPECT_EQ(HProvider_V3::GroundLinkAngle(33.0f, a, a), 33.0f);
}

}  // namespace

namespace {

TEST_F(HPV3CycleTest, RequestIsWithdrawnByAFalseAndDroppedWithoutARoute)
{
    const auto request = [](bool bOn) {
        adasis_v3::v3_ProfileMessage message;
        message.add_m_vprofiles()->set_m_bisretransmission(bOn);
        v3_MessageOnBus envelope;
        HPV3MakeEnvelope(1, adasis_v3::MessageType_Profile, message, envelope);
        return envelope;
    };
    m_provider.SetRetransmissionMsg(request(true));
    EXPECT_TRUE(m_provider.GetRetransmissionStatus());
    // Other envelope types change nothing.
    v3_MessageOnBus position = request(false);
    position.set_m_emessagetype(adasis_v3::MessageType_Position);
    m_provider.SetRetransmissionMsg(position);
    EXPECT_TRUE(m_provider.GetRetransmissionStatus());
    m_provider.SetRetransmissionMsg(request(false));
    EXPECT_FALSE(m_provider.GetRetransmissionStatus());

    m_provider.SetRetransmissionMsg(request(true));
    RC_ROUT_CALCULATION_RESULT noRoute;
    m_provider.Step(noRoute, false, _MM_MAP_MATCHING_RESULT());
    EXPECT_FALSE(m_provider.GetRetransmissionStatus());
    EXPECT_EQ(m_provider.GetPathID(), 7u);
    EXPECT_TRUE(m_sent.empty());
}

// A run of requests gives one line on arrival and one when served (or
// dropped without a route) a second; the next line counts those held back.
TEST_F(HPV3CycleTest, RetransmissionsAreLoggedOnArrivalAndWhenServedOnceASecond)
{
    adasis_v3::v3_ProfileMessage message;
    message.add_m_vprofiles()->set_m_bisretransmission(true);
    v3_MessageOnBus request;
    HPV3MakeEnvelope(1, adasis_v3::MessageType_Profile, message, request);
    RC_ROUT_CALCULATION_RESULT noRoute;
    RC_ROUT_CALCULATION_RESULT route;  // one leg without links: a path without lane groups
    route.m_vecResult.push_back(new RCResult());
    route.m_vecPlace.resize(2);

    testsupport::LogCapture log(GetSubLogger("HP"));
    const auto lines = [&log](const std::string& strText) {
        std::vector<std::string> found;
        for (const std::string& line : log.Messages())
            if (line.find(strText) != std::string::npos)
                found.push_back(line);
        return found;
    };
    for (int i = 0; i < 20; ++i)
        m_provider.SetRetransmissionMsg(request);
    m_provider.Step(noRoute, false, _MM_MAP_MATCHING_RESULT());  // dropped
    for (int i = 0; i < 5; ++i)
    {
        m_provider.SetRetransmissionMsg(request);
        m_provider.Step(route, false, _MM_MAP_MATCHING_RESULT());  // served
    }
    EXPECT_EQ(m_provider.GetPathID(), 12u);
    EXPECT_EQ(lines("asked for a retransmission"),
              (std::vector<std::string>{"ADASIS v3: the receiver asked for a retransmission"}));
    EXPECT_EQ(lines("ADASIS v3: retransmission"),
              (std::vector<std::string>{"ADASIS v3: retransmission dropped: no route"}));

    std::this_thread::sleep_for(std::chrono::milliseconds(1050));
    m_provider.SetRetransmissionMsg(request);
    m_provider.Step(route, false, _MM_MAP_MATCHING_RESULT());
    EXPECT_EQ(lines("asked for a retransmission").back(),
              "ADASIS v3: the receiver asked for a retransmission (24 more requests since the last line)");
    EXPECT_EQ(lines("ADASIS v3: retransmission").back(),
              "ADASIS v3: retransmission served, path 13 sent again (5 more since the last line)");
    EXPECT_EQ(lines("ADASIS v3").size(), 4u);
    route.clear();
}

}  // namespace
