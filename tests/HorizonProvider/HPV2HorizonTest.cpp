// The ADASIS v2 horizon on a built map: a straight street of 40 links along
// a parallel, a route over it built by hand, frames read from the CAN socket
// pair, the vehicle matched by the test or by the real matcher.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/CMThreadPool.h"
#include "Common/communication/CanProcess/CommonCan.h"
#include "Common/log/CMLog.h"
#include "HorizonProvider/ADASISv2Codec.h"
#include "HorizonProvider/ADASISv2FrameLayout.h"
#include "HorizonProvider/HPHorizonProvider.h"
#include "HorizonProvider/ProcMessage.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMInterface.h"
#include "tests/HorizonProvider/HPMapSuite.h"
#include "tests/HorizonProvider/HPTestRecords.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/SocketPairCanBus.h"
#include "tests/support/TestSupport.h"

namespace {

const int kLinks = 40;
const double kLon0 = 116.3;
const double kLat = 39.9;
const double kStep = 0.001;  // degrees of longitude a link, about 85 m
// The sign: on link 30, 40.6 m from its start, type 2 (sent as traffic sign).
const int kSignLink = 30;
const double kSignAlong = 40.6;

std::string NodeName(int i)
{
    return "N" + std::to_string(i);
}

std::string LinkName(int i)
{
    return NodeName(i) + NodeName(i + 1);
}

std::vector<uint32_t> Fields(uint32_t uiType, const can_frame& frame)
{
    const AV2Layout* pLayout = AV2FrameLayout(uiType);
    std::vector<uint32_t> values(pLayout->nFields);
    AV2UnpackFields(*pLayout, frame.data, values.data());
    return values;
}

uint32_t TypeOf(const can_frame& frame)
{
    return frame.data[0] >> 5;
}

class HPV2HorizonTest : public hptest::ProviderMapSuite<HPV2HorizonTest, 2>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        std::string strRoad;
        for (int i = 0; i <= kLinks; ++i)
        {
            b.NodeAt(NodeName(i), kLon0 + kStep * i, kLat);
            strRoad += (i == 0 ? "" : "-") + NodeName(i);
        }
        b.Road(strRoad);
        b.Sign("S", LinkName(kSignLink), kSignAlong, 2);
    }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_bus.IsOpen());
        GetSingleton4CommonCan()->zevra_AttachCAN(m_bus.ReleaseNodeFd());
        ASSERT_EQ(GetSingleton4CommonCan()->zevra_StartSender(), 0);
        // The send queue's worker ended with the last test's pool.
        ASSERT_EQ(GetSingleton4ProcMessage()->Start(), 0);
        testsupport::OutputCapture quiet;
        m_pProvider.reset(new HPHorizonProvider());
        ASSERT_EQ(m_pProvider->Initialize(false), 0);
    }
    void TearDown() override
    {
        CMSingleton<CMThreadPool>::DestroySingletonInstance();
        GetSingleton4CommonCan()->zevra_CANClose();
        m_pProvider.reset();
    }

    static CMPoint PointAt(double dLonSteps)
    {
        return CMPoint(kLon0 + kStep * dLonSteps, kLat);
    }
    static GeoLineKey Key(int iLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(LinkName(iLink));
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    // A successful one-leg route along the whole street, from a quarter into
    // the first link to three quarters into the last one.
    static hptest::RoutePtr StreetRoute()
    {
        hptest::RoutePtr pRoute(new RC_ROUT_CALCULATION_RESULT());
        pRoute->m_uiStatus = RC_STATUS_SUCCESS;
        RCResult* pLeg = new RCResult();
        pLeg->m_stStart.m_stPoint = PointAt(0.25);
        pLeg->m_stDest.m_stPoint = PointAt(kLinks - 0.25);
        pLeg->m_stDest.m_uiType = RC_PLACE_DEST;
        for (int i = 0; i < kLinks; ++i)
        {
            RCResultLink* pLink = new RCResultLink();
            pLink->m_stKey = RC_LINK_KEY(Key(i), true);
            pLink->m_stHead = PointAt(i);
            pLink->m_stTail = PointAt(i + 1);
            pLeg->m_vecLink.push_back(pLink);
        }
        pRoute->m_vecResult.push_back(pLeg);
        pRoute->m_vecPlace = {pLeg->m_stStart, pLeg->m_stDest};
        return pRoute;
    }
    // The vehicle at dLonSteps link lengths from N0, matched to its link,
    // with the speed it reports (m/s).
    void DriveTo(double dLonSteps, float fSpeed = 0)
    {
        _MM_MAP_MATCHING_RESULT result = hptest::MatchAt(PointAt(dLonSteps).getX(), kLat);
        result.m_stLinkKey = Key(std::min(static_cast<int>(dLonSteps), kLinks - 1));
        result.m_fSpeed = fSpeed;
        m_pProvider->UpdateMapMatchingResult(&result);
    }
    void Pass()
    {
        testsupport::OutputCapture quiet;
        EXPECT_EQ(m_pProvider->Run(), 0);
    }
    // Every frame that reaches the bus until it stays quiet for the time.
    std::vector<can_frame> Drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(60))
    {
        std::vector<can_frame> frames;
        can_frame frame;
        while (m_bus.ReadFrame(frame, quiet) == 16)
            frames.push_back(frame);
        return frames;
    }

    testsupport::SocketPairCanBus m_bus;
    std::unique_ptr<HPHorizonProvider> m_pProvider;
};

