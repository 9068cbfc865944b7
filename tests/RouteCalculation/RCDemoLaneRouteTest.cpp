// Lane-level routes on the demo map: from a town street up the ramp onto
// the motorway, and through the west quarter's junction link and complex
// intersection. Every link with lanes gets a lane group, matching on the
// lanes driven reports lanes that the route lists, a start inside the
// intersection is matched again onto its dummy lanes, and on links without
// lanes the matcher keeps the lanes behind the vehicle. A start drives the
// way its heading points, also against a link's digitisation. Turns at every
// town junction, also where the streets' links lie in two tiles, plan on
// lanes along the road route. A destination or via place without a heading
// is reached the way the route comes; one with a heading the way it points;
// one at the start is too close whichever way it was matched. A reroute
// from a vehicle matched without a lane plans on lanes. Lane groups
// cover the pieces of their lanes that the route drives, measured along the
// lanes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "Common/CMObservable.h"
#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "Common/CMThreadPool.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/DMMapScene.h"
#include "MapMatching/MMInterface.h"
#include "MapMatching/MMMapMatching.h"
#include "RouteCalculation/RCInterface.h"
#include "RouteCalculation/RCPlaceDirection.h"
#include "RouteCalculation/RCRouteCalculation.h"
#include "RouteCalculation/RCZEVRADataAccess.h"
#include "tests/RouteCalculation/RCServiceTestSupport.h"
#include "tests/support/DemoPlaces.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/OutputCapture.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace {

using testsupport::RoutePlace;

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

CMPoint Between(const std::string& strFrom, const std::string& strTo, double k)
{
    return testsupport::DemoPointBetween(strFrom, strTo, k);
}

// The point dMetres from strFrom towards strTo.
CMPoint Towards(const std::string& strFrom, const std::string& strTo, double dMetres)
{
    const CMPoint a = NodePoint(strFrom);
    const CMPoint b = NodePoint(strTo);
    const double t = dMetres / CalcSphericalDistance(a, b);
    return CMPoint(a.getX() + (b.getX() - a.getX()) * t, a.getY() + (b.getY() - a.getY()) * t);
}

// The point at the fraction k from strFrom to strTo, dMetres to the right
// of that way of travel.
CMPoint RightOf(const std::string& strFrom, const std::string& strTo, double k, double dMetres)
{
    const CMPoint a = NodePoint(strFrom);
    const CMPoint b = NodePoint(strTo);
    const CMPoint p(a.getX() + (b.getX() - a.getX()) * k, a.getY() + (b.getY() - a.getY()) * k);
    const double dNorthPerDegree = CalcSphericalDistance(p, CMPoint(p.getX(), p.getY() + 0.001)) / 0.001;
    const double dEastPerDegree = CalcSphericalDistance(p, CMPoint(p.getX() + 0.001, p.getY())) / 0.001;
    const double dEast = (b.getX() - a.getX()) * dEastPerDegree;
    const double dNorth = (b.getY() - a.getY()) * dNorthPerDegree;
    const double dLength = std::hypot(dEast, dNorth);
    // Right of (east, north) is (north, -east).
    return CMPoint(p.getX() + dMetres * dNorth / dLength / dEastPerDegree,
                   p.getY() - dMetres * dEast / dLength / dNorthPerDegree);
}

// The point dMetres south of a point: on the quarter's east-west links the
// centre of the eastbound lane that many metres right of the link's line.
CMPoint South(const CMPoint& point, double dMetres)
{
    const double dMetresPerDegree = CalcSphericalDistance(point, CMPoint(point.getX(), point.getY() + 0.001)) / 0.001;
    return CMPoint(point.getX(), point.getY() - dMetres / dMetresPerDegree);
}

// The point dMetres north of a point: on the quarter's east-west links the
// centre of the westbound lane that many metres left of the link's line.
CMPoint North(const CMPoint& point, double dMetres)
{
    return South(point, -dMetres);
}

// Metres east and north from a to b on the WGS84 ellipsoid, with its radii
// of curvature at their mean latitude (exact to well below a centimetre over
// a lane's segments).
void EastNorth(const CMPoint& a, const CMPoint& b, double& dEast, double& dNorth)
{
    const double kA = 6378137.0;
    const double kE2 = (2.0 - 1.0 / 298.257223563) / 298.257223563;
    const double kRad = M_PI / 180.0;
    const double dPhi = 0.5 * (a.getY() + b.getY()) * kRad;
    const double w = std::sqrt(1.0 - kE2 * std::sin(dPhi) * std::sin(dPhi));
    dEast = kA / w * std::cos(dPhi) * (b.getX() - a.getX()) * kRad;
    dNorth = kA * (1.0 - kE2) / (w * w * w) * (b.getY() - a.getY()) * kRad;
}

// The metres along the line from its first vertex to the foot of the point
// on its nearest segment, and the line's whole length.
void MetresAlong(const CMLine& line, const CMPoint& point, double& dAlong, double& dLength)
{
    dAlong = 0;
    dLength = 0;
    double dBestGap = -1;
    for (int i = 0; i + 1 < line.getNumPoints(); ++i)
    {
        const CMPoint a(line.getX(i), line.getY(i));
        const CMPoint b(line.getX(i + 1), line.getY(i + 1));
        double ux = 0, uy = 0, px = 0, py = 0;
        EastNorth(a, b, ux, uy);
        EastNorth(a, point, px, py);
        const double dSegment = std::hypot(ux, uy);
        const double t = dSegment > 0 ? std::max(0.0, std::min(1.0, (px * ux + py * uy) / (dSegment * dSegment))) : 0;
        const double dGap = std::hypot(px - t * ux, py - t * uy);
        if (dBestGap < 0 || dGap < dBestGap)
        {
            dBestGap = dGap;
            dAlong = dLength + t * dSegment;
        }
        dLength += dSegment;
    }
}

// The demo network's ids, as the generator gives them.
const ndsgen::RoadNetworkIds& DemoIds()
{
    static const ndsgen::RoadNetworkIds s_ids = [] {
        ndsgen::RoadNetworkIds ids;
        ndsgen::MapPlan scratch;
        std::string strError;
        EXPECT_EQ(ndsgen::BuildRoutingTiles(ndsgen::DemoRoadNetwork(), scratch, &ids, strError), 0) << strError;
        return ids;
    }();
    return s_ids;
}

// The key of a demo link (ordinal 0).
GeoLineKey KeyOf(const std::string& strLink)
{
    const auto it = DemoIds().mapLinks.find(strLink);
    if (it == DemoIds().mapLinks.end())
    {
        ADD_FAILURE() << "no link " << strLink;
        return GeoLineKey();
    }
    return GeoLineKey(it->second.iTileId, it->second.usIndex, 0);
}

// The demo name of a link key, or "?".
std::string NameOf(const GeoLineKey& key)
{
    for (const auto& entry : DemoIds().mapLinks)
    {
        if (entry.second.iTileId == key.m_iTileId && entry.second.usIndex == key.m_usIndex)
            return entry.first;
    }
    return "?";
}

bool SameLink(const GeoLineKey& a, const GeoLineKey& b)
{
    return a.m_iTileId == b.m_iTileId && a.m_usIndex == b.m_usIndex;
}

// The demo names of a leg's links in order, "-" after a link driven against
// its digitisation.
std::vector<std::string> LinkNames(const RCResult& leg)
{
    std::vector<std::string> names;
    for (const RCResultLink* pLink : leg.m_vecLink)
        names.push_back(NameOf(pLink->m_stKey.m_stKey) + (pLink->m_stKey.m_bDir ? "" : "-"));
    return names;
}


