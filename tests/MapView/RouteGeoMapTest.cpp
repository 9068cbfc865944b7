// Route geometry on a generated map, read through a map scene: street AB
// with two lanes inside one tile, and BC running on into the next tile (a
// route link of two geo lines).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/CMSize.h"
#include "MapEngine/DMDataManager.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapView/RouteBoundaryCut.h"
#include "MapView/RouteShapeCut.h"
#include "tests/support/BuiltMapSuite.h"
#include "tests/support/OutputCapture.h"

namespace {

// Checks the route shape and lane boundary functions against points that the map builder computes
// itself, so no coordinate is stored in the tests. SetUp starts the data manager, then allocates a
// scene and moves it to B; TearDown frees the scene before it destroys the data. The helpers turn
// node and link names into points and route links, which the tests hand to the functions together
// with the scene. The results are compared with the same builder's points.
class RouteGeoMapTest : public testsupport::BuiltMapSuite<RouteGeoMapTest>
{
public:
    // Each node gives its tile first and then its place inside that tile, so A and B share tile
    // (0, 0) while C lies in tile (1, 0). All three sit at the same height, 0.5, so the street
    // runs due east; the checks on longitude alone depend on that.
    static void Build(testsupport::RoadMapBuilder& b)
    {
        b.Node("A", 0, 0, 0.2, 0.5).Node("B", 0, 0, 0.8, 0.5).Node("C", 1, 0, 0.5, 0.5);
        b.Road("A-B-C");
        b.Lanes("AB", 2);
    }

protected:
    void SetUp() override
    {
        ASSERT_EQ(GetSingleton4DataManager()->Initialize(), 0);
        m_pScene = DM_AllocMapScene(MAP_APP_DISPLAY, 13, CMSize(0.2, 0.2));
        testsupport::OutputCapture quiet;
        m_pScene->MoveTo(At("B"));
    }
    void TearDown() override
    {
        DM_FreeMapScene(m_pScene);
        DM_Destroy();
    }

    static CMPoint At(const std::string& strNode)
    {
        const testsupport::LonLat point = s_builder->PointOf(strNode);
        return CMPoint(point.dLon, point.dLat);
    }
    static CMPoint Along(const std::string& strLink, double dMetres)
    {
        const testsupport::LonLat point = s_builder->PointAlong(strLink, dMetres);
        return CMPoint(point.dLon, point.dLat);
    }
    // The route link of a name ("CB": BC backward) with its diff id from the scene.
    RCResultLink RouteLink(const std::string& strLink)
    {
        const testsupport::DirectedLink link = s_builder->DirectedLinkOf(strLink);
        RCResultLink routeLink;
        routeLink.m_stKey = RC_LINK_KEY(GeoLineKey(link.key.m_iTileId, link.key.m_usIndex, 0), link.bPositive);
        routeLink.m_bDir = link.bPositive;
        // The id stays a signed int until it has been checked: a negative answer narrowed to
        // unsigned char would pass as a valid id, -1 for example as 255.
        const int iDiffId = m_pScene->GetLinkDiffId(routeLink.m_stKey.m_stKey);
        EXPECT_GE(iDiffId, 0) << strLink;
        routeLink.m_ucDiffId = static_cast<unsigned char>(iDiffId);
        return routeLink;
    }

    DMMapScene* m_pScene = nullptr;
};

// Compares in degrees: the default 1e-6 is about 0.11 m of latitude. The cut places are checked
// with 1e-5, about 1.1 m.
void ExpectNear(const CMPoint& actual, const CMPoint& expected, double dDegrees = 1e-6)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), dDegrees);
    EXPECT_NEAR(actual.getY(), expected.getY(), dDegrees);
}

TEST_F(RouteGeoMapTest, ALinkAcrossATileBorderRunsFromNodeToNodeBothWays)
{
    const RCResultLink bc = RouteLink("BC");
    EXPECT_EQ(bc.m_ucDiffId, 1);
    KSimuData forward;
    BuildSimuData(*m_pScene, bc, forward);
    // Two geo lines of at least two points each give four, so the point on the tile border may
    // occur twice.
    ASSERT_GE(forward.GetShapePointCount(), 4u);
    ExpectNear(forward.m_vecShapePointBuf.front(), At("B"));
    ExpectNear(forward.m_vecShapePointBuf.back(), At("C"));
    // Equal neighbours are allowed because of that border point; a step back west would mean that
    // the pieces were joined in the wrong order or direction.
    for (std::size_t i = 1; i < forward.m_vecShapePointBuf.size(); ++i)
        EXPECT_GE(forward.m_vecShapePointBuf[i].getX(), forward.m_vecShapePointBuf[i - 1].getX()) << i;
    // The shape points are in degrees but the bound is in navi units, hence the scaling.
    EXPECT_TRUE(forward.m_rcBound.Contains(CMPoint(At("C").getX() * CM_NAVI_PER_DEGREE,
                                                   At("C").getY() * CM_NAVI_PER_DEGREE)));

    KSimuData backward;
    BuildSimuData(*m_pScene, RouteLink("CB"), backward);
    ASSERT_EQ(backward.GetShapePointCount(), forward.GetShapePointCount());
    ExpectNear(backward.m_vecShapePointBuf.front(), At("C"));
    ExpectNear(backward.m_vecShapePointBuf.back(), At("B"));
}