TEST_F(HPV2HorizonTest, ANewRouteStartsWithTheInvalidStubAndTakesTheNextPathIndex)
{
    auto route = [&]() {
        hptest::RoutePtr pRoute = StreetRoute();
        m_pProvider->UpdateRouteCalculationResult(pRoute.get());
        DriveTo(0.3);
        Pass();
    };
    for (int iRoute = 1; iRoute <= 56; ++iRoute)
    {
        route();
        const int iExpected = 8 + (iRoute - 1) % 55;
        ASSERT_EQ(m_pProvider->GetPathIndex() + 8, iExpected) << "route " << iRoute;
        if (iRoute > 2 && iRoute < 56)
        {
            Drain(std::chrono::milliseconds(5));
            continue;
        }
        const std::vector<can_frame> frames = Drain();
        ASSERT_GT(frames.size(), 10u) << "route " << iRoute;
        // Leftovers of the last route may precede it; from the invalid
        // STUB on every frame is of the new path.
        size_t nStub = 0;
        while (nStub < frames.size() &&
               !(frames[nStub].can_id == 0x3A2u && Fields(AV2_MSG_STUB, frames[nStub])[AV2_F_OFFSET] == 8191))
            ++nStub;
        ASSERT_LT(nStub, frames.size()) << "route " << iRoute;
        if (iRoute == 1)
        {
            EXPECT_EQ(nStub, 0u) << "the first frame on the bus";
        }
        EXPECT_EQ(Fields(AV2_MSG_STUB, frames[nStub])[AV2_F_PATH_INDEX], 0u);
        std::map<uint32_t, int> kinds;
        for (size_t i = nStub + 1; i < frames.size(); ++i)
        {
            const uint32_t uiType = TypeOf(frames[i]);
            ++kinds[uiType];
            if (uiType == AV2_MSG_METADATA)
                continue;
            EXPECT_EQ(Fields(uiType, frames[i])[AV2_F_PATH_INDEX], static_cast<uint32_t>(iExpected))
                << "route " << iRoute << " frame " << i << " type " << uiType;
        }
        EXPECT_EQ(kinds[AV2_MSG_POSITION], 1) << "route " << iRoute;
        EXPECT_EQ(kinds[AV2_MSG_METADATA], 1) << "route " << iRoute;
        EXPECT_GE(kinds[AV2_MSG_SEGMENT], 20) << "route " << iRoute;
        // Each link start once, with three point frames each (the first
        // location too), and nothing else of PROFILE LONG before the sign.
        EXPECT_EQ(kinds[AV2_MSG_PROFILE_LONG], 3 * kinds[AV2_MSG_SEGMENT]) << "route " << iRoute;
    }
}