// The west quarter's links from west to east.
const char* const QUARTER[] = {"Q0Q1", "Q1Q2", "Q2Q3", "Q3Q4", "Q4Q5", "Q5Q6"};

class RCDemoLaneRouteTest : public rctest::ServiceOnScenario
{
protected:
    static void SetUpTestSuite() { OpenScenario("demo"); }

    // Plans from a start with its heading to a destination (without a
    // heading unless one is given): the one leg of the route published, or
    // null (and a failure).
    const RCResult* PlanLeg(const CMPoint& start, float fHeading, const CMPoint& dest, float fDestHeading = 361,
                            unsigned int uiCond = RC_COND_DISTANCE)
    {
        std::vector<RCPlace> places = {RoutePlace(RC_PLACE_START, start, fHeading),
                                       RoutePlace(RC_PLACE_DEST, dest, fDestHeading)};
        RCCond cond;
        cond.m_uiCond = uiCond;
        int iStatus = RC_STATUS_FAILED;
        {
            testsupport::OutputCapture quiet;
            iStatus = RC_PlanRoute(places, cond);
        }
        EXPECT_EQ(iStatus, RC_STATUS_SUCCESS);
        const std::vector<RCResult*>& legs = m_route.m_stRoute.m_vecResult;
        EXPECT_EQ(legs.size(), 1u);
        return iStatus == RC_STATUS_SUCCESS && legs.size() == 1 ? legs[0] : nullptr;
    }

    // One matching cycle at the point; true when a result was published.
    static bool Cycle(MMMapMatching& matcher, const CMPoint& point, float fHeading)
    {
        _MM_VEHICLE_POSITION position;
        position.m_stPoint = point;
        position.m_stOriPoint = point;
        position.m_fHeading = fHeading;
        position.m_fSpeed = 10;
        position.m_iStatus = 11;
        testsupport::OutputCapture quiet;
        matcher.SetVehiclePosition(&position);
        return matcher.Run();
    }
};

TEST_F(RCDemoLaneRouteTest, RoutesCarryLanesOnEveryLinkWithLanesAndMatchingFindsThem)
{
    ASSERT_TRUE(DM_IsContainsHAD());
    struct Route
    {
        const char* szName;
        CMPoint start;
        float fHeading;
        CMPoint dest;
        std::vector<std::string> vecLinks;  // the leg's links, when given
    };
    const Route routes[] = {
        {"town street, ramp, motorway", Middle("T00", "T01"), 0.0f, Middle("E2", "E3"), {}},
        // From the avenue's lane 3, which ends at Q1, to Q5Q6's lane 1.
        {"west quarter", South(Towards("Q0", "Q1", 200), 1.75), 90.0f, South(Middle("Q5", "Q6"), 1.75),
         std::vector<std::string>(std::begin(QUARTER), std::end(QUARTER))},
    };
    for (const Route& r : routes)
    {
        SCOPED_TRACE(r.szName);
        const RCResult* pLeg = PlanLeg(r.start, r.fHeading, r.dest);
        ASSERT_NE(pLeg, nullptr);
        const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
        const RCResult& leg = *pLeg;
        ASSERT_GE(leg.m_vecLink.size(), 3u);
        EXPECT_TRUE(route.m_bLaneData);
        if (!r.vecLinks.empty())
        {
            ASSERT_EQ(leg.m_vecLink.size(), r.vecLinks.size());
            for (std::size_t k = 0; k < r.vecLinks.size(); ++k)
                EXPECT_TRUE(SameLink(leg.m_vecLink[k]->m_stKey.m_stKey, KeyOf(r.vecLinks[k]))) << r.vecLinks[k];
        }

        std::set<ME_LANE_LINK_KEY> routeLanes;
        RCZEVRADataAccess access(13);
        int iWithoutLanes = 0;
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
            iWithoutLanes += bHasLanes ? 0 : 1;
        }
        EXPECT_EQ(iWithoutLanes, r.vecLinks.empty() ? 0 : 2) << "the junction link and Q3Q4";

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
            ASSERT_TRUE(Cycle(matcher, point, static_cast<float>(ToNDSAngle(CalcAngle(a, b)))));
            // (The matched key names the piece of the link; the route, the link.)
            EXPECT_TRUE(SameLink(matcher.GetCurResult().m_stLinkKey, pLink->m_stKey.m_stKey));
            EXPECT_EQ(routeLanes.count(matcher.GetCurResult().m_stLaneLinkKey), 1u)
                << "link " << pLink->m_stKey.m_stKey.m_usIndex << " lane "
                << int(matcher.GetCurResult().m_stLaneLinkKey.m_ucIndex);
            ++iChecked;
        }
        EXPECT_GE(iChecked, 3);
    }
}

TEST_F(RCDemoLaneRouteTest, TheWestQuarterHasLanesBothWaysHeightsChangeRulesAndDummyLanes)
{
    RCZEVRADataAccess access(13);
    access.LoadMapByTile(CMTile(KeyOf("Q0Q1").m_iTileId));
    auto link = [&](const char* szLink) { return access.GetLinkByKey(RC_LINK_KEY(KeyOf(szLink), true)); };
    for (const char* szLink : QUARTER)
        ASSERT_NE(link(szLink), nullptr) << szLink;

    // Lanes per direction, dummy sections, complex intersection flags.
    struct Expected
    {
        const char* szLink;
        std::size_t nAlong;
        std::size_t nAgainst;
        bool bDummy;
        bool bComplex;
    };
    for (const Expected& e : {Expected{"Q0Q1", 4, 3, false, false}, Expected{"Q1Q2", 0, 0, false, false},
                              Expected{"Q2Q3", 3, 3, false, false}, Expected{"Q3Q4", 0, 0, false, true},
                              Expected{"Q4Q5", 2, 2, true, true}, Expected{"Q5Q6", 2, 2, false, false}})
    {
        SCOPED_TRACE(e.szLink);
        const MELink* pLink = link(e.szLink);
        EXPECT_EQ(pLink->GetTravelDirection(), 3);
        EXPECT_EQ(pLink->IsComplexIntesection(), e.bComplex);
        for (const bool bAlong : {true, false})
        {
            const std::vector<MELaneSection*>& sections =
                bAlong ? pLink->GetPositiveLaneSections() : pLink->GetOppositeLaneSections();
            const std::size_t n = bAlong ? e.nAlong : e.nAgainst;
            ASSERT_EQ(sections.size(), n == 0 ? 0u : 1u);
            if (n == 0)
                continue;
            EXPECT_EQ(sections[0]->GetLaneLinks().size(), n);
            EXPECT_EQ(sections[0]->GetPositiveLinkDirection(), bAlong);
            EXPECT_EQ(sections[0]->IsDummy(), e.bDummy);
        }
    }

    // The avenue eastbound: lane changes per lane, and the centre lines
    // climbing from 20 m to 32 m (centimetres) along the way.
    const std::vector<MELaneLink*>& avenue = link("Q0Q1")->GetPositiveLaneSections()[0]->GetLaneLinks();
    const bool changes[4][2] = {{false, false}, {false, true}, {true, false}, {true, false}};  // right, left
    for (std::size_t i = 0; i < avenue.size(); ++i)
    {
        EXPECT_EQ(avenue[i]->CanRightChangeLane(), changes[i][0]) << "lane " << i;
        EXPECT_EQ(avenue[i]->CanLeftChangeLane(), changes[i][1]) << "lane " << i;
        const CMLine& line = avenue[i]->GetCenterLine();
        EXPECT_DOUBLE_EQ(line.getZ(0), 2000.0);
        EXPECT_DOUBLE_EQ(line.getZ(line.getNumPoints() - 1), 3200.0);
    }
    const CMLine& westbound = link("Q0Q1")->GetOppositeLaneSections()[0]->GetLaneLinks()[0]->GetCenterLine();
    EXPECT_DOUBLE_EQ(westbound.getZ(0), 3200.0);
    EXPECT_DOUBLE_EQ(westbound.getZ(westbound.getNumPoints() - 1), 2000.0);

    // Across the junction link and Q3Q4 the lanes meet: lane i of the link
    // before ends where lane i of the link after starts.
    const auto lane = [&](const char* szLink, std::size_t i) {
        return link(szLink)->GetPositiveLaneSections()[0]->GetLaneLinks()[i];
    };
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(lane("Q0Q1", i)->GetEndNode(), lane("Q2Q3", i)->GetStartNode()) << i;
        EXPECT_EQ(lane("Q2Q3", i)->GetEndNode(), lane("Q4Q5", i)->GetStartNode()) << i;
        EXPECT_EQ(lane("Q4Q5", i)->GetEndNode(), lane("Q5Q6", i)->GetStartNode()) << i;
    }
}

