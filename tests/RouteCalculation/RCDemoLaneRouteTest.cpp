// A lane-level route on the demo map: from a town street up the ramp onto
// the motorway. Every link with lanes gets a lane group, and matching on the
// lanes driven reports lanes that the route lists.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Common/CMGeoCalc.h"
#include "Common/CMObservable.h"
#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

CMPoint NodePoint(const std::string& strNode)
{
    for (const ndsgen::RoadNode& node : ndsgen::DemoRoadNetwork().vecNodes)
    {
        if (node.strName == strNode)
            return CMPoint(node.dLon, node.dLat);
    }
    ADD_FAILURE() << "no node " << strNode;
    return CMPoint();
}

CMPoint Middle(const std::string& strFrom, const std::string& strTo)
{
    const CMPoint a = NodePoint(strFrom);
    const CMPoint b = NodePoint(strTo);
    return CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
}

class RCDemoLaneRouteTest : public rctest::ServiceOnScenario
{
protected:
    static void SetUpTestSuite() { OpenScenario("demo"); }
};

TEST_F(RCDemoLaneRouteTest, RouteFromTheTownOntoTheMotorwayCarriesLanesThatMatchingFinds)
{
    ASSERT_TRUE(DM_IsContainsHAD());
    RCPlace start;
    start.m_uiType = RC_PLACE_START;
    start.m_stPoint = Middle("T00", "T01");
    start.m_fHeading = 0.0f;
    RCPlace dest;
    dest.m_uiType = RC_PLACE_DEST;
    dest.m_stPoint = Middle("E2", "E3");
    std::vector<RCPlace> places = {start, dest};
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(places, RCCond()), RC_STATUS_SUCCESS);
    }
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    const RCResult& leg = *route.m_vecResult[0];
    ASSERT_GE(leg.m_vecLink.size(), 3u) << "town street, ramp, motorway";
    EXPECT_TRUE(route.m_bLaneData);

    std::set<ME_LANE_LINK_KEY> routeLanes;
    RCZEVRADataAccess access(13);
    for (const RCResultLink* pLink : leg.m_vecLink)
    {
        for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
        {
            for (const RCLaneInfo& lane : group.m_vecLaneInfo)
                routeLanes.insert(lane.m_stKey);
        }
        access.LoadMapByTile(CMTile(pLink->m_stKey.m_stKey.m_iTileId));
        const MELink* pMapLink = access.GetLinkByKey(pLink->m_stKey);
        ASSERT_NE(pMapLink, nullptr);
        const bool bHasLanes = !(pLink->m_stKey.m_bDir ? pMapLink->GetPositiveLaneSections()
                                                        : pMapLink->GetOppositeLaneSections())
                                    .empty();
        EXPECT_EQ(!pLink->m_vecLaneGroup.empty(), bHasLanes) << pLink->m_stKey.m_stKey.m_usIndex;
    }

    // Matching on the middle of each lane the route ends a group on, with
    // the route followed: the lane matched is one of the route's lanes.
    MMMapMatching matcher;
    ASSERT_EQ(matcher.Initialize(false), 0);
    matcher.SetRCResult(&route);
    int iChecked = 0;
    for (const RCResultLink* pLink : leg.m_vecLink)
    {
        if (pLink->m_vecLaneGroup.empty())
            continue;
        const ME_LANE_LINK_KEY key = pLink->m_vecLaneGroup.back().m_vecLaneInfo.back().m_stKey;
        access.LoadMapByTile(CMTile(key.m_stSectionKey.m_stLinkKey.m_iTileId));
        const MELaneLink* pLane = access.GetLaneLinkByKey(key);
        ASSERT_NE(pLane, nullptr);
        const CMLine& line = pLane->GetCenterLine();
        ASSERT_GE(line.getNumPoints(), 2);
        const int iMiddle = (line.getNumPoints() - 1) / 2;
        const CMPoint a(line.getX(iMiddle), line.getY(iMiddle));
        const CMPoint b(line.getX(iMiddle + 1), line.getY(iMiddle + 1));
        const CMPoint point((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
        _MM_VEHICLE_POSITION position;
        position.m_stPoint = point;
        position.m_stOriPoint = point;
        position.m_fHeading = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
        position.m_fSpeed = 10;
        position.m_iStatus = 11;
        bool bPublished = false;
        {
            testsupport::OutputCapture quiet;
            matcher.SetVehiclePosition(&position);
            bPublished = matcher.Run();
        }
        ASSERT_TRUE(bPublished);
        // (The matched key names the piece of the link; the route, the link.)
        EXPECT_EQ(matcher.GetCurResult().m_stLinkKey.m_iTileId, pLink->m_stKey.m_stKey.m_iTileId);
        EXPECT_EQ(matcher.GetCurResult().m_stLinkKey.m_usIndex, pLink->m_stKey.m_stKey.m_usIndex);
        EXPECT_EQ(routeLanes.count(matcher.GetCurResult().m_stLaneLinkKey), 1u)
            << "link " << pLink->m_stKey.m_stKey.m_usIndex << " lane "
            << int(matcher.GetCurResult().m_stLaneLinkKey.m_ucIndex);
        ++iChecked;
    }
    EXPECT_GE(iChecked, 3);
}

}  // namespace
