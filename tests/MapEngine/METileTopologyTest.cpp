#include "MapEngine/METile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "Common/CMGeoCalc.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERoutingGeoLayer.h"
#include "MapEngine/MERoutingLayer.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/MapEngine/RoutingTileBuilder.h"

using metest::NodeKeyOf;
using metest::RoutingTileBuilder;

namespace {

// A B C D in a row. AB a base link; R a route link from B to C (it crosses
// another tile on the way); CX leaves the tile at C; D has a link of another
// tile ending at it.
RoutingTileBuilder RowTile(int iTile)
{
    RoutingTileBuilder b(iTile);
    b.Node("A", -1000, 0)
        .Node("B", 0, 0)
        .Node("C", 1000, 0)
        .Node("D", 2000, 0)
        .Link("AB", "A", "B", {12345, 0, 0, 0})
        .Link("R", "B", "C", {90000, 0, 0, 0})
        .Link("CX", "C", "", {5000, 0, 0, 0})
        .ExternalLink("D", iTile + 1, 3, true)
        .Crosses("R", {iTile + 1, iTile + 2});
    return b;
}

// Links and nodes with the base-link topology, nothing else.
std::unique_ptr<METile> BuildBase(const RoutingTileBuilder& b)
{
    std::unique_ptr<METile> tile = b.Build();
    tile->GetTileImpl()->Parse(MAP_APP_MM);
    tile->GetRoutingLayer()->TransformLink();
    tile->GetRoutingLayer()->TransformNode();
    tile->BuildTopology4BaseLink();
    return tile;
}

// A point dx, dy NDS units from the tile centre.
CMPoint Near(const METile& tile, double dx, double dy)
{
    const CMPoint c = tile.Center();
    return CMPoint(c.getX() + dx, c.getY() + dy);
}

MELink* AddVirtualLink(METile& tile, const GeoLineKey& key, const std::vector<CMPoint>& shape, bool bInternal = true)
{
    MELink* pLink = new MELink();
    pLink->SetKey(key);
    pLink->SetTile(&tile);
    pLink->SetVirtual(true);
    pLink->SetRoutLink(true);
    pLink->SetInternalLink(bInternal);
    for (const CMPoint& p : shape)
        pLink->GetShapePoints()->addPoint(p.getX(), p.getY());
    EXPECT_EQ(0, tile.InsertLink(std::unique_ptr<MELink>(pLink)));
    return pLink;
}

void SetShape(MELink& link, const std::vector<CMPoint>& shape)
{
    for (const CMPoint& p : shape)
        link.GetShapePoints()->addPoint(p.getX(), p.getY());
}

TEST(METileTopologyTest, BaseLinksTakeTheirNodesFromTheNodeLists)
{
    RoutingTileBuilder b = RowTile(metest::Tile13());
    std::unique_ptr<METile> tile = BuildBase(b);
    MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    MELink* pR = tile->FindLink(b.LinkKeyOf("R"));
    MELink* pCX = tile->FindLink(b.LinkKeyOf("CX"));
    ASSERT_NE(nullptr, pAB);
    ASSERT_NE(nullptr, pR);
    ASSERT_NE(nullptr, pCX);
    MENode* pA = tile->FindNode(b.NodeKeyOfName("A"));
    MENode* pB = tile->FindNode(b.NodeKeyOfName("B"));
    MENode* pC = tile->FindNode(b.NodeKeyOfName("C"));

    EXPECT_EQ(pA, pAB->GetStartNode());
    EXPECT_EQ(pB, pAB->GetEndNode());
    // A route link gets its start node but not its end: its last piece ends there.
    EXPECT_TRUE(pR->IsRoutLink());
    EXPECT_EQ(pB, pR->GetStartNode());
    EXPECT_EQ(nullptr, pR->GetEndNode());
    EXPECT_EQ(pC, pCX->GetStartNode());
    EXPECT_EQ(nullptr, pCX->GetEndNode());

    // The node at which a link ends; the ordinal is not compared.
    EXPECT_EQ(pB, tile->FindNodeWithInLink(b.LinkKeyOf("AB")));
    EXPECT_EQ(pC, tile->FindNodeWithInLink(b.LinkKeyOf("R", 5)));
    EXPECT_EQ(nullptr, tile->FindNodeWithInLink(b.LinkKeyOf("CX")));
    EXPECT_EQ(tile->FindNode(b.NodeKeyOfName("D")), tile->FindNodeWithInLink(GeoLineKey(tile->GetKey() + 1, 3, 0)));

    // The nodes are the routing layer's, keyed (tile, index, 0), in NDS units.
    EXPECT_EQ(4u, tile->GetRoutingLayer()->GetNodes().size());
    EXPECT_FALSE(pA->IsVirtual());
    EXPECT_NE(nullptr, pA->GetNDSNode());
    EXPECT_TRUE(pA->GetPosition()->IsNdsSrs());
    EXPECT_TRUE(tile->GetRoutingGeoLayer()->GetNodes().empty());
}

TEST(METileTopologyTest, RouteLinkPiecesShareVirtualNodesAndTheLastPieceEndsAtTheRealNode)
{
    RoutingTileBuilder b = RowTile(metest::Tile13());
    std::unique_ptr<METile> tile = BuildBase(b);
    const int t = tile->GetKey();
    const unsigned short r = b.LinkId("R");
    MELink* pR0 = tile->FindLink(b.LinkKeyOf("R"));
    SetShape(*pR0, {Near(*tile, 0, 0), Near(*tile, 300, 0)});
    MELink* pR1 = AddVirtualLink(*tile, GeoLineKey(t, r, 1), {Near(*tile, 300, 0), Near(*tile, 600, 50)});
    MELink* pR2 = AddVirtualLink(*tile, GeoLineKey(t, r, 2), {Near(*tile, 600, 50), Near(*tile, 8000, 0)});
    // Two display lines without nodes.
    MELink* pM3 = AddVirtualLink(*tile, GeoLineKey(t, 0xFFFF, 3), {Near(*tile, 0, 900), Near(*tile, 100, 900)}, false);
    MELink* pM4 = AddVirtualLink(*tile, GeoLineKey(t, 0xFFFF, 4), {Near(*tile, 100, 900), Near(*tile, 200, 950)}, false);

    ASSERT_EQ(0, tile->BuildTopology4RouteLink());

    MENode* pB = tile->FindNode(b.NodeKeyOfName("B"));
    MENode* pC = tile->FindNode(b.NodeKeyOfName("C"));
    EXPECT_EQ(pB, pR0->GetStartNode());
    EXPECT_EQ(pC, pR2->GetEndNode());

    // Pieces k and k + 1 share (tile, R, k + 1), placed at the shape ends.
    MENode* pV1 = tile->FindNode(NodeKeyOf(t, r, 1));
    MENode* pV2 = tile->FindNode(NodeKeyOf(t, r, 2));
    ASSERT_NE(nullptr, pV1);
    ASSERT_NE(nullptr, pV2);
    EXPECT_EQ(pV1, pR0->GetEndNode());
    EXPECT_EQ(pV1, pR1->GetStartNode());
    EXPECT_EQ(pV2, pR1->GetEndNode());
    EXPECT_EQ(pV2, pR2->GetStartNode());
    EXPECT_EQ(Near(*tile, 300, 0), *pV1->GetPosition());
    EXPECT_EQ(Near(*tile, 600, 50), *pV2->GetPosition());
    for (const MENode* pNode : {pV1, pV2})
    {
        EXPECT_TRUE(pNode->IsVirtual());
        EXPECT_EQ(nullptr, pNode->GetNDSNode());
        EXPECT_EQ(tile.get(), pNode->GetTile());
        EXPECT_EQ(pNode, tile->GetRoutingGeoLayer()->FindNode(pNode->GetKey()));
    }

    // Display lines 3 and 4 share (tile, 0xFFFF, 4).
    MENode* pShared = tile->FindNode(NodeKeyOf(t, 0xFFFF, 4));
    ASSERT_NE(nullptr, pShared);
    EXPECT_EQ(pShared, pM3->GetEndNode());
    EXPECT_EQ(pShared, pM4->GetStartNode());
    EXPECT_EQ(tile->FindNode(NodeKeyOf(t, 0xFFFF, 3)), pM3->GetStartNode());
    EXPECT_EQ(tile->FindNode(NodeKeyOf(t, 0xFFFF, 5)), pM4->GetEndNode());

    // CX leaves the tile without a shape: its end node keeps the default position.
    MELink* pCX = tile->FindLink(b.LinkKeyOf("CX"));
    ASSERT_NE(nullptr, pCX->GetEndNode());
    EXPECT_EQ(CMPoint(0, 0), *pCX->GetEndNode()->GetPosition());
    EXPECT_EQ(tile->FindNode(NodeKeyOf(t, b.LinkId("CX"), 1)), pCX->GetEndNode());

    // 4 real nodes; virtual R1, R2, CX end, lines 3, 4, 5.
    EXPECT_EQ(6u, tile->GetRoutingGeoLayer()->GetNodes().size());
    EXPECT_EQ(10u, tile->GetNodes().size());
}

TEST(METileTopologyTest, NoVirtualNodesBelowLevel13AndEveryLengthFollowsTheShape)
{
    RoutingTileBuilder b = RowTile(metest::Tile10());
    std::unique_ptr<METile> tile = BuildBase(b);
    ASSERT_EQ(10, tile->GetLevel());
    MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    SetShape(*pAB, {Near(*tile, -8000, 0), Near(*tile, 0, 0)});
    MELink* pPiece = AddVirtualLink(*tile, GeoLineKey(tile->GetKey(), b.LinkId("R"), 1), {});
    pPiece->SetLength(77.0f);

    EXPECT_EQ(0, tile->BuildTopology4RouteLink());
    EXPECT_TRUE(tile->GetRoutingGeoLayer()->GetNodes().empty());
    EXPECT_EQ(nullptr, tile->FindLink(b.LinkKeyOf("R"))->GetEndNode());
    EXPECT_EQ(nullptr, pPiece->GetStartNode());

    EXPECT_EQ(0, tile->NDS2WGS(MAP_APP_MM));
    CMLine expected;
    expected.addPoint(Near(*tile, -8000, 0).getX(), Near(*tile, -8000, 0).getY());
    expected.addPoint(tile->Center().getX(), tile->Center().getY());
    expected.NDS2WGS();
    EXPECT_GT(expected.GetLength(), 50.0);
    EXPECT_FLOAT_EQ(static_cast<float>(expected.GetLength()), pAB->GetLength());
    EXPECT_FLOAT_EQ(0.0f, pPiece->GetLength());  // no shape, no length
}

TEST(METileTopologyTest, ConversionToDegreesRunsOnceAndReplacesLengthsOnlyWhereTheShapeIsTheLink)
{
    RoutingTileBuilder b = RowTile(metest::Tile13());
    std::unique_ptr<METile> tile = BuildBase(b);
    const int t = tile->GetKey();
    MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    MELink* pR0 = tile->FindLink(b.LinkKeyOf("R"));
    SetShape(*pAB, {Near(*tile, -8000, 0), Near(*tile, 0, 0)});
    SetShape(*pR0, {Near(*tile, 0, 0), Near(*tile, 0, 4000)});
    MELink* pR1 = AddVirtualLink(*tile, GeoLineKey(t, b.LinkId("R"), 1), {Near(*tile, 0, 4000), Near(*tile, 0, 9000)});
    pR1->SetLength(77.0f);

    ASSERT_EQ(0, tile->NDS2WGS(MAP_APP_MM));
    const CMLine shapeR0 = *pR0->GetShapePoints();
    const CMPoint a = *tile->FindNode(b.NodeKeyOfName("A"))->GetPosition();
    EXPECT_TRUE(shapeR0.IsWgsSrs());
    EXPECT_TRUE(pR1->GetShapePoints()->IsWgsSrs());
    EXPECT_TRUE(a.IsWgsSrs());
    EXPECT_NEAR(tile->GetCenter().getX(), shapeR0.getX(0), 1e-9);

    // Level 13: a base link and a later piece keep their lengths; the route
    // link keyed with ordinal 0 takes its shape's.
    EXPECT_FLOAT_EQ(123.45f, pAB->GetLength());
    EXPECT_FLOAT_EQ(77.0f, pR1->GetLength());
    EXPECT_FLOAT_EQ(static_cast<float>(shapeR0.GetLength()), pR0->GetLength());
    EXPECT_FLOAT_EQ(900.0f, pR0->GetLength4RC());

    // Once only: a second conversion leaves degrees as they are.
    ASSERT_EQ(0, tile->NDS2WGS(MAP_APP_MM));
    EXPECT_EQ(shapeR0.getX(1), pR0->GetShapePoints()->getX(1));
    EXPECT_EQ(shapeR0.getY(1), pR0->GetShapePoints()->getY(1));
    EXPECT_EQ(a, *tile->FindNode(b.NodeKeyOfName("A"))->GetPosition());
}

TEST(METileTopologyTest, ReferenceLinksRouteLinkPiecesAndCrossedTiles)
{
    RoutingTileBuilder b = RowTile(metest::Tile13());
    std::unique_ptr<METile> tile = BuildBase(b);
    const int t = tile->GetKey();
    const unsigned short r = b.LinkId("R");
    MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    MELink* pR0 = tile->FindLink(b.LinkKeyOf("R"));
    MELink* pR1 = AddVirtualLink(*tile, GeoLineKey(t, r, 1), {});
    MELink* pR2 = AddVirtualLink(*tile, GeoLineKey(t, r, 2), {});
    // A piece of another tile's route link with the same index.
    AddVirtualLink(*tile, GeoLineKey(t + 1, r, 1), {}, false);

    // Link id first; the road geo line id only without one.
    EXPECT_EQ(pAB, tile->GetReferenceLink(b.LinkId("AB"), 7));
    EXPECT_EQ(pAB, tile->GetReferenceLink(AdasAttrKey(t, b.LinkId("AB"), 0xFFFF)));
    EXPECT_EQ(nullptr, tile->GetReferenceLink(0xFFFF, 0xFFFF));
    EXPECT_EQ(nullptr, tile->GetReferenceLink(AdasAttrKey(t)));
    EXPECT_EQ(nullptr, tile->GetReferenceLink(0xFFFF, 3));  // no such road geo line
    EXPECT_EQ(nullptr, tile->GetReferenceLink(40, 0xFFFF));

    std::map<GeoLineKey, MELink*> pieces = {{GeoLineKey(9, 9, 9), nullptr}};
    tile->CollectGeoLine4RouteLink(GeoLineKey(t, r, 2), pieces);
    const std::map<GeoLineKey, MELink*> expected = {
        {GeoLineKey(t, r, 0), pR0}, {GeoLineKey(t, r, 1), pR1}, {GeoLineKey(t, r, 2), pR2}};
    EXPECT_EQ(expected, pieces);
    tile->CollectGeoLine4RouteLink(b.LinkKeyOf("AB"), pieces);
    EXPECT_TRUE(pieces.empty());  // a base link has no pieces

    std::vector<int> tiles = {42};
    EXPECT_EQ(0, tile->CollectCrossAllTiles(b.LinkKeyOf("R", 1), tiles));
    EXPECT_EQ((std::vector<int>{42, t, t + 1, t + 2}), tiles);
    tiles.clear();
    EXPECT_EQ(0, tile->CollectCrossAllTiles(b.LinkKeyOf("AB"), tiles));
    EXPECT_EQ(std::vector<int>{t}, tiles);
}

TEST(METileTopologyTest, RegistrationRefusesNullAndKeepsTheFirstObjectOfAKey)
{
    std::unique_ptr<METile> tile = RowTile(metest::Tile13()).Build();
    EXPECT_EQ(-1, tile->InsertLink(nullptr));
    EXPECT_EQ(-1, tile->InsertNode(nullptr));

    MELink* pFirst = AddVirtualLink(*tile, GeoLineKey(tile->GetKey(), 1, 1), {});
    EXPECT_EQ(pFirst, tile->FindLink(GeoLineKey(tile->GetKey(), 1, 1)));
    EXPECT_EQ(pFirst, tile->GetRoutingGeoLayer()->FindLink(GeoLineKey(tile->GetKey(), 1, 1)));
    EXPECT_EQ(nullptr, tile->GetRoutingLayer()->FindLink(GeoLineKey(tile->GetKey(), 1, 1)));

    // The second object under the key is deleted by the layer (ASan and LSan
    // would see a leak or a second delete); the first stays readable.
    std::unique_ptr<MELink> pSecond(new MELink());
    pSecond->SetKey(GeoLineKey(tile->GetKey(), 1, 1));
    pSecond->SetVirtual(true);
    pSecond->GetShapePoints()->addPoint(1.0, 2.0);
    EXPECT_EQ(0, tile->InsertLink(std::move(pSecond)));
    EXPECT_EQ(pFirst, tile->FindLink(GeoLineKey(tile->GetKey(), 1, 1)));
    EXPECT_EQ(pFirst, tile->GetRoutingGeoLayer()->FindLink(GeoLineKey(tile->GetKey(), 1, 1)));
    EXPECT_EQ(0, pFirst->GetShapePoints()->getNumPoints());

    // Nodes alike; a real node goes to the routing layer.
    const ME_NODE_KEY nodeKey{tile->GetKey(), 0x7FFF, 0};
    std::unique_ptr<MENode> pNode(new MENode());
    pNode->SetKey(nodeKey);
    MENode* pKept = pNode.get();
    EXPECT_EQ(0, tile->InsertNode(std::move(pNode)));
    std::unique_ptr<MENode> pAgain(new MENode());
    pAgain->SetKey(nodeKey);
    EXPECT_EQ(0, tile->InsertNode(std::move(pAgain)));
    EXPECT_EQ(pKept, tile->FindNode(nodeKey));
    EXPECT_EQ(pKept, tile->GetRoutingLayer()->FindNode(nodeKey));
    EXPECT_EQ(nodeKey, pKept->GetKey());
}

TEST(METileTopologyTest, LaterDisplayPassBringsItsNdsPointsIntoDegrees)
{
    // Map matching converted the tile; a display pass then adds, in NDS
    // units, points to a route link and a map-line link of its own.
    RoutingTileBuilder b = RowTile(metest::Tile13());
    std::unique_ptr<METile> tile = b.Build();
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_MM));
    const int t = tile->GetKey();
    MELink* pR0 = tile->FindLink(b.LinkKeyOf("R"));
    ASSERT_TRUE(tile->HasTransform(MAP_CONTENT_GEO_LINE));
    const CMPoint centre = tile->GetCenter();
    pR0->GetShapePoints()->addPoint(centre.getX(), centre.getY());
    const CMPoint appended = Near(*tile, 0, 4000);
    pR0->GetShapePoints()->addPoint(appended.getX(), appended.getY());
    MELink* pLine = AddVirtualLink(*tile, GeoLineKey(t, 0xFFFF, 3), {Near(*tile, 0, 0), Near(*tile, 0, 9000)}, false);
    ASSERT_EQ(0, tile->BuildTopology4RouteLink());
    ASSERT_NE(nullptr, pLine->GetEndNode());
    ASSERT_TRUE(pLine->GetEndNode()->GetPosition()->IsNdsSrs());

    ASSERT_EQ(0, tile->NDS2WGS(MAP_APP_DISPLAY));

    // The route link's added point joins its degrees; its NDS angles stay.
    const CMLine& route = *pR0->GetShapePoints();
    ASSERT_EQ(2, route.getNumPoints());
    EXPECT_TRUE(IsValidCoord(route.getX(1), route.getY(1)));
    EXPECT_NEAR(centre.getY(), route.getY(0), 1e-9);
    EXPECT_FLOAT_EQ(static_cast<float>(route.GetLength()), pR0->GetLength());
    EXPECT_FLOAT_EQ(0.0f, pR0->GetStartAngle());
    // The map-line link: degrees, a heading due north and a speed.
    EXPECT_TRUE(pLine->GetShapePoints()->IsWgsSrs());
    EXPECT_TRUE(IsValidCoord(pLine->GetShapePoints()->getX(1), pLine->GetShapePoints()->getY(1)));
    // (UTM grid north, about half a degree off true north west of 117 E.)
    EXPECT_LT(CalcAngleDiff(0.0f, pLine->GetStartAngle()), 1.0f);
    EXPECT_GT(CalcAngleDiff(0.0f, pLine->GetStartAngle()), 0.0f);
    EXPECT_EQ(40, pLine->GetAverageSpeed());
    EXPECT_TRUE(pLine->GetEndNode()->GetPosition()->IsWgsSrs());
    EXPECT_NEAR(pLine->GetShapePoints()->getY(1), pLine->GetEndNode()->GetPosition()->getY(), 1e-9);
}

}  // namespace