TEST_F(RCDemoLaneRouteTest, StartInTheComplexIntersectionIsMatchedAgainOntoItsDummyLanes)
{
    // 5 m before Q4 on Q3Q4, which has no lanes, heading east: the dummy
    // lanes of Q4Q5 start 5.3 m (lane 1) and 7.3 m (lane 0) away.
    const CMPoint start = Towards("Q4", "Q3", 5.0);
    const RCResult* pLeg = PlanLeg(start, 90.0f, South(Middle("Q5", "Q6"), 1.75));
    ASSERT_NE(pLeg, nullptr);
    const RCResult& leg = *pLeg;

    RCZEVRADataAccess access(13);
    access.LoadMapByTile(CMTile(KeyOf("Q4Q5").m_iTileId));
    const MELink* pThrough = access.GetLinkByKey(RC_LINK_KEY(KeyOf("Q4Q5"), true));
    ASSERT_NE(pThrough, nullptr);
    const std::vector<MELaneLink*>& dummies = pThrough->GetPositiveLaneSections().at(0)->GetLaneLinks();
    ASSERT_EQ(dummies.size(), 2u);

    const RCPlace& matched = leg.m_stStart;
    EXPECT_EQ(matched.m_stLaneLinkKey, dummies[1]->GetKey());
    EXPECT_TRUE(SameLink(matched.m_stLinkKey.m_stKey, KeyOf("Q4Q5")));
    EXPECT_TRUE(matched.m_stLinkKey.m_bDir);
    EXPECT_EQ(matched.m_setLaneLinkKeys, std::set<ME_LANE_LINK_KEY>{dummies[0]->GetKey()});
    EXPECT_NEAR(CalcSphericalDistance(matched.m_stMatchedPoint, start), 5.3, 0.3);
    EXPECT_NEAR(matched.m_stMatchedPoint.getZ(), 3200.0, 1e-6) << "the dummy lane's height";

    // The leg starts on the dummy lane's link: the lanes of Q4Q5 (lane 1
    // first), then Q5Q6.
    ASSERT_EQ(leg.m_vecLink.size(), 2u);
    EXPECT_TRUE(SameLink(leg.m_vecLink[0]->m_stKey.m_stKey, KeyOf("Q4Q5")));
    ASSERT_EQ(leg.m_vecLink[0]->m_vecLaneGroup.size(), 1u);
    EXPECT_EQ(leg.m_vecLink[0]->m_vecLaneGroup[0].m_vecLaneInfo.at(0).m_stKey, dummies[1]->GetKey());
    EXPECT_TRUE(SameLink(leg.m_vecLink[1]->m_stKey.m_stKey, KeyOf("Q5Q6")));
    EXPECT_FALSE(leg.m_vecLink[1]->m_vecLaneGroup.empty());
}

// Q1Q2 and Q3Q4 have no lanes: the lanes of the links beside them meet over
// them. The route counts their metres all the same (the lanes' offsets ran on
// from lane to lane, so every link after one of them started that much too
// early and the leg came out short by it), and a start on one of them has its
// lane groups from the first link with lanes on, the start staying where it
// is (the whole leg had none).
TEST_F(RCDemoLaneRouteTest, LinksWithoutLanesCountTheirMetresAndAStartOnOneMeetsTheLanesAfterIt)
{
    struct Route
    {
        const char* szName;
        CMPoint start;
        float fHeading;
        CMPoint dest;
        const char* szStartLink;
    };
    const Route routes[] = {
        {"westward from Q3Q4 over Q1Q2", Between("Q3", "Q4", 0.75), 270.0f, Between("Q0", "Q1", 0.5), "Q3Q4"},
        {"eastward from Q2Q3 over Q3Q4", Between("Q2", "Q3", 0.25), 90.0f, Between("Q5", "Q6", 0.65), "Q2Q3"},
        {"eastward from the middle of Q1Q2", Between("Q1", "Q2", 0.5), 90.0f, Between("Q2", "Q3", 0.8), "Q1Q2"},
    };
    for (const Route& r : routes)
    {
        SCOPED_TRACE(r.szName);
        const RCResult* pLeg = PlanLeg(r.start, r.fHeading, r.dest);
        ASSERT_NE(pLeg, nullptr);
        EXPECT_EQ(NameOf(pLeg->m_stStart.m_stLinkKey.m_stKey), r.szStartLink);
        double dSum = 0;
        bool bBare = false;
        for (const RCResultLink* pLink : pLeg->m_vecLink)
        {
            const std::string strName = NameOf(pLink->m_stKey.m_stKey);
            SCOPED_TRACE(strName);
            const bool bNoLanes = strName == "Q1Q2" || strName == "Q3Q4";
            bBare = bBare || (bNoLanes && pLink != pLeg->m_vecLink.front());
            EXPECT_NEAR(pLink->m_fOffset, dSum, 0.05);
            EXPECT_EQ(pLink->m_vecLaneGroup.empty(), bNoLanes);
            double dGroups = pLink->m_fOffset;
            for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
            {
                EXPECT_NEAR(group.m_fOffset, dGroups, 0.05);
                dGroups += group.m_fLength;
            }
            dSum += pLink->m_fLength;
        }
        EXPECT_NEAR(pLeg->m_dLength, dSum, 0.05);
        if (std::string(r.szStartLink) != "Q1Q2")
        {
            EXPECT_TRUE(bBare) << "the route crosses a link without lanes";
        }
    }
}

