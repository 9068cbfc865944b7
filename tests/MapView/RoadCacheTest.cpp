/*
 * Checks how QNaviWidget gathers road links into cached polylines and when the speed sign of a
 * route link is drawn. One map is written and one view engine started for the whole suite; each
 * test then gets its own widget, with the scene loaded around C at level 13. The cache tests take
 * links from that scene, insert them in a chosen order and look them up again by tile, priority
 * road class and link key. The drawing test instead grabs frames and searches them for the sign's
 * red.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Common/CMCommon.h"
#include "Common/CMLine.h"
#include "Common/CMPoint.h"
#include "MapDisplay/MDInterface.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/DMMapScene.h"
#include "MapEngine/MELink.h"
#include "MapMatching/MMInterface.h"
#include "MapView/QConfig.h"
#include "MapView/QNaviWidget.h"
#include "NDSReader/NDSLandMarkSign.h"
#include "RouteCalculation/RCResult.h"
#include "tests/MapView/MapViewTestCanvas.h"
#include "tests/MapView/ViewEngine.h"
#include "tests/MapView/ViewWorkDir.h"
#include "tests/support/OutputCapture.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

// A street A-B-C-D-E in one level-13 tile (AB, BC and CD of class 5, DE of
// class 3; a 60 km/h speed-limit sign on AB) and P-Q-R in a level-12 tile.
class RoadCacheTest : public ::testing::Test
{
protected:
    // The nodes and roads must be complete before Write turns them into the map, and the engine
    // can start only after that, as it is given the map's directory. Builder and map are held by
    // raw static pointers, which TearDownTestSuite deletes.
    static void SetUpTestSuite()
    {
        s_pBuilder = new testsupport::RoadMapBuilder();
        s_pBuilder->Node("A", 0, 0, 0.1, 0.5).Node("B", 0, 0, 0.3, 0.5).Node("C", 0, 0, 0.5, 0.5);
        s_pBuilder->Node("D", 0, 0, 0.7, 0.5).Node("E", 0, 0, 0.9, 0.5);
        s_pBuilder->Road("A-B-C-D-E");
        s_pBuilder->RoadClass("DE", 3);
        s_pBuilder->Speed("AB", 60).Sign("S", "AB", 20.0, 87);
        s_pBuilder->Node("P", 0, 0, 0.2, 0.2, 12).Node("Q", 0, 0, 0.4, 0.2, 12).Node("R", 0, 0, 0.6, 0.2, 12);
        s_pBuilder->Road("P-Q-R");
        s_pMap = s_pBuilder->Write().release();
        mapviewtest::StartViewEngine(s_pMap->ExeDir());
    }
    static void TearDownTestSuite()
    {
        // The engine stops before the map it was started on is deleted.
        mapviewtest::StopViewEngine();
        delete s_pMap;
        delete s_pBuilder;
    }

    void SetUp() override
    {
        m_pWorkDir = std::make_unique<mapviewtest::ViewWorkDir>();
        m_pConfig = std::make_unique<QConfig>();
        m_pView = std::make_unique<QNaviWidget>(m_pConfig.get());
        m_pView->LoadMap();
        // LoadAround uses the scene without a check, so a missing one must end the set-up here.
        ASSERT_NE(m_pView->GetScene(), nullptr);
        LoadAround("C", 13);
    }

    // The display scene at the level, around the node.
    void LoadAround(const std::string& strNode, signed char cLevel)
    {
        const testsupport::LonLat at = s_pBuilder->PointOf(strNode);
        OGREnvelope env;
        env.MinX = at.dLon - 0.05;
        env.MaxX = at.dLon + 0.05;
        env.MinY = at.dLat - 0.05;
        env.MaxY = at.dLat + 0.05;
        CMRect box(env);
        CMPoint centre(at.dLon, at.dLat);
        testsupport::OutputCapture quiet;
        m_pView->GetScene()->SetLevel(cLevel);
        MD_SetViewport(box);
        MD_MoveTo(centre);
    }

    // The last part of the key is 0 for every link here; the same key finds a link in the scene
    // and in the cache's members.
    GeoLineKey KeyOf(const std::string& strLink) const
    {
        const LinkKey key = s_pBuilder->LinkKeyOf(strLink);
        return GeoLineKey(key.m_iTileId, key.m_usIndex, 0);
    }
    MELink* LinkOf(const std::string& strLink) const
    {
        const auto& links = m_pView->GetScene()->GetLinks();
        const auto it = links.find(KeyOf(strLink));
        return it != links.end() ? it->second : nullptr;
    }
    // Inserts the links in the order given, as the fill step does.
    void Insert(std::initializer_list<const char*> names)
    {
        for (const char* pName : names)
        {
            MELink* pLink = LinkOf(pName);
            ASSERT_NE(pLink, nullptr) << pName;
            // The box is taken from the shape in degrees and then converted with WGS2NAVI, while
            // the shape itself is passed on in degrees. A failed ASSERT above leaves only this
            // helper, not the calling test.
            CMLine shape = *pLink->GetShapePoints();
            OGREnvelope env;
            shape.getEnvelope(&env);
            CMRect bounds(env);
            bounds.WGS2NAVI();
            m_pView->InsertLink(pLink->GetKey().m_iTileId, pLink, shape, bounds);
        }
    }
    // Looks up the tile first, then the link's priority road class; null means that either is
    // absent. Once the tile is found the link itself is dereferenced, so it must be in the loaded
    // scene.
    const ROAD_SEGMENTS* Segments(const std::string& strLink) const
    {
        const GeoLineKey key = KeyOf(strLink);
        const auto& cache = m_pView->GetRoadCache();
        const auto tile = cache.find(key.m_iTileId);
        if (tile == cache.end())
            return nullptr;
        const auto segments = tile->second.find(static_cast<std::uint8_t>(LinkOf(strLink)->GetPriorityRoadClass()));
        return segments != tile->second.end() ? segments->second : nullptr;
    }
    // Two links lie in one polyline exactly when this gives the same non-null pointer for both.
    const HMI_LINK* PolylineOf(const std::string& strLink) const
    {
        const ROAD_SEGMENTS* pSegments = Segments(strLink);
        if (pSegments == nullptr)
            return nullptr;
        const auto it = pSegments->members.find(KeyOf(strLink));
        return it != pSegments->members.end() ? it->second : nullptr;
    }
    int PointCount(const std::string& strLink) const { return LinkOf(strLink)->GetShapePoints()->getNumPoints(); }

    static inline testsupport::RoadMapBuilder* s_pBuilder = nullptr;
    static inline testsupport::NdsTestMap* s_pMap = nullptr;
    // Members are destroyed in reverse order, so the widget goes before the config whose raw
    // pointer it was given, and the work directory goes last.
    std::unique_ptr<mapviewtest::ViewWorkDir> m_pWorkDir;
    std::unique_ptr<QConfig> m_pConfig;
    std::unique_ptr<QNaviWidget> m_pView;
};

// The point of a polyline at an index.
const HMI_POINT& PointAt(const HMI_LINK& polyline, int i)
{
    auto it = polyline.points.begin();
    std::advance(it, i);
    return *it;
}

TEST_F(RoadCacheTest, ThreeLinksInsertedOutOfOrderGiveTwoPolylines)
{
    // AB and CD share no node and open a polyline each. BC then fits behind AB at B and in front
    // of CD at C, but joins only one of them, which leaves two polylines with three members.
    Insert({"AB", "CD", "BC"});
    const ROAD_SEGMENTS* pSegments = Segments("AB");
    ASSERT_NE(pSegments, nullptr);
    EXPECT_EQ(pSegments->links.size(), 2u);
    EXPECT_EQ(pSegments->members.size(), 3u);
    // BC waits at A's tail and at C's head; the head index wins.
    EXPECT_EQ(PolylineOf("BC"), PolylineOf("CD"));
    EXPECT_NE(PolylineOf("AB"), PolylineOf("BC"));
    const HMI_LINK* pJoined = PolylineOf("CD");
    ASSERT_EQ(static_cast<int>(pJoined->points.size()), PointCount("BC") + PointCount("CD"));
    // The polyline keeps the key of CD, the link that opened it.
    EXPECT_EQ(pJoined->key, KeyOf("CD"));
    EXPECT_EQ(static_cast<int>(PolylineOf("AB")->points.size()), PointCount("AB"));
    // The joined bounds cover both links.
    const CMPoint b = CMPoint(s_pBuilder->PointOf("B").dLon, s_pBuilder->PointOf("B").dLat);
    // CD alone begins at C, east of B, so this holds only if the bounds grew when BC joined. B is
    // in degrees and is scaled to the units of the bounds.
    EXPECT_LE(pJoined->bounds.Left(), b.getX() * CM_NAVI_PER_DEGREE + 1e-3);
}

TEST_F(RoadCacheTest, TwoLinksJoinWhicheverComesFirstWithTheJunctionTwice)
{
    for (const bool bForward : {true, false})
    {
        // Without emptying the cache the second round would find both links already there and
        // never test the other order.
        m_pView->DeleteMapTileRoads(true);
        if (bForward)
            Insert({"AB", "BC"});
        else
            Insert({"BC", "AB"});
        const ROAD_SEGMENTS* pSegments = Segments("AB");
        ASSERT_NE(pSegments, nullptr);
        ASSERT_EQ(pSegments->links.size(), 1u) << bForward;
        const HMI_LINK& polyline = **pSegments->links.begin();
        const int nAB = PointCount("AB");
        ASSERT_EQ(static_cast<int>(polyline.points.size()), nAB + PointCount("BC"));
        // AB's points first, then BC's; B stands twice.
        const MELink* pAB = LinkOf("AB");
        EXPECT_DOUBLE_EQ(PointAt(polyline, 0).x, pAB->GetShapePoints()->getX(0) * CM_NAVI_PER_DEGREE);
        EXPECT_DOUBLE_EQ(PointAt(polyline, nAB - 1).x, PointAt(polyline, nAB).x);
        EXPECT_DOUBLE_EQ(PointAt(polyline, nAB - 1).y, PointAt(polyline, nAB).y);
        // Inserting a member again changes nothing.
        Insert({"AB"});
        EXPECT_EQ(static_cast<int>(polyline.points.size()), nAB + PointCount("BC"));
    }
}

TEST_F(RoadCacheTest, ALinkOfAnotherClassStartsItsOwnPolyline)
{
    // CD and DE meet at D, but one is of class 5 and the other of class 3, and the classes are
    // cached apart.
    Insert({"CD", "DE"});
    ASSERT_NE(PolylineOf("DE"), nullptr);
    EXPECT_NE(PolylineOf("DE"), PolylineOf("CD"));
    EXPECT_EQ(Segments("DE")->links.size(), 1u);
    EXPECT_EQ(Segments("CD")->links.size(), 1u);
    EXPECT_NE(Segments("DE"), Segments("CD"));
    EXPECT_TRUE(m_pView->IsExistRoadPoints(KeyOf("DE").m_iTileId, LinkOf("DE")));
    // CD has filled AB's tile and class, yet AB itself is no member, so the answer is false. With
    // a null link the question is only about the tile, which does have roads.
    EXPECT_FALSE(m_pView->IsExistRoadPoints(KeyOf("AB").m_iTileId, LinkOf("AB")));
    EXPECT_TRUE(m_pView->IsExistRoadPoints(KeyOf("AB").m_iTileId, nullptr));
}

TEST_F(RoadCacheTest, AtLevelTwelveEveryLinkIsAPolylineOfItsOwn)
{
    // P, Q and R lie in a level-12 tile, so the scene has to leave level 13 first. PQ and QR share
    // Q and their class, so only the level keeps them apart.
    LoadAround("Q", 12);
    ASSERT_NE(LinkOf("PQ"), nullptr);
    Insert({"PQ", "QR"});
    ASSERT_NE(Segments("PQ"), nullptr);
    EXPECT_EQ(Segments("PQ")->links.size(), 2u);
    EXPECT_NE(PolylineOf("PQ"), PolylineOf("QR"));
    EXPECT_TRUE(Segments("PQ")->headIndex.empty());
    EXPECT_TRUE(Segments("PQ")->tailIndex.empty());
}

// Whether the colour shows in the box of an icon w by h pixels standing on
// the screen point.
bool IconAt(const QImage& image, int x, int y, const QColor& colour, int w, int h)
{
    // For w 50 and h 77 this reads columns x - 25 to x + 25 and every second row from y to y + 76.
    // One near pixel is enough.
    for (int dy = 0; dy < h; dy += 2)
        for (int dx = -w / 2; dx <= w / 2; ++dx)
            if (mapviewtest::NearColour(mapviewtest::PixelAt(image, x + dx, y + dy), colour, 20))
                return true;
    return false;
}

TEST_F(RoadCacheTest, SpeedSignsOfTheRouteShowAtSdScaleWithTheMarkingSwitch)
{
    const MELink* pSigned = LinkOf("AB");
    ASSERT_NE(pSigned, nullptr);
    ASSERT_NE(pSigned->GetLandmarkSigns(), nullptr);
    ASSERT_FALSE(pSigned->GetLandmarkSigns()->empty());
    const NDSLandMarkSign* pSign = pSigned->GetLandmarkSigns()->front();
    ASSERT_EQ(pSign->GetSignType(), 87u);
    const CMPoint at = pSign->GetPosition();

    m_pView->SetScale(0.05);
    // Puts the sign in the middle of the 400 by 300 canvas, at pixel (200, 150), where the checks
    // below look for it. The position is in degrees and is scaled first.
    m_pView->SetCenter(at.getX() * CM_NAVI_PER_DEGREE, at.getY() * CM_NAVI_PER_DEGREE, 0);
    m_pView->PostShowMarkingStatus(true);
    {
        testsupport::OutputCapture quiet;
        ASSERT_TRUE(mapviewtest::ShowCanvas(*m_pView, 400, 300));
    }
    const QColor signRed(220, 30, 30);
    const auto frame = [this] {
        testsupport::OutputCapture quiet;
        return m_pView->grabFramebuffer();
    };
    // No route: no sign.
    EXPECT_FALSE(IconAt(frame(), 200, 150, signRed, 50, 77));

    RC_ROUT_CALCULATION_RESULT route;
    RCResult* pLeg = new RCResult();
    RCResultLink* pLink = new RCResultLink();
    pLink->m_stKey = RC_LINK_KEY(pSigned->GetKey(), true);
    pLink->m_ucDiffId = 0;
    pLeg->m_vecLink.push_back(pLink);
    route.m_vecResult.push_back(pLeg);
    MD_SetRCResult(route);
    // The 60 sign stands on the point: red above it, nothing below.
    QImage image = frame();
    EXPECT_TRUE(IconAt(image, 200, 150, signRed, 50, 77));
    // The first box covers rows 150 to 226 and this one 100 to 138, so they do not overlap.
    EXPECT_FALSE(IconAt(image, 200, 100, signRed, 50, 40));
    // Marking switch off: none.
    m_pView->PostShowMarkingStatus(false);
    EXPECT_FALSE(IconAt(frame(), 200, 150, signRed, 50, 77));
    // Diff id 255 visits no piece of the link.
    m_pView->PostShowMarkingStatus(true);
    // The switch is on again, so only the diff id can hide the sign. The route is handed over once
    // more after the change.
    pLink->m_ucDiffId = 255;
    MD_SetRCResult(route);
    EXPECT_FALSE(IconAt(frame(), 200, 150, signRed, 50, 77));
    // The engine outlives this test, so it is left with an empty route for the tests that follow.
    route.clear();
    MD_SetRCResult(route);
}

}  // namespace