TEST_F(RouteGeoMapTest, ALegOfTwoLinksIsCutAtItsPlaces)
{
    const CMPoint start = Along("AB", 100);
    // Measured from C, as the link is named backwards, so this place lies 100 m before the end of
    // BC.
    const CMPoint destination = Along("CB", 100);
    KSimuData first;
    CutFirstRouteVector(*m_pScene, start, RouteLink("AB"), first);
    ASSERT_GE(first.GetShapePointCount(), 2u);
    ExpectNear(first.m_vecShapePointBuf.front(), start, 1e-5);
    ExpectNear(first.m_vecShapePointBuf.back(), At("B"));

    KSimuData last;
    CutLastRouteVector(*m_pScene, destination, RouteLink("BC"), last);
    ASSERT_GE(last.GetShapePointCount(), 3u);
    ExpectNear(last.m_vecShapePointBuf.front(), At("B"));
    ExpectNear(last.m_vecShapePointBuf.back(), destination, 1e-5);

    // Against the direction, from near C back to near B.
    KSimuData leg;
    CutStartAndEenRouteVector(*m_pScene, destination, Along("BC", 100), RouteLink("CB"), leg);
    ASSERT_GE(leg.GetShapePointCount(), 3u);
    ExpectNear(leg.m_vecShapePointBuf.front(), destination, 1e-5);
    ExpectNear(leg.m_vecShapePointBuf.back(), Along("BC", 100), 1e-5);
}

TEST_F(RouteGeoMapTest, TheLanesOfALinkGiveTheirBoundaries)
{
    RCResultLink ab = RouteLink("AB");
    RCLaneGroupInfo group;
    // RouteLink leaves the lane groups empty, so the one group of AB is put in by hand with its
    // lanes 0 and 1.
    group.m_stKey = ME_LANE_SECTION_KEY(ab.m_stKey.m_stKey, s_builder->LaneGroupOf("AB").usLaneGroupId);
    group.m_vecLaneInfo = {RCLaneInfo{ME_LANE_LINK_KEY(group.m_stKey, 0)},
                           RCLaneInfo{ME_LANE_LINK_KEY(group.m_stKey, 1)}};
    ab.m_vecLaneGroup.push_back(group);

    HMI_BOUNDARY_MAP whole;
    BuildSimuBoundary(*m_pScene, ab, whole);
    ASSERT_EQ(whole.size(), 2u);
    for (const auto& entry : whole)
    {
        const HMI_BOUNDARY& lane = entry.second;
        ASSERT_GE(lane.m_lineRight.getNumPoints(), 2);
        ASSERT_GE(lane.m_lineLeft.getNumPoints(), 2);
        // Driving east: the right boundary lies south of the left one.
        EXPECT_LT(lane.m_lineRight.getY(0), lane.m_lineLeft.getY(0));
    }

    const CMPoint start = Along("AB", 100);
    const CMPoint destination = Along("AB", 300);
    EXPECT_EQ(GetLaneGroup(*m_pScene, start, ab), group.m_stKey);
    HMI_BOUNDARY_MAP cut;
    CutStartAndEenRouteVectorHD(*m_pScene, start, destination, ab, cut);
    ASSERT_EQ(cut.size(), 2u);
    for (const auto& entry : cut)
    {
        for (const CMLine* pLine : {&entry.second.m_lineRight, &entry.second.m_lineLeft})
        {
            ASSERT_GE(pLine->getNumPoints(), 2);
            // The street runs east, so a cut across it has one longitude for both boundaries of
            // both lanes. The latitudes differ by the lane offsets and are not compared.
            EXPECT_NEAR(pLine->getX(0), start.getX(), 1e-6);
            EXPECT_NEAR(pLine->getX(pLine->getNumPoints() - 1), destination.getX(), 1e-6);
        }
    }
}

}  // namespace
