// Lane matching: on lane models held in memory (distance limit, lane width,
// the sections of the direction driven) and on a drawn map with a junction
// link without lanes between two links with lanes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "MapEngine/DMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "tests/MapMatching/MMTestMap.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/LaneModelFixture.h"
#include "tests/support/OutputCapture.h"

namespace {

using testsupport::LaneModelFixture;

CMPoint At(double dEast, double dNorth, double dZ = 0.0)
{
    return LaneModelFixture::At(dEast, dNorth, dZ);
}

// A route of one leg over the links, each along its digitisation.
RC_ROUT_CALCULATION_RESULT* NewRoute(const std::vector<GeoLineKey>& links)
{
    RC_ROUT_CALCULATION_RESULT* pRoute = new RC_ROUT_CALCULATION_RESULT();
    pRoute->m_uiStatus = RC_STATUS_SUCCESS;
    RCResult* pLeg = new RCResult();
    for (const GeoLineKey& key : links)
    {
        RCResultLink* pLink = new RCResultLink();
        pLink->m_stKey = RC_LINK_KEY(key, true);
        pLeg->m_vecLink.push_back(pLink);
    }
    pRoute->m_vecResult.push_back(pLeg);
    return pRoute;
}

// Gives the matcher (without scenes) a route to follow: the worker cycle
// takes a new route before it looks for its scenes.
void Follow(MMMapMatching& matcher, const std::vector<GeoLineKey>& links)
{
    std::unique_ptr<RC_ROUT_CALCULATION_RESULT> pRoute(NewRoute(links));
    matcher.SetRCResult(pRoute.get());
    pRoute->clear();
    matcher.Run();
}

TEST(MMLaneMatchingModelTest, CentreLineNearerThanTwentyMetresIsMatched)
{
    for (const auto& [dNorth, bMatched] : {std::make_pair(19.9, true), std::make_pair(20.1, false)})
    {
        SCOPED_TRACE(dNorth);
        LaneModelFixture model;
        MELink* pLink = model.Link(1);
        MELaneLink* pLane = model.Lane(model.Section(pLink, 0, true), {At(-50, dNorth, 4), At(50, dNorth, 8)});
        MMMapMatching matcher;
        _MM_MAP_MATCHING_RESULT result;
        result.m_bDir = false;
        matcher.LaneMatch(mmtest::Position(At(0, 0), 90), pLink, result);
        EXPECT_EQ(result.m_stLaneLinkKey.IsInit(), bMatched);
        if (!bMatched)
        {
            EXPECT_FALSE(result.m_bDir) << "kept";
            continue;
        }
        EXPECT_EQ(result.m_stLaneLinkKey, pLane->GetKey());
        EXPECT_EQ(result.m_stLaneSectionKey, pLane->GetKey().m_stSectionKey);
        EXPECT_EQ(result.m_iLaneIndex, 0);
        EXPECT_TRUE(result.m_bDir) << "the section's direction";
        EXPECT_NEAR(CalcSphericalDistance(At(0, 0), result.m_stLanePoint), dNorth, 0.01);
        EXPECT_NEAR(result.m_stLanePoint.getZ(), 6.0, 0.01);
        EXPECT_DOUBLE_EQ(result.m_dLaneWidth, 1000.0) << "no boundaries";
    }
}

TEST(MMLaneMatchingModelTest, WidthIsTheSumOfBothSidesAndThousandWithoutOne)
{
    LaneModelFixture model;
    MELink* pLink = model.Link(1);
    MELaneSection* pSection = model.Section(pLink, 0, true);
    MELaneLink* pBoth = model.Lane(pSection, {At(-50, 0), At(50, 0)});
    model.Boundary(pBoth, false, {At(-50, -1.5), At(50, -1.5)});
    model.Boundary(pBoth, true, {At(-50, 2.0), At(50, 2.0)});
    MELaneLink* pRightOnly = model.Lane(pSection, {At(-50, 3.5), At(50, 3.5)});
    model.Boundary(pRightOnly, false, {At(-50, 2.0), At(50, 2.0)});

    const _MM_VEHICLE_POSITION position = mmtest::Position(At(0, 0.5), 90);
    EXPECT_NEAR(MMMapMatching::CalcLaneWidth(position, pBoth), 3.5, 0.01);
    EXPECT_DOUBLE_EQ(MMMapMatching::CalcLaneWidth(position, pRightOnly), 1000.0);

    // The lane with a right boundary only is still matched when nearest.
    MMMapMatching matcher;
    _MM_MAP_MATCHING_RESULT result;
    matcher.LaneMatch(mmtest::Position(At(0, 3.0), 90), pLink, result);
    EXPECT_EQ(result.m_stLaneLinkKey, pRightOnly->GetKey());
    EXPECT_EQ(result.m_iLaneIndex, 1);
    EXPECT_DOUBLE_EQ(result.m_dLaneWidth, 1000.0);
}

TEST(MMLaneMatchingModelTest, FollowingARouteOnlyTheSectionsOfTheDirectionDrivenAreCandidates)
{
    // A two-way link: its positive lane 1 m north of the vehicle, its
    // opposite lane 5 m south.
    LaneModelFixture model;
    MELink* pLink = model.Link(1);
    MELaneLink* pPositive = model.Lane(model.Section(pLink, 0, true), {At(-50, 1), At(50, 1)});
    MELaneLink* pOpposite = model.Lane(model.Section(pLink, 1, false), {At(50, -5), At(-50, -5)});
    const _MM_VEHICLE_POSITION position = mmtest::Position(At(0, 0), 270);

    struct Case
    {
        const char* pszName;
        bool bRoute;
        bool bDir;
        const MELaneLink* pExpected;
    };
    const Case cases[] = {
        {"route, against the digitisation", true, false, pOpposite},
        {"route, along the digitisation", true, true, pPositive},
        {"no route: the nearest of both", false, false, pPositive},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        MMMapMatching matcher;
        if (c.bRoute)
            Follow(matcher, {pLink->GetKey()});
        _MM_MAP_MATCHING_RESULT result;
        result.m_bDir = c.bDir;
        matcher.LaneMatch(position, pLink, result);
        EXPECT_EQ(result.m_stLaneLinkKey, c.pExpected->GetKey());
        EXPECT_EQ(result.m_bDir, c.pExpected->GetLaneSection()->GetPositiveLinkDirection());
    }

    // Opposite sections only and no route: no lane.
    LaneModelFixture oneSided;
    MELink* pOneSided = oneSided.Link(2);
    oneSided.Lane(oneSided.Section(pOneSided, 0, false), {At(50, -1), At(-50, -1)});
    MMMapMatching matcher;
    _MM_MAP_MATCHING_RESULT result;
    matcher.LaneMatch(position, pOneSided, result);
    EXPECT_FALSE(result.m_stLaneLinkKey.IsInit());
}

// A street of 10 m cells drawn eastward: AB and CD 60 m with two lanes, the
// junction link BC 40 m between them without lanes.
class MMLaneMatchingMapTest : public testsupport::BuiltMapSuite<MMLaneMatchingMapTest>
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Sketch("A-----B---C-----D", 10.0);
        b.Lanes("AB", 2).Lanes("CD", 2);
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
    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static CMPoint Along(const std::string& strLink, double dOffset)
    {
        const testsupport::LonLat p = s_builder->PointAlong(strLink, dOffset);
        return CMPoint(p.dLon, p.dLat);
    }
    static bool Cycle(MMMapMatching& matcher, const CMPoint& point)
    {
        testsupport::OutputCapture quiet;
        const _MM_VEHICLE_POSITION position = mmtest::Position(point, 90);
        matcher.SetVehiclePosition(&position);
        return matcher.Run();
    }
};

