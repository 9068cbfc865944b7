// The route service's lane-level pass on a drawn street with lanes: legs
// carry lane groups and lanes; a leg whose lanes do not reach its destination
// ends the plan with status 9 and the legs so far published.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RouteCalculation/RCInterface.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"

namespace {

// 20 m cells eastward: AB, BC and CD 120 m, two lanes each; BC's lanes
// continue AB's, CD's start at connectors of their own (no lane reaches
// them); DE 120 m without lanes.
class RCLanePassTest : public testsupport::BuiltMapSuite<RCLanePassTest>, public rctest::ServiceOnMap
{
public:
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Sketch("A-----B-----C-----D-----E", 20.0);
        b.OneWay("AB").OneWay("BC").OneWay("CD").OneWay("DE");
        b.Lanes("AB", 2).Lanes("BC", 2, "AB").Lanes("CD", 2);
    }

protected:
    static void SetUpTestSuite()
    {
        BuiltMapSuite::SetUpTestSuite();
        OpenMap(*s_map);
    }
    static void TearDownTestSuite()
    {
        CloseMap();
        BuiltMapSuite::TearDownTestSuite();
    }
    void SetUp() override { Start(); }
    void TearDown() override { Stop(); }

    static RCPlace Place(const std::string& strLink, double dOffset, unsigned int uiType)
    {
        const testsupport::LonLat p = s_builder->PointAlong(strLink, dOffset);
        RCPlace place;
        place.m_uiType = uiType;
        place.m_stPoint = CMPoint(p.dLon, p.dLat);
        place.m_fHeading = 90.0f;
        return place;
    }
    static GeoLineKey Key(const std::string& strLink)
    {
        const LinkKey key = s_builder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    static int Plan(std::vector<RCPlace> places)
    {
        testsupport::OutputCapture quiet;
        return RC_PlanRoute(places, RCCond());
    }

};

TEST_F(RCLanePassTest, LegCarriesTheLanesOfEveryLinkUpToTheDestinationLane)
{
    ASSERT_EQ(Plan({Place("AB", 20, RC_PLACE_START), Place("BC", 80, RC_PLACE_DEST)}), RC_STATUS_SUCCESS);
    ASSERT_EQ(m_route.m_nPublished, 1);
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    EXPECT_TRUE(route.m_bLaneData);
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    const RCResult& leg = *route.m_vecResult[0];
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    for (const RCResultLink* pLink : leg.m_vecLink)
    {
        ASSERT_EQ(pLink->m_vecLaneGroup.size(), 1u);
        ASSERT_EQ(pLink->m_vecLaneGroup[0].m_vecLaneInfo.size(), 1u);
        EXPECT_EQ(pLink->m_vecLaneGroup[0].m_stKey.m_stLinkKey, pLink->m_stKey.m_stKey);
    }
    EXPECT_EQ(leg.m_vecLink[0]->m_stKey.m_stKey, Key("AB"));
    EXPECT_EQ(leg.m_vecLink[1]->m_stKey.m_stKey, Key("BC"));
    // 100 m of AB's lane from the start, 80 m of BC's to the destination.
    EXPECT_NEAR(leg.m_vecLink[0]->m_fLength, 100.0, 1.0);
    EXPECT_NEAR(leg.m_vecLink[1]->m_fOffset, 100.0, 1.0);
    EXPECT_NEAR(leg.m_dLength, 180.0, 2.0);
    EXPECT_EQ(leg.m_stStart.m_stLaneLinkKey, leg.m_vecLink[0]->m_vecLaneGroup[0].m_vecLaneInfo[0].m_stKey);
    EXPECT_EQ(leg.m_stDest.m_stLaneLinkKey, leg.m_vecLink[1]->m_vecLaneGroup[0].m_vecLaneInfo[0].m_stKey);
}

TEST_F(RCLanePassTest, LanesThatDoNotReachTheDestinationEndThePlanWithStatusNine)
{
    // The first leg's lanes cannot reach CD: status 9, that leg published
    // at link level with its two places, the second leg not planned.
    const std::vector<RCPlace> places = {Place("AB", 20, RC_PLACE_START), Place("CD", 60, RC_PLACE_VIA),
                                         Place("CD", 100, RC_PLACE_DEST)};
    ASSERT_EQ(Plan(places), RC_STATUS_LANE_FAILED);
    ASSERT_EQ(m_route.m_nPublished, 1);
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    EXPECT_EQ(route.m_uiStatus, static_cast<unsigned int>(RC_STATUS_LANE_FAILED));
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    EXPECT_EQ(route.m_vecPlace.size(), 2u);
    const RCResult& leg = *route.m_vecResult[0];
    ASSERT_EQ(leg.m_vecLink.size(), 3u);
    for (const RCResultLink* pLink : leg.m_vecLink)
        EXPECT_TRUE(pLink->m_vecLaneGroup.empty());
    EXPECT_FALSE(route.m_bLaneData);
}

TEST_F(RCLanePassTest, StartWithoutLaneLeavesTheLegAtLinkLevel)
{
    // On DE no lane is matched: the lane pass is skipped, the status stays 1.
    ASSERT_EQ(Plan({Place("DE", 20, RC_PLACE_START), Place("DE", 100, RC_PLACE_DEST)}), RC_STATUS_SUCCESS);
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    EXPECT_FALSE(route.m_vecPlace.front().m_stLaneLinkKey.IsInit());
    for (const RCResultLink* pLink : route.m_vecResult[0]->m_vecLink)
        EXPECT_TRUE(pLink->m_vecLaneGroup.empty());
    EXPECT_FALSE(route.m_bLaneData);
}

}  // namespace