TEST_F(HPV2HorizonTest, AHeldSignWaitsForTheLocationAtItsOffsetAndGetsItsCounterThen)
{
    hptest::RoutePtr pRoute = StreetRoute();
    m_pProvider->UpdateRouteCalculationResult(pRoute.get());
    DriveTo(0.3);
    Pass();
    EXPECT_TRUE(m_pProvider->GetHeldFrames().empty());
    std::vector<can_frame> frames = Drain();

    // Drive on in steps of a tenth of a link until the sign's frame is held,
    // then until it is released.
    int iHeldKey = -1;
    double dLon = 0.3;
    bool bReleased = false;
    for (; dLon < 15 && !bReleased; dLon += 0.1)
    {
        DriveTo(dLon);
        Pass();
        const std::vector<_LOCATION>& locations = m_pProvider->GetLocations();
        const int iSent = m_pProvider->GetSendIndex();
        ASSERT_GT(iSent, 0);
        const double dLastSent = locations[iSent - 1].m_fOffset;
        if (!m_pProvider->GetHeldFrames().empty())
        {
            ASSERT_EQ(m_pProvider->GetHeldFrames().size(), 1u);
            const int iKey = m_pProvider->GetHeldFrames().begin()->first;
            if (iHeldKey < 0)
            {
                // Keyed by its offset in whole metres: the first location of
                // its link plus the distance along it.
                int iFirst = 0;
                while (!(locations[iFirst].m_key == Key(kSignLink)))
                    ++iFirst;
                const testsupport::LonLat sign = s_builder->LandmarkPointOf("S");
                const double dOffset =
                    locations[iFirst].m_fOffset + locations[iFirst].m_point.Distance(CMPoint(sign.dLon, sign.dLat));
                EXPECT_EQ(iKey, static_cast<int>(dOffset));
                EXPECT_GT(dOffset - iKey, 0.0);
                iHeldKey = iKey;
            }
            EXPECT_EQ(iKey, iHeldKey);
            EXPECT_LT(dLastSent, iHeldKey) << "held while no location at its offset was sent";
        }
        else if (iHeldKey >= 0)
        {
            EXPECT_GE(static_cast<int>(dLastSent), iHeldKey) << "released with the location at its offset";
            bReleased = true;
        }
        std::vector<can_frame> more = Drain(std::chrono::milliseconds(20));
        frames.insert(frames.end(), more.begin(), more.end());
    }
    ASSERT_GE(iHeldKey, 0) << "the sign was never held";
    ASSERT_TRUE(bReleased);
    std::vector<can_frame> more = Drain();
    frames.insert(frames.end(), more.begin(), more.end());

    // On the bus: the sign (PROFILE LONG type 8) once, after the point
    // frames of the location that released it; the PROFILE LONG counters
    // run on by one in queue order, the sign's included.
    int iSigns = 0;
    int iPrevious = -1;
    for (const can_frame& frame : frames)
    {
        if (frame.can_id != 0x3A4u)
            continue;
        const std::vector<uint32_t> f = Fields(AV2_MSG_PROFILE_LONG, frame);
        if (iPrevious >= 0)
        {
            EXPECT_EQ(f[AV2_F_CYCLIC_COUNTER], static_cast<uint32_t>((iPrevious + 1) % 4));
        }
        iPrevious = static_cast<int>(f[AV2_F_CYCLIC_COUNTER]);
        if (f[AV2_PL_PROFILE_TYPE] == 8)
        {
            ++iSigns;
            EXPECT_EQ(f[AV2_F_OFFSET], static_cast<uint32_t>(iHeldKey));
            EXPECT_EQ(f[AV2_PL_VALUE] >> 24, 2u);
        }
    }
    EXPECT_EQ(iSigns, 1);
}

TEST_F(HPV2HorizonTest, VehicleOffsetNeverGoesBackwardsAndTheListEndsAtTheDestination)
{
    hptest::RoutePtr pRoute = StreetRoute();
    m_pProvider->UpdateRouteCalculationResult(pRoute.get());
    DriveTo(0.3);
    Pass();  // a new route's pass builds the list from its start
    DriveTo(5.0);
    Pass();
    const double dAt5 = m_pProvider->GetCurOffset();
    EXPECT_GT(dAt5, 300.0);
    Drain(std::chrono::milliseconds(5));

    // A jump back is held and logged.
    {
        testsupport::LogCapture log(GetSubLogger("HP"));
        DriveTo(4.0);
        Pass();
        EXPECT_DOUBLE_EQ(m_pProvider->GetCurOffset(), dAt5);
        EXPECT_NE(log.Joined().find("offset calculate error"), std::string::npos) << log.Joined();
    }
    // The list reaches 2000 m ahead and only grows.
    const double dAhead = m_pProvider->GetLocations().back().m_fOffset - m_pProvider->GetCurOffset();
    EXPECT_GE(dAhead, 2000.0);
    EXPECT_LT(dAhead, 2000.0 + 90.0);

    // A vehicle link missing from the scene: logged, the list stays.
    {
        testsupport::LogCapture log(GetSubLogger("HP"));
        const size_t nLocations = m_pProvider->GetLocations().size();
        _MM_MAP_MATCHING_RESULT result = hptest::MatchAt(PointAt(6).getX(), kLat);
        result.m_stLinkKey = GeoLineKey(Key(6).m_iTileId, 999, 0);
        m_pProvider->UpdateMapMatchingResult(&result);
        Pass();
        EXPECT_EQ(m_pProvider->GetLocations().size(), nLocations);
        EXPECT_NE(log.Joined().find("linkid = 999,not loaded"), std::string::npos) << log.Joined();
    }
    Drain(std::chrono::milliseconds(5));

    // Driving on to near the destination: the list ends at its projection.
    for (double dLon = 6; dLon < kLinks - 0.3; dLon += 0.5)
    {
        DriveTo(dLon);
        Pass();
        Drain(std::chrono::milliseconds(1));
    }
    DriveTo(kLinks - 0.3);
    Pass();
    EXPECT_LT(m_pProvider->GetLocations().back().m_point.Distance(PointAt(kLinks - 0.25)), 0.1);
    Drain(std::chrono::milliseconds(30));

    // The route deleted: the list is emptied and nothing more is sent.
    RC_ROUT_CALCULATION_RESULT empty;
    m_pProvider->UpdateRouteCalculationResult(&empty);
    DriveTo(kLinks - 0.2);
    Pass();
    EXPECT_TRUE(m_pProvider->GetLocations().empty());
    EXPECT_TRUE(Drain(std::chrono::milliseconds(30)).empty());
}

