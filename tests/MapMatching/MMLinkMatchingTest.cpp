// Link matching on small maps: the models, the thresholds, route preference
// and the off-course test, ties, and roads across a tile border beside the
// display's own lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/log/CMLog.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/MapMatching/MMTestMap.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OutputCapture.h"
#include "tools/ndsgen/BmdWriter.h"

using mmtest::GeodesicDirect;
using mmtest::GeodesicRequest;
using mmtest::LinkMiddle;
using mmtest::Position;

namespace {

class MMLinkMatchingTest : public mmtest::MatchingMap
{
protected:
    static void SetUpTestSuite()
    {
        mmtest::MatchingMap::SetUpTestSuite();
        ASSERT_EQ(DM_Initialize(), 0);
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        mmtest::MatchingMap::TearDownTestSuite();
    }

    // A matcher of its own (no worker), fresh in the search model.
    static std::unique_ptr<MMMapMatching> NewMatcher()
    {
        std::unique_ptr<MMMapMatching> pMatcher(new MMMapMatching());
        EXPECT_EQ(pMatcher->Initialize(false), 0);
        return pMatcher;
    }

    // Hands the position in and runs one cycle; true when it published.
    static bool Cycle(MMMapMatching& matcher, const _MM_VEHICLE_POSITION& position)
    {
        testsupport::OutputCapture quiet;
        matcher.SetVehiclePosition(&position);
        return matcher.Run();
    }

    // A route of one leg over the named links, each along its digitisation.
    static RC_ROUT_CALCULATION_RESULT* NewRoute(const std::vector<std::string>& links)
    {
        RC_ROUT_CALCULATION_RESULT* pRoute = new RC_ROUT_CALCULATION_RESULT();
        pRoute->m_uiStatus = RC_STATUS_SUCCESS;
        RCResult* pLeg = new RCResult();
        for (const std::string& name : links)
        {
            RCResultLink* pLink = new RCResultLink();
            pLink->m_stKey = RC_LINK_KEY(Key(name), true);
            pLeg->m_vecLink.push_back(pLink);
        }
        pRoute->m_vecResult.push_back(pLeg);
        return pRoute;
    }
};

TEST_F(MMLinkMatchingTest, TwoWayLinkDrivenAgainstItsDigitisation)
{
    const size_t nSegments = mmtest::LinkShape(Key("BA")).size() - 1;
    for (size_t segment : {size_t(0), nSegments - 1})
    {
        SCOPED_TRACE(segment);
        const CMPoint onLink = mmtest::PointOnLink(Key("BA"), segment, 0.4);
        const std::vector<CMPoint> points = GeodesicDirect({{onLink, 0, 5.0}});
        ASSERT_EQ(points.size(), 1u);
        std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
        ASSERT_TRUE(Cycle(*pMatcher, Position(points[0], 90)));
        const _MM_MAP_MATCHING_RESULT& result = pMatcher->GetCurResult();
        EXPECT_TRUE(result.m_bValid);
        EXPECT_EQ(result.m_stLinkKey, Key("BA"));
        EXPECT_EQ(result.m_iModel, MM_MODEL_TRACK);
        EXPECT_FALSE(result.m_bDir);
        EXPECT_FLOAT_EQ(result.m_fLinkAngle, 450);
        EXPECT_EQ(result.m_iSegment, static_cast<int>(segment));
        EXPECT_NEAR(result.m_stMatchedPoint.Distance(onLink), 0, 0.05);
        EXPECT_EQ(result.GetPoint(), points[0]);

        // The next position along the road is tracked on the same link.
        const std::vector<CMPoint> next = GeodesicDirect({{points[0], 90, 15.0}});
        ASSERT_TRUE(Cycle(*pMatcher, Position(next[0], 90)));
        EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("BA"));
        EXPECT_EQ(pMatcher->GetModel(), MM_MODEL_TRACK);
    }
}

// A heading above 360 takes part in no angle test: the link is taken along
// its digitisation, not reversed by 361 read as 1 degree.
TEST_F(MMLinkMatchingTest, NoHeadingNeverReversesTheLink)
{
    const std::vector<CMPoint> points = GeodesicDirect({{LinkMiddle(Key("BA")), 0, 5.0}});
    std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
    _MM_MAP_MATCHING_RESULT result;
    {
        testsupport::OutputCapture quiet;
        result = pMatcher->SeekMMRoadInfo(points[0], 361, 13, false);
    }
    ASSERT_TRUE(result.m_bValid);
    EXPECT_EQ(result.m_stLinkKey, Key("BA"));
    EXPECT_TRUE(result.m_bDir);
    EXPECT_FLOAT_EQ(result.m_fLinkAngle, 270);
}