TEST_F(MMLaneMatchingMapTest, OnTheJunctionLinkTheLanesBehindTheVehicleAreReused)
{
    ASSERT_TRUE(DM_IsContainsHAD());
    MMMapMatching matcher;
    ASSERT_EQ(matcher.Initialize(false), 0);
    Follow(matcher, {Key("AB"), Key("BC"), Key("CD")});

    ASSERT_TRUE(Cycle(matcher, Along("AB", 30)));
    const ME_LANE_SECTION_KEY ab = matcher.GetCurResult().m_stLaneSectionKey;
    EXPECT_EQ(ab.m_stLinkKey.m_usIndex, Key("AB").m_usIndex);
    EXPECT_EQ(matcher.GetCurResult().m_iLaneIndex, 1) << "the inner lane lies nearest to the link's line";

    // 5 m and 15 m into BC: AB's lanes, whose ends lie behind the vehicle.
    for (const double dOffset : {5.0, 15.0})
    {
        SCOPED_TRACE(dOffset);
        ASSERT_TRUE(Cycle(matcher, Along("BC", dOffset)));
        const _MM_MAP_MATCHING_RESULT& result = matcher.GetCurResult();
        EXPECT_EQ(result.m_stLinkKey, Key("BC"));
        EXPECT_EQ(result.m_stLaneSectionKey, ab);
        EXPECT_TRUE(result.m_bDir);
        EXPECT_EQ(result.m_iLaneIndex, 1);
        EXPECT_NEAR(CalcSphericalDistance(result.m_stLanePoint, Along("AB", 59.99)), 1.75, 0.2)
            << "the end of AB's inner lane";
    }

    // On CD its own lanes.
    ASSERT_TRUE(Cycle(matcher, Along("CD", 20)));
    EXPECT_EQ(matcher.GetCurResult().m_stLaneSectionKey.m_stLinkKey.m_usIndex, Key("CD").m_usIndex);

    // Without a route a link without lanes gets no lane.
    MMMapMatching free;
    ASSERT_EQ(free.Initialize(false), 0);
    ASSERT_TRUE(Cycle(free, Along("BC", 5)));
    EXPECT_FALSE(free.GetCurResult().m_stLaneLinkKey.IsInit());
}

}  // namespace