// A via place without a heading in the middle of Q4Q5, whose dummy lanes
// of both ways lie equally near its line (1.75 m): on the line the match
// gives it either way's lane, and half a metre north the westbound one,
// which a route from the west reaches the other way.
// The leg arrives on an eastbound lane and the next leg drives on east
// (the westbound lane was kept: the lanes turned round in the crossing and
// drove Q4Q5 again, and the first leg lost its link Q3Q4).
TEST_F(RCDemoLaneRouteTest, AViaPlaceInTheCrossingIsReachedOnTheLaneOfTheWayTheRouteComes)
{
    std::vector<RCPlace> places = {RoutePlace(RC_PLACE_START, Between("Q3", "Q4", 0.25), 90.0f),
                                   RoutePlace(RC_PLACE_VIA, North(Between("Q4", "Q5", 0.5), 0.5), 361.0f),
                                   RoutePlace(RC_PLACE_DEST, Between("Q5", "Q6", 0.5), 361.0f)};
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(places, RCCond()), RC_STATUS_SUCCESS);
    }
    const std::vector<RCResult*>& legs = m_route.m_stRoute.m_vecResult;
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(LinkNames(*legs[0]), (std::vector<std::string>{"Q3Q4", "Q4Q5"}));
    EXPECT_EQ(LinkNames(*legs[1]), (std::vector<std::string>{"Q4Q5", "Q5Q6"}));
    const RCPlace& via = legs[0]->m_stDest;
    EXPECT_TRUE(via.m_stLinkKey.m_bDir);
    RCZEVRADataAccess access(13);
    access.LoadMapByTile(CMTile(KeyOf("Q4Q5").m_iTileId));
    const MELink* pThrough = access.GetLinkByKey(RC_LINK_KEY(KeyOf("Q4Q5"), true));
    ASSERT_NE(pThrough, nullptr);
    const ME_LANE_SECTION_KEY eastbound = pThrough->GetPositiveLaneSections().at(0)->GetKey();
    EXPECT_EQ(via.m_stLaneLinkKey.m_stSectionKey, eastbound);
    for (const RCResult* pLeg : legs)
    {
        for (const RCResultLink* pLink : pLeg->m_vecLink)
        {
            for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
                EXPECT_TRUE(group.m_bDir) << NameOf(pLink->m_stKey.m_stKey) << " group " << group.m_stKey.m_usLaneGroupId;
        }
    }
    // Along the line: 56 m of Q3Q4, Q4Q5 to its middle and on, half Q5Q6.
    const double dLine = 0.75 * CalcSphericalDistance(NodePoint("Q3"), NodePoint("Q4")) +
                         CalcSphericalDistance(NodePoint("Q4"), NodePoint("Q5")) +
                         0.5 * CalcSphericalDistance(NodePoint("Q5"), NodePoint("Q6"));
    EXPECT_NEAR(m_route.m_stRoute.m_dLength, dLine, 2.0);
}

// A reroute starts from the vehicle as the matcher placed it; matched
// without a lane, the start takes the nearest lane of the way it drives, and
// the first leg is planned on lanes as a planned start's is (it had no lane
// group at all).
TEST_F(RCDemoLaneRouteTest, ARerouteFromAVehicleMatchedWithoutALanePlansOnLanes)
{
    ASSERT_NE(PlanLeg(Middle("T00", "T01"), 0.0f, Middle("E2", "E3")), nullptr);
    const int nPlanned = m_route.m_nPublished;
    const CMPoint vehicle = Between("T00", "T01", 0.7);
    _MM_MAP_MATCHING_RESULT result;
    {
        testsupport::OutputCapture quiet;
        result = MM_MapMatching(vehicle, 0.0f, 13, false);
    }
    ASSERT_TRUE(result.m_bValid);
    ASSERT_TRUE(SameLink(result.m_stLinkKey, KeyOf("T00T01")));
    result.m_stPoint = vehicle;
    result.m_fHeading = 0.0f;
    result.m_stLaneLinkKey = ME_LANE_LINK_KEY();
    {
        testsupport::OutputCapture quiet;
        GetSingleton4RouteCalculation()->StartReRouteThread(result);
        ASSERT_TRUE(GetSingleton4RouteCalculation()->WaitRerouteIdle(20000));
    }
    std::lock_guard<std::mutex> guard(m_route.m_mtx);
    EXPECT_GT(m_route.m_nPublished, nPlanned);
    const RC_ROUT_CALCULATION_RESULT& route = m_route.m_stRoute;
    EXPECT_EQ(route.m_uiStatus, static_cast<unsigned int>(RC_STATUS_SUCCESS));
    ASSERT_EQ(route.m_vecResult.size(), 1u);
    const RCResult& leg = *route.m_vecResult.front();
    ASSERT_FALSE(leg.m_vecLink.empty());
    EXPECT_TRUE(SameLink(leg.m_vecLink.front()->m_stKey.m_stKey, KeyOf("T00T01")));
    EXPECT_EQ(leg.m_stStart.m_stPoint, vehicle);
    EXPECT_TRUE(route.m_bLaneData);
    EXPECT_TRUE(leg.m_stStart.m_stLaneLinkKey.IsInit());
    EXPECT_FALSE(leg.m_vecLink.front()->m_vecLaneGroup.empty());
}

TEST_F(RCDemoLaneRouteTest, OnLinksWithoutLanesTheMatcherKeepsTheLanesBehindTheVehicle)
{
    std::vector<RCPlace> places = {RoutePlace(RC_PLACE_START, South(Towards("Q0", "Q1", 200), 1.75), 90.0f),
                                   RoutePlace(RC_PLACE_DEST, South(Middle("Q5", "Q6"), 1.75), 361)};
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(places, RCCond()), RC_STATUS_SUCCESS);
    }
    MMMapMatching matcher;
    ASSERT_EQ(matcher.Initialize(false), 0);
    matcher.SetRCResult(&m_route.m_stRoute);

    // Along the link lines eastward; the nearest lane of a link's own or
    // reused sections is its leftmost one. On the avenue the lane point lies
    // halfway up its climb.
    struct Step
    {
        CMPoint point;
        const char* szLink;
        const char* szLanesOf;
        int iLane;
        double dHeight;
    };
    const Step steps[] = {
        {Middle("Q0", "Q1"), "Q0Q1", "Q0Q1", 3, 2600.0},
        {Towards("Q1", "Q2", 10), "Q1Q2", "Q0Q1", 3, 3200.0},
        {Middle("Q2", "Q3"), "Q2Q3", "Q2Q3", 2, 3200.0},
        {Towards("Q3", "Q4", 10), "Q3Q4", "Q2Q3", 2, 3200.0},
        {Middle("Q5", "Q6"), "Q5Q6", "Q5Q6", 1, 3200.0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.szLink);
        ASSERT_TRUE(Cycle(matcher, step.point, 90.0f));
        const _MM_MAP_MATCHING_RESULT& result = matcher.GetCurResult();
        EXPECT_TRUE(SameLink(result.m_stLinkKey, KeyOf(step.szLink)));
        EXPECT_TRUE(SameLink(result.m_stLaneSectionKey.m_stLinkKey, KeyOf(step.szLanesOf)));
        EXPECT_TRUE(result.m_bDir);
        EXPECT_EQ(result.m_iLaneIndex, step.iLane);
        EXPECT_NEAR(result.m_stLanePoint.getZ(), step.dHeight, 30.0);
    }
}