// Positions whose coordinates are no numbers or lie outside the box are
// refused with one log line for a run of them; headings that are no numbers,
// infinite or above 360 count as none, and the result says 361.
TEST_F(MMLinkMatchingTest, BadPositionsAreLoggedOncePerRunAndBadHeadingsCountAsNone)
{
    const double dNaN = std::numeric_limits<double>::quiet_NaN();
    const double dInf = std::numeric_limits<double>::infinity();
    const CMPoint good = GeodesicDirect({{LinkMiddle(Key("BA")), 0, 5.0}})[0];
    const CMPoint bad[] = {CMPoint(dNaN, 39.9), CMPoint(116.3, dInf), CMPoint(-dInf, 39.9), CMPoint(1e308, 1e308),
                           CMPoint(181, 91)};
    std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
    testsupport::LogCapture log(GetSubLogger("MM"));
    for (int run = 0; run < 2; ++run)
    {
        for (const CMPoint& point : bad)
        {
            EXPECT_FALSE(Cycle(*pMatcher, Position(point, 90)));
        }
        EXPECT_EQ(static_cast<size_t>(run + 1), log.Messages().size()) << log.Joined();
        EXPECT_TRUE(Cycle(*pMatcher, Position(good, 270)));
    }
    EXPECT_NE(std::string::npos, log.Joined().find("refused")) << log.Joined();

    _MM_MAP_MATCHING_RESULT none;
    {
        testsupport::OutputCapture quiet;
        none = pMatcher->SeekMMRoadInfo(good, 361, 13, false);
    }
    ASSERT_TRUE(none.m_bValid);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();
    for (float fHeading : {fNaN, fInf, -fInf, 99999.0f})
    {
        _MM_MAP_MATCHING_RESULT result;
        {
            testsupport::OutputCapture quiet;
            result = pMatcher->SeekMMRoadInfo(good, fHeading, 13, false);
        }
        EXPECT_TRUE(result.m_bValid) << fHeading;
        EXPECT_EQ(361.0f, result.m_fHeading) << fHeading;
        EXPECT_EQ(none.m_stLinkKey, result.m_stLinkKey) << fHeading;
        EXPECT_EQ(none.m_bDir, result.m_bDir) << fHeading;
    }
}

TEST_F(MMLinkMatchingTest, TwentyMetreThresholdOnEverySide)
{
    struct Side
    {
        const char* szName;
        const char* szLink;
        double dAzimuth;    // from the link's middle to the position
        float fHeading;     // along the link
    };
    const Side sides[] = {
        {"north", "BA", 0, 90},
        {"south", "BA", 180, 270},
        {"east", "CD", 90, 0},
        {"west", "CD", 270, 180},
    };
    std::vector<GeodesicRequest> requests;
    for (const Side& side : sides)
    {
        const CMPoint middle = LinkMiddle(Key(side.szLink));
        requests.push_back({middle, side.dAzimuth, 19.9});
        requests.push_back({middle, side.dAzimuth, 20.1});
    }
    const std::vector<CMPoint> points = GeodesicDirect(requests);
    ASSERT_EQ(points.size(), requests.size());
    for (size_t i = 0; i < std::size(sides); ++i)
    {
        SCOPED_TRACE(sides[i].szName);
        {
            std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
            EXPECT_TRUE(Cycle(*pMatcher, Position(points[2 * i], sides[i].fHeading)));
            EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key(sides[i].szLink));
        }
        {
            std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
            EXPECT_FALSE(Cycle(*pMatcher, Position(points[2 * i + 1], sides[i].fHeading)));
            EXPECT_FALSE(pMatcher->GetCurResult().m_bValid);
            EXPECT_EQ(pMatcher->GetVehiclePosition().m_stPoint, points[2 * i + 1]) << "the raw point";
            EXPECT_EQ(pMatcher->GetModel(), MM_MODEL_SEARCH);
        }
    }
}