TEST_F(HPV2HorizonTest, PositionCarriesTheVehiclesSpeedAlsoWhenItStandsStill)
{
    // Passes follow each other at once here, and the speed of each
    // POSITION is the one the vehicle reported with that pass's position:
    // driving, braking to a stop, standing (the offset does not move), a
    // pass for a new route while standing, creeping, driving off again and
    // rolling back (the offset held, the speed's size sent).
    hptest::RoutePtr pRoute;
    struct Step
    {
        const char* szWhat;
        double dLonSteps;
        float fSpeed;
        bool bNewRoute;
    };
    const Step steps[] = {
        {"first pass", 0.3, 13.6f, true},
        {"driving", 0.5, 13.6f, false},
        {"driving", 0.7, 13.6f, false},
        {"braking", 0.8, 6.0f, false},
        {"braking", 0.85, 1.0f, false},
        {"stopped", 0.86, 0.0f, false},
        {"standing", 0.86, 0.0f, false},
        {"standing", 0.86, 0.0f, false},
        {"new route", 0.86, 0.0f, true},
        {"standing", 0.86, 0.0f, false},
        {"creeping", 0.8605, 0.3f, false},
        {"driving off", 1.0, 8.0f, false},
        {"reversing", 0.99, -1.5f, false},
    };
    for (const Step& step : steps)
    {
        if (step.bNewRoute)
        {
            pRoute = StreetRoute();
            m_pProvider->UpdateRouteCalculationResult(pRoute.get());
        }
        DriveTo(step.dLonSteps, step.fSpeed);
        Pass();
        // The sender's thread puts POSITION on the bus, the send queue the
        // frames of a new route after it.
        int iCentimetres = -1;
        can_frame frame;
        while (iCentimetres < 0 && m_bus.ReadFrame(frame, std::chrono::milliseconds(2000)) == 16)
        {
            if (frame.can_id != 0x3A0u)
                continue;
            const int iCode = static_cast<int>(Fields(AV2_MSG_POSITION, frame)[AV2_POS_SPEED]);
            ASSERT_EQ(zevra_convert_speed(iCode, &iCentimetres), 0) << step.szWhat;
        }
        ASSERT_GE(iCentimetres, 0) << step.szWhat << ": no POSITION";
        Drain(std::chrono::milliseconds(5));
        EXPECT_NEAR(iCentimetres, std::fabs(step.fSpeed) * 100.0, 10.0) << step.szWhat << " at " << step.dLonSteps;
    }
}

TEST_F(HPV2HorizonTest, ARouteLinkMissingFromTheMapIsLoggedAndSkipped)
{
    hptest::RoutePtr pRoute = StreetRoute();
    std::vector<RCResultLink*>& links = pRoute->m_vecResult.back()->m_vecLink;
    links[3]->m_stKey.m_stKey.m_usIndex = 999;  // not in the map
    m_pProvider->UpdateRouteCalculationResult(pRoute.get());
    DriveTo(0.3);
    testsupport::LogCapture log(GetSubLogger("HP"));
    Pass();
    const std::string strLog = log.Joined();
    EXPECT_NE(strLog.find("linkid = 999,not loaded"), std::string::npos) << strLog;

    // The list goes on past them, in route order.
    const std::vector<_LOCATION>& locations = m_pProvider->GetLocations();
    ASSERT_GT(locations.size(), 10u);
    EXPECT_FLOAT_EQ(locations.front().m_fOffset, 0.0f);
    for (size_t i = 1; i < locations.size(); ++i)
    {
        EXPECT_GT(locations[i].m_fOffset, locations[i - 1].m_fOffset) << i;
        EXPECT_NE(locations[i].m_key.m_usIndex, 999) << i;
    }
    EXPECT_GE(locations.back().m_fOffset, 2000.0f);
    Drain(std::chrono::milliseconds(5));
}

}  // namespace