// The vehicle on a link without lanes carries the lane behind it (the
// matcher keeps it for the horizon); a route from there starts like one
// from a vehicle matched there without a lane, on the lanes it meets first.
TEST_F(RCDemoLaneRouteTest, AVehicleCarryingTheLaneBehindItOnALinkWithoutLanesStartsWithoutIt)
{
    MMMapMatching matcher;
    ASSERT_EQ(matcher.Initialize(false), 0);
    const auto placeOf = [&matcher](const CMPoint& point) {
        const _MM_MAP_MATCHING_RESULT& result = matcher.GetCurResult();
        RCPlace place;
        place.m_uiType = RC_PLACE_START;
        place.m_stPoint = point;
        place.m_fHeading = 90.0f;
        place.m_stLinkKey = RC_LINK_KEY(result.m_stLinkKey, result.m_bDir);
        place.m_stLaneLinkKey = result.m_stLaneLinkKey;
        place.m_iSegment = result.m_iSegment;
        place.m_stMatchedPoint = result.m_stMatchedPoint;
        return place;
    };
    // On Q2Q3, which has lanes: the place keeps the lane of its way.
    ASSERT_TRUE(Cycle(matcher, Middle("Q2", "Q3"), 90.0f));
    RCPlace onLanes = placeOf(Middle("Q2", "Q3"));
    ASSERT_TRUE(onLanes.m_stLaneLinkKey.IsInit());
    const ME_LANE_LINK_KEY kept = onLanes.m_stLaneLinkKey;
    KeepLaneOfMatchedWay(onLanes);
    EXPECT_TRUE(onLanes.m_stLaneLinkKey == kept);

    // On to Q3Q4, which has none: matched there with the lane of Q2Q3
    // behind it (as the vehicle's match carries it), which the start lets go
    // of.
    ASSERT_TRUE(Cycle(matcher, Towards("Q3", "Q4", 10), 90.0f));
    ASSERT_TRUE(SameLink(matcher.GetCurResult().m_stLinkKey, KeyOf("Q3Q4")));
    RCPlace carried = placeOf(Towards("Q3", "Q4", 10));
    carried.m_stLaneLinkKey = kept;
    KeepLaneOfMatchedWay(carried);
    EXPECT_FALSE(carried.m_stLaneLinkKey.IsInit());
}

TEST_F(RCDemoLaneRouteTest, StartsDriveTheWayTheirHeadingPoints)
{
    // Starts on a link's line or on a lane of the other direction, with the
    // heading of travel; destinations on a lane of the direction of travel.
    // The quarter's links are two-way with lanes both ways; in the town each
    // street is two links on one line, each one-way with lanes its own way.
    struct Route
    {
        const char* szName;
        CMPoint start;
        float fHeading;
        CMPoint dest;
        bool bAlong;  // every link is driven along its digitisation
        std::vector<std::string> vecLinks;
    };
    const std::vector<std::string> quarter(std::begin(QUARTER), std::end(QUARTER));
    const Route routes[] = {
        {"quarter, within the avenue, eastward", Between("Q0", "Q1", 0.2), 90.0f, South(Between("Q0", "Q1", 0.8), 1.75),
         true, {"Q0Q1"}},
        {"quarter, within the avenue, westward", Between("Q0", "Q1", 0.8), 270.0f, North(Between("Q0", "Q1", 0.2), 1.75),
         false, {"Q0Q1"}},
        {"quarter, across, eastward", Middle("Q0", "Q1"), 90.0f, South(Middle("Q5", "Q6"), 1.75), true, quarter},
        {"quarter, across, westward", Middle("Q5", "Q6"), 270.0f, North(Middle("Q0", "Q1"), 1.75), false,
         std::vector<std::string>(quarter.rbegin(), quarter.rend())},
        {"quarter, westward from an eastbound lane", South(Middle("Q2", "Q3"), 1.75), 270.0f,
         North(Middle("Q0", "Q1"), 1.75), false, {"Q2Q3", "Q1Q2", "Q0Q1"}},
        {"town, within a street, eastward", Between("T00", "T10", 0.2), 90.0f, Between("T00", "T10", 0.8), true,
         {"T00T10"}},
        {"town, across, eastward", Middle("T00", "T10"), 90.0f, Middle("T20", "T30"), true,
         {"T00T10", "T10T20", "T20T30"}},
        {"town, across, westward", Middle("T30", "T20"), 270.0f, Middle("T10", "T11"), true,
         {"T30T20", "T20T10", "T10T11"}},
    };
    RCZEVRADataAccess access(13);
    for (const Route& r : routes)
    {
        SCOPED_TRACE(r.szName);
        const RCResult* pLeg = PlanLeg(r.start, r.fHeading, r.dest);
        ASSERT_NE(pLeg, nullptr);
        const RCResult& leg = *pLeg;
        EXPECT_TRUE(SameLink(leg.m_stStart.m_stLinkKey.m_stKey, KeyOf(r.vecLinks.front())));
        EXPECT_EQ(leg.m_stStart.m_stLinkKey.m_bDir, r.bAlong);
        ASSERT_EQ(leg.m_vecLink.size(), r.vecLinks.size());
        for (std::size_t k = 0; k < r.vecLinks.size(); ++k)
        {
            const RCResultLink& link = *leg.m_vecLink[k];
            SCOPED_TRACE(r.vecLinks[k]);
            EXPECT_TRUE(SameLink(link.m_stKey.m_stKey, KeyOf(r.vecLinks[k])));
            EXPECT_EQ(link.m_stKey.m_bDir, r.bAlong);
            EXPECT_EQ(link.m_bDir, r.bAlong);
            // The lanes driven run the link's way too.
            for (const RCLaneGroupInfo& group : link.m_vecLaneGroup)
            {
                for (const RCLaneInfo& lane : group.m_vecLaneInfo)
                {
                    access.LoadMapByTile(CMTile(lane.m_stKey.m_stSectionKey.m_stLinkKey.m_iTileId));
                    const MELaneLink* pLane = access.GetLaneLinkByKey(lane.m_stKey);
                    ASSERT_NE(pLane, nullptr);
                    EXPECT_EQ(pLane->GetLaneSection()->GetPositiveLinkDirection(), r.bAlong);
                }
            }
        }
        EXPECT_GT(leg.m_dLength, 0.0);
    }
}