TEST_F(MMLinkMatchingTest, UncertainStatusLeavesMotorwaysOut)
{
    const std::vector<CMPoint> points = GeodesicDirect({{LinkMiddle(Key("MN")), 0, 5.0}});
    {
        std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
        EXPECT_FALSE(Cycle(*pMatcher, Position(points[0], 90, 7)));
        EXPECT_FALSE(pMatcher->GetCurResult().m_bValid);
    }
    {
        std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
        EXPECT_TRUE(Cycle(*pMatcher, Position(points[0], 90, 11)));
        EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("MN"));
    }
}

// Tracking the motorway, then a position 15 m off it with an uncertain
// status: the track attempt finds the motorway too far, the search finds
// nothing (motorways left out), and the step fails: the link of the failed
// track attempt is not published.
TEST_F(MMLinkMatchingTest, FailedTrackAttemptLeavesNoLink)
{
    const CMPoint middle = LinkMiddle(Key("MN"));
    const std::vector<CMPoint> points = GeodesicDirect({{middle, 0, 3.0}, {middle, 0, 15.0}});
    std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
    ASSERT_TRUE(Cycle(*pMatcher, Position(points[0], 90, 11)));
    ASSERT_EQ(pMatcher->GetModel(), MM_MODEL_TRACK);
    _MM_VEHICLE_POSITION off = Position(points[1], 90, 7);
    _MM_MAP_MATCHING_RESULT result;
    EXPECT_FALSE(pMatcher->MapMatching(off, result, 20));
    EXPECT_FALSE(result.m_bValid);
    EXPECT_FALSE(result.m_stLinkKey.IsInit());
    EXPECT_EQ(result.m_iModel, MM_MODEL_SEARCH);
    EXPECT_EQ(pMatcher->GetModel(), MM_MODEL_SEARCH);
}

TEST_F(MMLinkMatchingTest, RouteLinkWinsAndOffCourseOutlivesTheRoute)
{
    // Between the parallel roads: 2 m north of PQ, 8 m south of RS.
    const CMPoint middlePQ = LinkMiddle(Key("PQ"));
    const std::vector<CMPoint> points =
        GeodesicDirect({{middlePQ, 0, 2.0}, {middlePQ, 180, 2.0}, {middlePQ, 0, 5.0}});
    std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();

    std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(NewRoute({"RS"}));
    pMatcher->SetRCResult(pRoute.get());
    pRoute->clear();  // the matcher keeps a copy of its own
    ASSERT_TRUE(Cycle(*pMatcher, Position(points[0], 90)));
    EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("RS")) << "the route link 8 m away wins";
    EXPECT_FALSE(pMatcher->GetCurResult().m_bOffCourse);
    EXPECT_NEAR(pMatcher->GetCurResult().m_stMatchedPoint.Distance(points[0]), 8.0, 0.1);

    // Without a route the nearest link wins again, and the off-course test
    // measures against the remembered route link: 12 m away, off course.
    RC_ROUT_CALCULATION_RESULT empty;
    pMatcher->SetRCResult(&empty);
    testsupport::OutputCapture out;
    const _MM_VEHICLE_POSITION farFromRoute = Position(points[1], 90);
    pMatcher->SetVehiclePosition(&farFromRoute);
    EXPECT_TRUE(pMatcher->Run());
    const std::string strOut = out.Stop();
    EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("PQ"));
    EXPECT_TRUE(pMatcher->GetCurResult().m_bOffCourse);
    const size_t pos = strOut.find("noMatchIDis:");
    ASSERT_NE(pos, std::string::npos) << strOut;
    EXPECT_NEAR(std::strtod(strOut.c_str() + pos + 12, nullptr), 12.0, 0.2) << strOut;

    // 5 m from the remembered link: on course, still measured.
    testsupport::OutputCapture out2;
    const _MM_VEHICLE_POSITION near = Position(points[2], 90);
    pMatcher->SetVehiclePosition(&near);
    EXPECT_TRUE(pMatcher->Run());
    const std::string strOut2 = out2.Stop();
    EXPECT_FALSE(pMatcher->GetCurResult().m_bOffCourse);
    EXPECT_NE(strOut2.find("noMatchIDis:"), std::string::npos);
}

TEST_F(MMLinkMatchingTest, RouteLinkTooFarOrTurnedAwayDoesNotWin)
{
    struct Case
    {
        const char* szName;
        double dNorthOfPQ;  // metres; RS lies 10 m north of PQ
        float fHeading;
    };
    const Case cases[] = {
        {"11 m away", -1.0, 90},
        {"heading 50 degrees off", 2.0, 140},
    };
    const CMPoint middlePQ = LinkMiddle(Key("PQ"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        const std::vector<CMPoint> points =
            GeodesicDirect({{middlePQ, c.dNorthOfPQ >= 0 ? 0.0 : 180.0, std::abs(c.dNorthOfPQ)}});
        std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
        std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(NewRoute({"RS"}));
        pMatcher->SetRCResult(pRoute.get());
        pRoute->clear();
        EXPECT_TRUE(Cycle(*pMatcher, Position(points[0], c.fHeading)));
        EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("PQ"));
    }
}

// A one-shot match with a heading moves the worker's scene far away, so the
// tiles of the track candidates go; back on the road the matcher tracks
// again on links of the reloaded tiles (ASan guards the old pointers).
TEST_F(MMLinkMatchingTest, TrackCandidatesSurviveAMoveOfTheWorkerScene)
{
    const CMPoint onLink = mmtest::PointOnLink(Key("BA"), 0, 0.5);
    const std::vector<CMPoint> points = GeodesicDirect({{onLink, 0, 3.0}, {onLink, 270, 10.0}});
    std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
    ASSERT_TRUE(Cycle(*pMatcher, Position(points[0], 270)));
    ASSERT_EQ(pMatcher->GetModel(), MM_MODEL_TRACK);
    {
        testsupport::OutputCapture quiet;
        EXPECT_FALSE(pMatcher->SeekMMRoadInfo(CMPoint(118.3, 39.9), 90, 13, false).m_bValid);
    }
    const std::vector<CMPoint> next = GeodesicDirect({{points[1], 0, 3.0}});
    ASSERT_TRUE(Cycle(*pMatcher, Position(next[0], 270)));
    EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("BA"));
    EXPECT_EQ(pMatcher->GetModel(), MM_MODEL_TRACK);
    EXPECT_TRUE(pMatcher->GetCurResult().m_bDir);
}

TEST_F(MMLinkMatchingTest, IdleCyclesPublishNothingAndOffMapPositionsKeepTheLastResult)
{
    const std::vector<CMPoint> points = GeodesicDirect({{LinkMiddle(Key("CD")), 90, 4.0}});
    std::unique_ptr<MMMapMatching> pMatcher = NewMatcher();
    ASSERT_TRUE(Cycle(*pMatcher, Position(points[0], 0)));
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(pMatcher->Run());

    struct Case
    {
        const char* szName;
        CMPoint point;
    };
    const Case cases[] = {
        {"no road near", CMPoint(116.2, 39.8)},
        {"outside the coordinate box", CMPoint(10.0, 10.0)},
        {"zero point", CMPoint()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.szName);
        EXPECT_FALSE(Cycle(*pMatcher, Position(c.point, 0)));
        EXPECT_EQ(pMatcher->GetCurResult().m_stLinkKey, Key("CD"));
        EXPECT_EQ(pMatcher->GetVehiclePosition().m_stPoint, c.point);
    }
}

// A street stored as two links on one line across a tile border, both open
// both ways: VU starts on the border at V, so its first piece (in V's tile)
// is a point and the road lies in its second piece, in U's tile; its twin UV
// lies in U's tile and ranks first among equally near links. The display
// block draws every link once more as a line bent to its right (the two of
// the street bulge apart) and each tile a footpath and a service road that
// no road has.
class MMLinkMatchingBorderTest : public testsupport::BuiltMapSuite<MMLinkMatchingBorderTest>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("U", 0, 0, 0.8, 0.5).Node("V", 1, 0, 0.0, 0.5);
        b.Road("U-V");
        b.Road("V-U");
    }
    static testsupport::NdsTestMap::Tweak MapTweak()
    {
        return [](ndsgen::MapPlan& plan) {
            std::string strError;
            if (ndsgen::BuildBmdTiles(s_builder->Network(), plan, strError) != 0)
                throw std::runtime_error(strError);
        };
    }