TEST_F(RCDemoLaneRouteTest, TurnsAtEveryTownJunctionPlanLanesAlongTheRoadRoute)
{
    // From the middle of a street's line, heading the way of travel, through
    // one junction into another street, to the middle of that street's
    // leftmost lane (1.75 m right of its line): the plan succeeds on lanes,
    // and the lanes follow the road route link by link, joined at the
    // junction, both ways round every junction the streets allow. The
    // destination has no heading: the route ends on the exit street's link of
    // the travel direction, never on the street's other link on the same
    // line (which would drive to the exit's end, turn round and come back).
    struct Turn
    {
        const char* szFrom;
        const char* szJunction;
        const char* szTo;
    };
    const Turn turns[] = {
        {"T00", "T10", "T11"}, {"T11", "T10", "T20"}, {"T11", "T10", "T00"}, {"T20", "T10", "T11"},
        {"T10", "T20", "T21"}, {"T30", "T20", "T21"}, {"T21", "T20", "T30"}, {"T21", "T20", "T10"},
        {"T11", "T21", "T22"}, {"T11", "T21", "T20"}, {"T31", "T21", "T22"}, {"T31", "T21", "T20"},
        {"T20", "T21", "T31"}, {"T20", "T21", "T11"}, {"T22", "T21", "T31"}, {"T22", "T21", "T11"},
        {"T20", "T30", "T31"}, {"T31", "T30", "T20"},
    };
    RCZEVRADataAccess access(13);
    const auto check = [&](const Turn& t) {
        std::vector<std::string> links = {std::string(t.szFrom) + t.szJunction, std::string(t.szJunction) + t.szTo};
        const CMPoint start = Middle(t.szFrom, t.szJunction);
        const float fHeading = static_cast<float>(ToNDSAngle(CalcAngle(NodePoint(t.szFrom), NodePoint(t.szJunction))));
        const CMPoint dest = RightOf(t.szJunction, t.szTo, 0.5, 1.75);
        const RCResult* pLeg = PlanLeg(start, fHeading, dest);
        ASSERT_NE(pLeg, nullptr);
        EXPECT_TRUE(m_route.m_stRoute.m_bLaneData);
        const RCResult& leg = *pLeg;
        std::string strLinks;
        for (const RCResultLink* pLink : leg.m_vecLink)
            strLinks += " " + NameOf(pLink->m_stKey.m_stKey) + (pLink->m_stKey.m_bDir ? "" : "(against)");
        ASSERT_EQ(leg.m_vecLink.size(), links.size()) << strLinks;
        EXPECT_EQ(leg.m_stDest.m_stLinkKey, RC_LINK_KEY(KeyOf(links.back()), true)) << strLinks;

        unsigned int uiEndBefore = 0;  // the connector where the lane before ends
        for (std::size_t k = 0; k < links.size(); ++k)
        {
            SCOPED_TRACE(links[k]);
            const RCResultLink& link = *leg.m_vecLink[k];
            EXPECT_TRUE(SameLink(link.m_stKey.m_stKey, KeyOf(links[k])));
            EXPECT_TRUE(link.m_stKey.m_bDir);
            ASSERT_FALSE(link.m_vecLaneGroup.empty());
            for (const RCLaneGroupInfo& group : link.m_vecLaneGroup)
            {
                ASSERT_FALSE(group.m_vecLaneInfo.empty());
                EXPECT_TRUE(SameLink(group.m_stKey.m_stLinkKey, KeyOf(links[k])));
                for (const RCLaneInfo& lane : group.m_vecLaneInfo)
                {
                    access.LoadMapByTile(CMTile(lane.m_stKey.m_stSectionKey.m_stLinkKey.m_iTileId));
                    const MELaneLink* pLane = access.GetLaneLinkByKey(lane.m_stKey);
                    ASSERT_NE(pLane, nullptr);
                    ASSERT_NE(pLane->GetStartNode(), nullptr);
                    ASSERT_NE(pLane->GetEndNode(), nullptr);
                    EXPECT_TRUE(pLane->GetLaneSection()->GetPositiveLinkDirection());
                    // A lane entered ahead starts at the connector where the
                    // lane before it ends.
                    if (uiEndBefore != 0 && !lane.m_bLaneChange)
                    {
                        EXPECT_EQ(pLane->GetStartNode()->GetKey(), uiEndBefore);
                    }
                    uiEndBefore = pLane->GetEndNode()->GetKey();
                }
            }
        }
        EXPECT_TRUE(SameLink(leg.m_stStart.m_stLaneLinkKey.m_stSectionKey.m_stLinkKey, KeyOf(links.front())));
        EXPECT_TRUE(SameLink(leg.m_stDest.m_stLaneLinkKey.m_stSectionKey.m_stLinkKey, KeyOf(links.back())));
        EXPECT_GT(leg.m_dLength, 0.0);
    };
    for (const Turn& t : turns)
    {
        SCOPED_TRACE(std::string(t.szFrom) + " " + t.szJunction + " " + t.szTo);
        check(t);
    }
}

TEST_F(RCDemoLaneRouteTest, TownRoutesPlanOnLanesAlongEveryLinkAndTheSameEachTime)
{
    // Routes across the town without headings, recommended criterion: each
    // street's link is driven the way its lanes run, so every link of the
    // route carries lanes and the lane-level pass succeeds; planned again
    // with a new service, the route is the same.
    struct Route
    {
        const char* szName;
        CMPoint start;
        CMPoint dest;
    };
    const Route routes[] = {
        {"10 % along T00-T10 to 90 % along T21-T31", Between("T00", "T10", 0.1), Between("T21", "T31", 0.9)},
        {"T00-T10 to T30-T31", Middle("T00", "T10"), Middle("T30", "T31")},
        {"T11-T21 to T00-T01", Middle("T11", "T21"), Middle("T00", "T01")},
        {"T00 to T30", NodePoint("T00"), NodePoint("T30")},
    };
    for (const Route& r : routes)
    {
        SCOPED_TRACE(r.szName);
        std::vector<std::string> first;
        for (int iRound = 0; iRound < 3; ++iRound)
        {
            SCOPED_TRACE("round " + std::to_string(iRound));
            if (iRound > 0)
            {
                Stop();
                Start();
            }
            const RCResult* pLeg = PlanLeg(r.start, 361.0f, r.dest, 361.0f, RC_COND_RECOMMEND);
            ASSERT_NE(pLeg, nullptr);
            const std::vector<std::string> names = LinkNames(*pLeg);
            for (const RCResultLink* pLink : pLeg->m_vecLink)
            {
                SCOPED_TRACE(NameOf(pLink->m_stKey.m_stKey));
                EXPECT_TRUE(pLink->m_stKey.m_bDir);
                EXPECT_FALSE(pLink->m_vecLaneGroup.empty());
            }
            if (iRound == 0)
                first = names;
            else
                EXPECT_EQ(names, first);
        }
    }
}

// One way of driving a demo link with lanes: a point on the middle of its
// middle lane of that way, the heading there and that lane.
struct LaneWay
{
    std::string strName;  // the link, "-" after it against its digitisation
    CMPoint point;
    float fHeading = 0;
    const MELaneLink* pLane = nullptr;
};

// Every link of the demo's level-13 network with lanes, each way it is open
// in (read from the map), through accesses that stay loaded.
std::vector<LaneWay> LaneWays(std::vector<std::unique_ptr<RCZEVRADataAccess>>& accesses)
{
    std::vector<LaneWay> ways;
    for (const ndsgen::RoadLink& road : ndsgen::DemoRoadNetwork().vecLinks)
    {
        const GeoLineKey key = KeyOf(road.strName);
        if (GetLevelViaTileId(key.m_iTileId) != 13)
            continue;
        accesses.push_back(std::make_unique<RCZEVRADataAccess>(13));
        accesses.back()->LoadMapByTile(CMTile(key.m_iTileId));
        const MELink* pLink = accesses.back()->GetLinkByKey(RC_LINK_KEY(key, true));
        if (pLink == nullptr)
        {
            ADD_FAILURE() << "no link " << road.strName;
            continue;
        }
        const int iTravel = pLink->GetTravelDirection();
        for (const std::vector<MELaneSection*>* pSections :
             {&pLink->GetPositiveLaneSections(), &pLink->GetOppositeLaneSections()})
        {
            if (pSections->empty() || pSections->front()->GetLaneLinks().empty())
                continue;
            const bool bAlong = pSections->front()->GetPositiveLinkDirection();
            if (!(bAlong ? iTravel == TRAVEL_BOTH || iTravel == TRAVEL_ALONG
                         : iTravel == TRAVEL_BOTH || iTravel == TRAVEL_AGAINST))
                continue;
            const std::vector<MELaneLink*>& lanes = pSections->front()->GetLaneLinks();
            LaneWay way;
            way.strName = road.strName + (bAlong ? "" : "-");
            way.pLane = lanes[(lanes.size() - 1) / 2];
            const CMLine& line = way.pLane->GetCenterLine();
            const int i = (line.getNumPoints() - 1) / 2;
            const CMPoint a(line.getX(i), line.getY(i));
            const CMPoint b(line.getX(i + 1), line.getY(i + 1));
            way.point = CMPoint((a.getX() + b.getX()) / 2, (a.getY() + b.getY()) / 2);
            way.fHeading = static_cast<float>(ToNDSAngle(CalcAngle(a, b)));
            ways.push_back(way);
        }
    }
    return ways;
}

// The lanes a vehicle may take on entering a lane's section: the lane and
// those it may change into, lane by lane to the left and to the right.
std::vector<const MELaneLink*> EntryLanes(const MELaneLink* pLane)
{
    std::vector<const MELaneLink*> lanes = {pLane};
    const MELaneSection* pSection = pLane->GetLaneSection();
    if (pSection == nullptr || pSection->IsDummy())
        return lanes;
    const std::vector<MELaneLink*>& all = pSection->GetLaneLinks();
    const int i = pLane->GetKey().m_ucIndex;
    for (int j = i + 1; j < static_cast<int>(all.size()) && all[j - 1]->CanLeftChangeLane(); ++j)
        lanes.push_back(all[j]);
    for (int j = i - 1; j >= 0 && all[j + 1]->CanRightChangeLane(); --j)
        lanes.push_back(all[j]);
    return lanes;
}