protected:
    static void SetUpTestSuite()
    {
        BuiltMapSuite::SetUpTestSuite();
        ASSERT_EQ(DM_Initialize(), 0);
    }
    static void TearDownTestSuite()
    {
        DM_Destroy();
        BuiltMapSuite::TearDownTestSuite();
    }
    // The display's scene over both tiles, so that the tiles carry the
    // display's lines while the matcher works.
    void SetUp() override
    {
        testsupport::OutputCapture quiet;
        m_pDisplay = DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(0.1, 0.1));
        ASSERT_NE(m_pDisplay, nullptr);
        m_pDisplay->MoveTo(Point("V"));
    }
    void TearDown() override
    {
        testsupport::OutputCapture quiet;
        DM_FreeMapScene(m_pDisplay);
    }

    static CMPoint Point(const std::string& strNode)
    {
        const testsupport::LonLat p = s_builder->PointOf(strNode);
        return CMPoint(p.dLon, p.dLat);
    }
    static bool IsLink(const GeoLineKey& key, const std::string& strLink)
    {
        const LinkKey link = s_builder->LinkKeyOf(strLink);
        return key.m_iTileId == link.m_iTileId && key.m_usIndex == link.m_usIndex;
    }
    // Hands the position in and runs one cycle; what it wrote to standard
    // output in out, true when it published.
    static bool Cycle(MMMapMatching& matcher, const _MM_VEHICLE_POSITION& position, std::string& out)
    {
        testsupport::OutputCapture capture;
        matcher.SetVehiclePosition(&position);
        const bool bPublished = matcher.Run();
        out = capture.Stop();
        return bPublished;
    }

    DMMapScene* m_pDisplay = nullptr;
};

TEST_F(MMLinkMatchingBorderTest, ARouteLinkStartingOnTheBorderIsFollowedOverItsWholeLength)
{
    std::unique_ptr<MMMapMatching> pMatcher(new MMMapMatching());
    ASSERT_EQ(pMatcher->Initialize(false), 0);
    RC_ROUT_CALCULATION_RESULT route;
    route.m_uiStatus = RC_STATUS_SUCCESS;
    RCResult* pLeg = new RCResult();
    RCResultLink* pLink = new RCResultLink();
    const LinkKey vu = s_builder->LinkKeyOf("VU");
    pLink->m_stKey = RC_LINK_KEY(GeoLineKey(vu.m_iTileId, vu.m_usIndex, 0), true);
    pLeg->m_vecLink.push_back(pLink);
    route.m_vecResult.push_back(pLeg);
    pMatcher->SetRCResult(&route);
    route.clear();

    // West from V to U on the street's line, 20 cycles, the first at V.
    const CMPoint v = Point("V");
    const CMPoint u = Point("U");
    ASSERT_DOUBLE_EQ(u.getY(), v.getY());
    const int nSteps = 20;
    for (int i = 0; i < nSteps; ++i)
    {
        SCOPED_TRACE(i);
        const double k = static_cast<double>(i) / nSteps;
        const CMPoint at(v.getX() + (u.getX() - v.getX()) * k, v.getY());
        std::string strOut;
        ASSERT_TRUE(Cycle(*pMatcher, Position(at, 270), strOut));
        const _MM_MAP_MATCHING_RESULT& result = pMatcher->GetCurResult();
        EXPECT_TRUE(IsLink(result.m_stLinkKey, "VU")) << result.m_stLinkKey.m_iTileId << "-"
                                                       << result.m_stLinkKey.m_usIndex << "-"
                                                       << result.m_stLinkKey.m_usOrdinal;
        EXPECT_FALSE(result.m_bOffCourse);
        EXPECT_EQ(strOut.find("noMatchIDis:"), std::string::npos) << strOut;
        EXPECT_NEAR(result.m_stMatchedPoint.Distance(at), 0.0, 0.01);
    }

    // 15 m north of the street's middle: the route link is too far to be
    // preferred, and the off-course distance is measured to its road, not to
    // its first piece at V.
    const std::vector<CMPoint> off = GeodesicDirect(
        {{CMPoint((u.getX() + v.getX()) / 2, v.getY()), 0, 15.0}});
    std::string strOut;
    ASSERT_TRUE(Cycle(*pMatcher, Position(off[0], 270), strOut));
    EXPECT_TRUE(pMatcher->GetCurResult().m_bOffCourse);
    const size_t pos = strOut.find("noMatchIDis:");
    ASSERT_NE(pos, std::string::npos) << strOut;
    EXPECT_NEAR(std::strtod(strOut.c_str() + pos + 12, nullptr), 15.0, 0.2) << strOut;
}