// The lane graph of the map, read from its lanes' connectors.
class LaneGraph
{
public:
    explicit LaneGraph(const std::vector<const MELaneLink*>& lanes)
    {
        for (const MELaneLink* pLane : lanes)
        {
            if (pLane->GetStartNode() != nullptr)
                m_starting.emplace(pLane->GetStartNode()->GetKey(), pLane);
        }
    }
    // Whether it leads from one lane to another: from a lane's end connector
    // onto each lane starting there, except back onto its own road link
    // (routes turn round onto the link they came by only where no other road
    // link leads on, at a dead end), changing lanes on entering a section (and
    // in the first one) where the lines allow it.
    bool Leads(const MELaneLink* pFrom, const MELaneLink* pTo) const
    {
        std::set<ME_LANE_LINK_KEY> seen;
        std::vector<const MELaneLink*> todo;
        const auto enter = [&](const MELaneLink* pLane) {
            for (const MELaneLink* pEntered : EntryLanes(pLane))
            {
                if (seen.insert(pEntered->GetKey()).second)
                    todo.push_back(pEntered);
            }
        };
        enter(pFrom);
        while (!todo.empty())
        {
            const MELaneLink* pLane = todo.back();
            todo.pop_back();
            if (pLane->GetKey() == pTo->GetKey())
                return true;
            if (pLane->GetEndNode() == nullptr)
                continue;
            const auto range = m_starting.equal_range(pLane->GetEndNode()->GetKey());
            bool bLeadsOn = false;
            for (auto it = range.first; it != range.second; ++it)
            {
                if (!SameLink(it->second->GetKey().m_stSectionKey.m_stLinkKey,
                              pLane->GetKey().m_stSectionKey.m_stLinkKey))
                {
                    enter(it->second);
                    bLeadsOn = true;
                }
            }
            for (auto it = range.first; it != range.second && !bLeadsOn; ++it)
                enter(it->second);
        }
        return false;
    }

private:
    std::multimap<unsigned int, const MELaneLink*> m_starting;
};

TEST_F(RCDemoLaneRouteTest, EveryWayOfEveryLinkWithLanesPlansOnLanesWhereALanePathExists)
{
    // Every link with lanes, each way it is open, as a start (heading its way)
    // to a destination in each part of the map (the main street westbound,
    // the motorway between its ramps, the quarter's middle street), and as a
    // destination (heading its way) from them: the plan succeeds wherever the
    // lane graph leads from the start's lane to the destination's, is too
    // close only on one way of one link, and fails on lanes only where no
    // lane path exists.
    std::vector<std::unique_ptr<RCZEVRADataAccess>> accesses;
    const std::vector<LaneWay> ways = LaneWays(accesses);
    ASSERT_EQ(ways.size(), 34u + 8u + 4u + 8u);  // town, motorway, ramps, the quarter's links with lanes
    std::vector<const MELaneLink*> lanes;
    for (const std::unique_ptr<RCZEVRADataAccess>& pAccess : accesses)
    {
        for (const auto& entry : pAccess->GetMapScene()->GetLinks())
        {
            for (const std::vector<MELaneSection*>* pSections :
                 {&entry.second->GetPositiveLaneSections(), &entry.second->GetOppositeLaneSections()})
            {
                for (const MELaneSection* pSection : *pSections)
                    lanes.insert(lanes.end(), pSection->GetLaneLinks().begin(), pSection->GetLaneLinks().end());
            }
        }
    }
    const LaneGraph graph(lanes);
    const std::set<std::string> hubs = {"T21T11", "E1E2", "Q2Q3"};
    int iPlans = 0;
    int iLanePaths = 0;
    for (const LaneWay& from : ways)
    {
        for (const LaneWay& to : ways)
        {
            if (hubs.count(from.strName) == 0 && hubs.count(to.strName) == 0)
                continue;
            SCOPED_TRACE(from.strName + " to " + to.strName);
            std::vector<RCPlace> places = {RoutePlace(RC_PLACE_START, from.point, from.fHeading),
                                           RoutePlace(RC_PLACE_DEST, to.point, to.fHeading)};
            RCCond cond;
            cond.m_uiCond = RC_COND_RECOMMEND;
            int iStatus = RC_STATUS_FAILED;
            {
                testsupport::OutputCapture quiet;
                iStatus = RC_PlanRoute(places, cond);
            }
            ++iPlans;
            if (from.strName == to.strName)
            {
                EXPECT_EQ(iStatus, RC_STATUS_TOO_CLOSE);
                continue;
            }
            // A destination in the complex intersection is reached on any of
            // its ways through, the dummy lanes of its link either way.
            bool bLanePath = false;
            for (const MELaneLink* pLane : lanes)
            {
                const bool bDestLane = to.pLane->IsDummy()
                                           ? pLane->IsDummy() && SameLink(pLane->GetKey().m_stSectionKey.m_stLinkKey,
                                                                          to.pLane->GetKey().m_stSectionKey.m_stLinkKey)
                                           : pLane == to.pLane;
                bLanePath = bLanePath || (bDestLane && graph.Leads(from.pLane, pLane));
            }
            iLanePaths += bLanePath ? 1 : 0;
            if (bLanePath)
            {
                EXPECT_EQ(iStatus, RC_STATUS_SUCCESS);
                EXPECT_TRUE(m_route.m_stRoute.m_bLaneData);
            }
            else
            {
                EXPECT_NE(iStatus, RC_STATUS_SUCCESS);
                EXPECT_NE(iStatus, RC_STATUS_TOO_CLOSE);
            }
        }
    }
    EXPECT_GT(iLanePaths, iPlans / 3);
}