// A line only the display block has is drawn, not driven on: neither the
// worker nor a one-shot match takes it for a road (its key would name link
// 65535 of its tile); the link panel's test match still shows what is drawn.
TEST_F(MMLinkMatchingBorderTest, TheDisplaysOwnLinesAreNoRoads)
{
    // The middle of U's tile's footpath (a display line of link type 9,
    // pedestrian), far from every road.
    const unsigned short usDisplayLine = 0xFFFF;  // the link index of a display line's key
    const MELink* pFootpath = nullptr;
    for (const auto& entry : m_pDisplay->GetLinks())
    {
        if (entry.first.m_usIndex == usDisplayLine && entry.first.m_iTileId == s_builder->TileOf("U") &&
            entry.second->GetLinkType() == 9)
            pFootpath = entry.second;
    }
    ASSERT_NE(pFootpath, nullptr);
    const CMLine& shape = *pFootpath->GetShapePoints();
    const CMPoint a(shape.getX(0), shape.getY(0));
    const CMPoint b(shape.getX(1), shape.getY(1));
    const CMPoint middle((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
    for (const char* szRoad : {"UV", "VU"})
    {
        const MELink* pRoad = m_pDisplay->FindLink(GeoLineKey(s_builder->LinkKeyOf(szRoad).m_iTileId,
                                                              s_builder->LinkKeyOf(szRoad).m_usIndex, 0));
        ASSERT_NE(pRoad, nullptr);
        ASSERT_GT(pRoad->Distance(middle), 100.0);
    }
    const float fAlong = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));

    std::unique_ptr<MMMapMatching> pMatcher(new MMMapMatching());
    ASSERT_EQ(pMatcher->Initialize(false), 0);
    std::string strOut;
    EXPECT_FALSE(Cycle(*pMatcher, Position(middle, fAlong), strOut));
    EXPECT_FALSE(pMatcher->GetCurResult().m_bValid);
    {
        testsupport::OutputCapture quiet;
        for (const float fHeading : {fAlong, 361.0f})
        {
            SCOPED_TRACE(fHeading);
            const _MM_MAP_MATCHING_RESULT picked = pMatcher->SeekMMRoadInfo(middle, fHeading, 13, true);
            EXPECT_FALSE(picked.m_bValid);
            EXPECT_FALSE(picked.m_stLinkKey.IsInit());
        }
        const _MM_MAP_MATCHING_RESULT shown = pMatcher->SeekMMRoadInfoTest(middle, 361, 13);
        ASSERT_TRUE(shown.m_bValid);
        EXPECT_EQ(shown.m_stLinkKey, pFootpath->GetKey());
    }
}

// Two pieces of one road lying on each other are equally near every point:
// the one with the lower key wins, whichever the map model placed first in
// memory (the candidate set orders by address).
TEST(MMLinkMatchingTieTest, EquallyNearLinksRankInKeyOrderWhateverTheirAddresses)
{
    const GeoLineKey low(557467345, 1, 1);
    const GeoLineKey high(557467348, 1, 0);
    for (const bool bLowFirstInMemory : {true, false})
    {
        SCOPED_TRACE(bLowFirstInMemory);
        MELink links[2];
        links[0].SetKey(bLowFirstInMemory ? low : high);
        links[1].SetKey(bLowFirstInMemory ? high : low);
        for (MELink& link : links)
        {
            link.GetShapePoints()->addPoint(116.0, 39.0);
            link.GetShapePoints()->addPoint(116.001, 39.0);
        }
        const std::set<MELink*> candidates = {&links[0], &links[1]};
        for (const float fHeading : {90.0f, 361.0f})
        {
            SCOPED_TRACE(fHeading);
            MMMapMatching matcher;
            const _MM_VEHICLE_POSITION position = Position(CMPoint(116.0005, 39.00002), fHeading);
            matcher.CalMatchTred(position);
            MELink* pNearest = nullptr;
            std::vector<MELink*> vecList;
            ASSERT_TRUE(matcher.LinkInDisTred(position, candidates, pNearest, vecList));
            ASSERT_NE(pNearest, nullptr);
            EXPECT_EQ(pNearest->GetKey(), low);
            ASSERT_EQ(vecList.size(), 2u);
            EXPECT_EQ(vecList[0]->GetKey(), low);
            MELink* pCompatible = nullptr;
            matcher.LinkInDisAngTred(position, vecList, pCompatible);
            if (pCompatible != nullptr)
            {
                EXPECT_EQ(pCompatible->GetKey(), low);
            }
        }
    }
}

}  // namespace