TEST_F(RCDemoLaneRouteTest, DestinationsWithoutHeadingArriveTheWayTheRouteComes)
{
    // A destination without a heading on a street's line or on a lane of the
    // other direction: the route arrives the way it comes, on the link of
    // that direction, without driving past and turning back (in the quarter,
    // whose ends are dead ends, only by turning round at one). A destination
    // with a heading arrives the way its heading points, also when the route
    // has to turn round for it.
    struct Route
    {
        const char* szName;
        CMPoint start;
        float fHeading;
        CMPoint dest;
        float fDestHeading;
        std::vector<std::string> vecLinks;  // "-": against the digitisation
        unsigned int uiCond = RC_COND_DISTANCE;
    };
    const Route routes[] = {
        {"quarter, westward to the avenue's line", Middle("Q5", "Q6"), 270.0f, Middle("Q0", "Q1"), 361.0f,
         {"Q5Q6-", "Q4Q5-", "Q3Q4-", "Q2Q3-", "Q1Q2-", "Q0Q1-"}},
        {"quarter, westward to an eastbound lane", Middle("Q2", "Q3"), 270.0f, South(Middle("Q0", "Q1"), 1.75), 361.0f,
         {"Q2Q3-", "Q1Q2-", "Q0Q1-"}},
        {"quarter, westward within the avenue", Between("Q0", "Q1", 0.8), 270.0f, Between("Q0", "Q1", 0.2), 361.0f,
         {"Q0Q1-"}},
        {"quarter, eastward to a westbound lane", Middle("Q0", "Q1"), 90.0f, North(Middle("Q5", "Q6"), 1.75), 361.0f,
         std::vector<std::string>(std::begin(QUARTER), std::end(QUARTER))},
        {"town, westward to the street's line", Middle("T30", "T20"), 270.0f, Middle("T20", "T10"), 361.0f,
         {"T30T20", "T20T10"}},
        {"town, westward to the street's line, fastest", Middle("T30", "T20"), 270.0f, Middle("T20", "T10"), 361.0f,
         {"T30T20", "T20T10"}, RC_COND_TIME},
        {"town, westward to the street's line, recommended", Middle("T30", "T20"), 270.0f, Middle("T20", "T10"), 361.0f,
         {"T30T20", "T20T10"}, RC_COND_RECOMMEND},
        {"town, westward to the westbound lane", Middle("T30", "T20"), 270.0f, RightOf("T20", "T10", 0.5, 1.75), 361.0f,
         {"T30T20", "T20T10"}},
        {"town, heading the way the route comes", Middle("T30", "T20"), 270.0f, Middle("T20", "T10"), 270.0f,
         {"T30T20", "T20T10"}},
        {"town, heading the other way", Middle("T00", "T10"), 90.0f, Middle("T10", "T20"), 270.0f,
         {"T00T10", "T10T20", "T20T10"}},
    };
    const auto check = [&](const Route& r) {
        const RCResult* pLeg = PlanLeg(r.start, r.fHeading, r.dest, r.fDestHeading, r.uiCond);
        ASSERT_NE(pLeg, nullptr);
        EXPECT_EQ(LinkNames(*pLeg), r.vecLinks);
        ASSERT_FALSE(pLeg->m_vecLink.empty());
        EXPECT_EQ(pLeg->m_stDest.m_stLinkKey, pLeg->m_vecLink.back()->m_stKey);
        // The lane-level pass ends on a lane of the link and way arrived on.
        EXPECT_TRUE(m_route.m_stRoute.m_bLaneData);
        const RCResultLink& last = *pLeg->m_vecLink.back();
        ASSERT_FALSE(last.m_vecLaneGroup.empty());
        EXPECT_TRUE(SameLink(last.m_vecLaneGroup.back().m_stKey.m_stLinkKey, last.m_stKey.m_stKey));
        EXPECT_EQ(pLeg->m_stDest.m_stLaneLinkKey, last.m_vecLaneGroup.back().m_vecLaneInfo.back().m_stKey);
    };
    for (const Route& r : routes)
    {
        SCOPED_TRACE(r.szName);
        check(r);
    }

    // A via place without a heading is passed the way the route comes, and
    // the next leg goes on from there.
    std::vector<RCPlace> places = {RoutePlace(RC_PLACE_START, Middle("T30", "T20"), 270.0f),
                                   RoutePlace(RC_PLACE_VIA, Middle("T20", "T10"), 361.0f),
                                   RoutePlace(RC_PLACE_DEST, Middle("T10", "T00"), 361.0f)};
    {
        testsupport::OutputCapture quiet;
        ASSERT_EQ(RC_PlanRoute(places, RCCond()), RC_STATUS_SUCCESS);
    }
    const std::vector<RCResult*>& legs = m_route.m_stRoute.m_vecResult;
    ASSERT_EQ(legs.size(), 2u);
    EXPECT_EQ(LinkNames(*legs[0]), (std::vector<std::string>{"T30T20", "T20T10"}));
    EXPECT_EQ(LinkNames(*legs[1]), (std::vector<std::string>{"T20T10", "T10T00"}));
    EXPECT_EQ(legs[0]->m_stDest.m_stLinkKey, RC_LINK_KEY(KeyOf("T20T10"), true));
}

TEST_F(RCDemoLaneRouteTest, FirstAndLastLaneGroupsRunAlongTheirLanesFromAndToThePlaces)
{
    // Each lane group covers the piece of its lane that the route drives,
    // measured along the lane: the first from the start place's foot, the
    // last to the destination's foot, one alone between the two, the others
    // the whole lane; the groups follow one another without a gap. (The
    // lane of T00-T01 bends: the straight line from the start to its end is
    // 5 m shorter than the lane; in the avenue start and destination share
    // one lane.)
    struct Route
    {
        const char* szName;
        CMPoint start;
        float fHeading;
        CMPoint dest;
    };
    const Route routes[] = {
        {"up the bent lane of T00-T01 to the motorway", Between("T00", "T01", 0.3), 0.0f, Between("E2", "E3", 0.5)},
        {"westward within the avenue", Between("Q0", "Q1", 0.8), 270.0f, Between("Q0", "Q1", 0.2)},
    };
    for (const Route& r : routes)
    {
        SCOPED_TRACE(r.szName);
        const RCResult* pLeg = PlanLeg(r.start, r.fHeading, r.dest);
        ASSERT_NE(pLeg, nullptr);
        std::vector<const RCLaneGroupInfo*> groups;
        for (const RCResultLink* pLink : pLeg->m_vecLink)
        {
            for (const RCLaneGroupInfo& group : pLink->m_vecLaneGroup)
                groups.push_back(&group);
        }
        ASSERT_FALSE(groups.empty());
        RCZEVRADataAccess access(13);
        double dEnd = 0;
        for (size_t k = 0; k < groups.size(); ++k)
        {
            SCOPED_TRACE("group " + std::to_string(k));
            const RCLaneGroupInfo& group = *groups[k];
            const ME_LANE_LINK_KEY key = group.m_vecLaneInfo.back().m_stKey;
            access.LoadMapByTile(CMTile(key.m_stSectionKey.m_stLinkKey.m_iTileId));
            const MELaneLink* pLane = access.GetLaneLinkByKey(key);
            ASSERT_NE(pLane, nullptr);
            double dFrom = 0, dTo = 0, dLength = 0;
            if (k == 0)
                MetresAlong(pLane->GetCenterLine(), pLeg->m_stStart.m_stMatchedPoint, dFrom, dLength);
            MetresAlong(pLane->GetCenterLine(), pLeg->m_stDest.m_stMatchedPoint, dTo, dLength);
            if (k + 1 < groups.size())
                dTo = dLength;
            EXPECT_NEAR(group.m_fLength, dTo - dFrom, 0.3);
            EXPECT_NEAR(group.m_fOffset, dEnd, 0.05);
            dEnd = group.m_fOffset + group.m_fLength;
        }
        EXPECT_NEAR(pLeg->m_dLength, dEnd, 0.05);
    }
}

TEST_F(RCDemoLaneRouteTest, ADestinationAtTheStartWithoutHeadingIsTooCloseWhicheverWayItIsMatched)
{
    // Every way of every link with lanes: a start heading that way and a
    // destination without a heading at the same point are too close, also
    // where the destination's match took the other way or the street's
    // other link (the destination may be reached either way, one of them
    // the start's).
    std::vector<std::unique_ptr<RCZEVRADataAccess>> accesses;
    const std::vector<LaneWay> ways = LaneWays(accesses);
    ASSERT_FALSE(ways.empty());
    for (const LaneWay& way : ways)
    {
        std::vector<RCPlace> places = {RoutePlace(RC_PLACE_START, way.point, way.fHeading),
                                       RoutePlace(RC_PLACE_DEST, way.point, 361.0f)};
        int iStatus = RC_STATUS_FAILED;
        {
            testsupport::OutputCapture quiet;
            iStatus = RC_PlanRoute(places, RCCond());
        }
        EXPECT_EQ(iStatus, RC_STATUS_TOO_CLOSE) << way.strName;
    }
}

}  // namespace
