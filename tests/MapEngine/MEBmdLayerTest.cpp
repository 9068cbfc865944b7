#include "MapEngine/MEBmdLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Common/CMSingleton.h"
#include "Common/log/CMLog.h"
#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERoutingGeoLayer.h"
#include "MapEngine/MERoutingLayer.h"
#include "MapEngine/METile.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSBmdTile.h"
#include "NDSReader/NDSLinktoMapLineRef.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSRoutingGeoTile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/MapEngine/RoutingTileBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/ParserCleanup.h"
#include "tools/ndsgen/BmdWriter.h"

using metest::NodeKeyOf;
using metest::RoutingTileBuilder;

namespace {

using nds::bmd::main::BmdTile;
using nds::bmd::main::LineAttrInfo;
using nds::bmd::main::LineFeature;
using nds::bmd::main::LineFeatureClassList;
using nds::common::Direction;
using nds::common::LinkType;
using nds::common::SharedRoadAttributes;

const unsigned short NO_SET = 9;

// Map line k of the fixture runs through (100 k, 500), (100 k + 48, 520) and
// (100 k + 50, 520) NDS units from the tile centre; its attribute set index
// comes from this table.
const unsigned short LINE_SETS[] = {0, 1, NO_SET, 1, 0, 1};
const unsigned short LINE_COUNT = sizeof(LINE_SETS) / sizeof(LINE_SETS[0]);

std::vector<CMPoint> LinePoints(const METile& tile, unsigned short k)
{
    const CMPoint c = tile.Center();
    const double x = c.getX() + 100.0 * k;
    return {CMPoint(x, c.getY() + 500), CMPoint(x + 48, c.getY() + 520), CMPoint(x + 50, c.getY() + 520)};
}

BmdTile LinesTile()
{
    SharedRoadAttributes street;
    street.priorityRoadClass = 6;
    street.travelDirection = Direction::IN_BOTH_DIRECTIONS;
    SharedRoadAttributes ramp;
    ramp.priorityRoadClass = 3;
    ramp.linkType = LinkType::RAMP;
    ramp.travelDirection = Direction::IN_POSITIVE_DIRECTION;
    ramp.tunnel = true;
    ramp.toll = Direction::IN_NEGATIVE_DIRECTION;
    ramp.serviceArea = true;
    LineFeatureClassList list;
    for (unsigned short k = 0; k < LINE_COUNT; ++k)
    {
        LineFeature f;
        f.attrInfo = LineAttrInfo::Indexed(LINE_SETS[k]);
        f.coord.numBits = 18;  // one NDS unit in a level-13 tile
        f.coord.v0.dx = 100 * k;
        f.coord.v0.dy = 500;
        f.coord.offsets.push_back({16, 12, 5});  // grid unit 4 NDS units: (48, 20)
        f.coord.offsets.push_back({18, 2, 0});
        list.lines.push_back(f);
    }
    list.numLines = LINE_COUNT;
    BmdTile tile;
    tile.lines.emplace();
    tile.lines->attributes = {street, ramp};
    tile.lines->numLineAttributes = 2;
    tile.lines->lineFeatureClassLists = {list};
    tile.lines->numLineFeatureClassLists = 1;
    return tile;
}

// One reference of a route link: the tile (this tile + offset) and the map line.
struct Ref
{
    int iTileOffset;
    unsigned short usLine;
};
typedef std::map<unsigned short, std::vector<Ref>> RefMap;

// A B C D in a row; links AB, BC (a motorway by its fixed road attribute
// set) and CD (AB and CD name no set); six map lines; the map-line
// references given, keyed by the link index their record names.
RoutingTileBuilder RowTile()
{
    RoutingTileBuilder b(metest::Tile13());
    b.Node("A", -1000, 0)
        .Node("B", 0, 0)
        .Node("C", 1000, 0)
        .Node("D", 2000, 0)
        .FixedSet(1, LinkType::MAIN_ROAD, Direction::IN_POSITIVE_DIRECTION, true)
        .Link("AB", "A", "B", {12345, 0, 0, 5})
        .Link("BC", "B", "C", {12345, 0, 0, 0})
        .Link("CD", "C", "D", {12345, 0, 0, 5});
    return b;
}

std::unique_ptr<METile> BuildTile(const RoutingTileBuilder& b, const RefMap& refs)
{
    std::unique_ptr<METile> tile = b.Build();
    NDSTileImpl& impl = *tile->GetTileImpl();
    impl.SetRawData4BmdTile(LinesTile());
    for (const auto& entry : refs)
    {
        std::unique_ptr<NDSLinktoMapLineRef> pRef(new NDSLinktoMapLineRef(LinkKey(b.TileId(), entry.first)));
        for (std::size_t k = 0; k < entry.second.size(); ++k)
        {
            MapLine line;
            line.m_iTileId = b.TileId() + entry.second[k].iTileOffset;
            line.m_usMapLineId = entry.second[k].usLine;
            pRef->InsertMapLine(static_cast<unsigned short>(k), line);
        }
        EXPECT_EQ(0, impl.GetRoutingGeoTile()->InsertLinkToMapLine(std::move(pRef)));
    }
    return tile;
}

std::vector<std::pair<double, double>> Points(const MELink& link)
{
    std::vector<std::pair<double, double>> out;
    const CMLine& line = *link.GetShapePoints();
    for (int i = 0; i < line.getNumPoints(); ++i)
        out.emplace_back(line.getX(i), line.getY(i));
    return out;
}

std::vector<std::pair<double, double>> Points(const std::vector<CMPoint>& points, bool bDegrees = false)
{
    std::vector<std::pair<double, double>> out;
    for (CMPoint p : points)
    {
        if (bDegrees)
            p.NDS2WGS();
        out.emplace_back(p.getX(), p.getY());
    }
    return out;
}

GeoLineKey LineKey(int iTile, unsigned short usLine)
{
    return GeoLineKey(iTile, 0xFFFF, usLine);
}

// Road class, link type, travel direction, functional class, toll and the
// raw road and link flag words.
std::vector<int> Attributes(const MELink& link)
{
    return {link.GetPriorityRoadClass(), link.GetLinkType(), link.GetTravelDirection(),
            link.GetFunctionalRoadClass(), link.GetToll(), link.GetRoadFlags(), link.GetLinkFlags()};
}

TEST(MEBmdLayerTest, RouteLinksAreDrawnFromTheFirstMapLineOfTheirTile)
{
    const RoutingTileBuilder b = RowTile();
    const RefMap refs = {
        {0, {{1, 4}, {0, 1}}},   // AB: another tile's line 4 is passed over, line 1 is taken
        {1, {{0, 3}, {0, 5}}},   // BC: line 3; line 5 is not tried
        {2, {{0, 20}, {0, 2}}},  // CD: line 20 does not exist, line 2 is not tried
        {7, {{0, 0}}},           // no link 7 in the tile
    };
    std::unique_ptr<METile> tile = BuildTile(b, refs);
    NDSTileImpl& impl = *tile->GetTileImpl();
    const int t = tile->GetKey();
    impl.Parse(MAP_APP_DISPLAY);
    tile->GetRoutingLayer()->TransformLink();
    tile->GetRoutingLayer()->TransformNode();
    tile->BuildTopology4BaseLink();
    MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
    MELink* pBC = tile->FindLink(b.LinkKeyOf("BC"));
    MELink* pCD = tile->FindLink(b.LinkKeyOf("CD"));
    ASSERT_NE(nullptr, pAB);
    // AB already has a point from its geo line; a flag the display set clears.
    const CMPoint first(tile->Center().getX() - 8000, tile->Center().getY());
    pAB->GetShapePoints()->addPoint(first.getX(), first.getY());
    pAB->SetMotorway(true);
    pAB->SetUrban(true);
    pAB->SetFunctionalRoadClass(3);

    ASSERT_EQ(0, tile->GetBmdLayer()->Transform(MAP_APP_DISPLAY));

    // Shapes in NDS units, from the tile centre. AB keeps the shape its geo
    // line gave it: the map line's points after it would lead the road back.
    EXPECT_EQ(Points(std::vector<CMPoint>{first}), Points(*pAB));
    EXPECT_EQ(Points(LinePoints(*tile, 3)), Points(*pBC));
    EXPECT_EQ(0, pCD->GetShapePoints()->getNumPoints());

    // AB takes the ramp set of line 1: flags it has not, cleared.
    EXPECT_EQ((std::vector<int>{3, 1, 1, 0, 2, 0x02 | 0x10, 0x04}), Attributes(*pAB));
    // CD kept its defaults: no map line reached it.
    EXPECT_EQ(4, pCD->GetTravelDirection());

    // Only the lines the links took are internal now; the others became links.
    std::vector<unsigned short> external;
    for (const auto& entry : impl.GetMaplines())
    {
        if (entry.second->IsExternal())
            external.push_back(entry.first.m_usIndex);
    }
    EXPECT_EQ((std::vector<unsigned short>{0, 2, 4, 5}), external);
    std::vector<GeoLineKey> virtualLinks;
    for (const auto& entry : tile->GetRoutingGeoLayer()->GetLinks())
        virtualLinks.push_back(entry.first);
    EXPECT_EQ((std::vector<GeoLineKey>{LineKey(t, 0), LineKey(t, 2), LineKey(t, 4), LineKey(t, 5)}), virtualLinks);

    for (unsigned short k : {0, 2, 4, 5})
    {
        const MELink* pLine = tile->FindLink(LineKey(t, k));
        ASSERT_NE(nullptr, pLine) << k;
        EXPECT_TRUE(pLine->IsVirtual()) << k;
        EXPECT_TRUE(pLine->IsRoutLink()) << k;
        EXPECT_FALSE(pLine->IsInternalLink()) << k;
        EXPECT_EQ(tile.get(), pLine->GetTile()) << k;
        EXPECT_EQ(nullptr, pLine->GetNDSLink()) << k;
        EXPECT_EQ(nullptr, pLine->GetStartNode()) << k;
        EXPECT_FLOAT_EQ(0.0f, pLine->GetLength()) << k;
        EXPECT_EQ(Points(LinePoints(*tile, k)), Points(*pLine)) << k;
    }
    // Line 0 has the street set, line 2 names no set and keeps the defaults
    // but for its route-link flag.
    EXPECT_EQ((std::vector<int>{6, 0, 3, 0, 0, 0, 0x02}), Attributes(*tile->FindLink(LineKey(t, 0))));
    EXPECT_EQ((std::vector<int>{0, 0, 4, 0, 0, 0, 0x02}), Attributes(*tile->FindLink(LineKey(t, 2))));
}

TEST(MEBmdLayerTest, ARouteLinkWithAFixedRoadAttributeSetKeepsIt)
{
    // BC's routing set (a motorway) was applied before the display pass.
    const RoutingTileBuilder b = RowTile();
    std::unique_ptr<METile> tile = BuildTile(b, {{1, {{0, 1}}}});
    ASSERT_EQ(0, metest::ParseAndTransform(*tile, MAP_APP_MM));
    tile->GetTileImpl()->Parse(MAP_APP_DISPLAY);
    MELink* pBC = tile->FindLink(b.LinkKeyOf("BC"));
    ASSERT_NE(nullptr, pBC->GetFixedRoadAttributeSet());
    const std::vector<int> before = Attributes(*pBC);
    ASSERT_EQ(0, tile->GetBmdLayer()->Transform(MAP_APP_DISPLAY));
    EXPECT_EQ(before, Attributes(*pBC));
    EXPECT_TRUE(pBC->IsMotorway());
    EXPECT_EQ(3, pBC->GetShapePoints()->getNumPoints());  // the line is drawn all the same
}

// What a transformed tile shows of its links and nodes.
struct Summary
{
    std::map<GeoLineKey, std::vector<std::pair<double, double>>> shapes;
    std::map<GeoLineKey, std::vector<int>> attributes;
    // Length, start and end angle, average speed.
    std::map<GeoLineKey, std::vector<float>> measures;
    std::map<GeoLineKey, std::pair<ME_NODE_KEY, ME_NODE_KEY>> ends;
    std::vector<std::pair<double, double>> nodes;

    bool operator==(const Summary& o) const
    {
        return shapes == o.shapes && attributes == o.attributes && measures == o.measures && ends == o.ends &&
               nodes == o.nodes;
    }
};

Summary Summarise(const METile& tile)
{
    Summary s;
    for (const auto& entry : tile.GetLinks())
    {
        s.shapes[entry.first] = Points(*entry.second);
        s.attributes[entry.first] = Attributes(*entry.second);
        s.measures[entry.first] = {entry.second->GetLength(), entry.second->GetStartAngle(),
                                   entry.second->GetEndAngle(), static_cast<float>(entry.second->GetAverageSpeed())};
        const MENode* pStart = entry.second->GetStartNode();
        const MENode* pEnd = entry.second->GetEndNode();
        s.ends[entry.first] = {pStart ? pStart->GetKey() : ME_NODE_KEY(), pEnd ? pEnd->GetKey() : ME_NODE_KEY()};
    }
    for (const auto& entry : tile.GetNodes())
        s.nodes.emplace_back(entry.second->GetPosition()->getX(), entry.second->GetPosition()->getY());
    return s;
}

TEST(MEBmdLayerTest, CoordinatesAreDegreesWhicheverApplicationCameFirst)
{
    struct Order
    {
        const char* name;
        std::vector<MAP_APPLICATION> apps;
    };
    const Order orders[] = {
        {"display first", {MAP_APP_DISPLAY}},
        {"map matching, then display", {MAP_APP_MM, MAP_APP_DISPLAY}},
        {"map matching, then link diff", {MAP_APP_MM, MAP_APP_LINK_DIFF}},
        {"link diff, then display", {MAP_APP_LINK_DIFF, MAP_APP_DISPLAY}},
    };
    const RoutingTileBuilder b = RowTile();
    // AB draws line 1 and BC line 0 (whose street set BC's motorway set
    // outranks); lines 2, 3, 4 and 5 become links.
    const RefMap refs = {{0, {{0, 1}}}, {1, {{0, 0}}}};
    std::vector<Summary> summaries;
    for (const Order& order : orders)
    {
        std::unique_ptr<METile> tile = BuildTile(b, refs);
        const int t = tile->GetKey();
        for (MAP_APPLICATION app : order.apps)
            ASSERT_EQ(0, metest::ParseAndTransform(*tile, app)) << order.name;

        for (const auto& entry : tile->GetLinks())
        {
            const CMLine& shape = *entry.second->GetShapePoints();
            for (int i = 0; i < shape.getNumPoints(); ++i)
                EXPECT_TRUE(IsValidCoord(shape.getX(i), shape.getY(i))) << order.name << " link index "
                                                                        << entry.first.m_usIndex << " ordinal "
                                                                        << entry.first.m_usOrdinal << " point " << i;
        }
        for (const auto& entry : tile->GetNodes())
            EXPECT_TRUE(entry.second->GetPosition()->IsWgsSrs()) << order.name << " node " << entry.first.m_usOrdinal;

        const MELink* pAB = tile->FindLink(b.LinkKeyOf("AB"));
        EXPECT_EQ(Points(LinePoints(*tile, 1), true), Points(*pAB)) << order.name;
        EXPECT_EQ(1, pAB->GetLinkType()) << order.name;  // the ramp set; AB has no routing set
        EXPECT_TRUE(tile->FindLink(b.LinkKeyOf("BC"))->IsMotorway()) << order.name;

        // Map lines 3 and 4 meet at the virtual node (tile, 0xFFFF, 4), placed
        // at the end of line 3 (the link made first).
        const MELink* p3 = tile->FindLink(LineKey(t, 3));
        const MELink* p4 = tile->FindLink(LineKey(t, 4));
        ASSERT_NE(nullptr, p3) << order.name;
        ASSERT_NE(nullptr, p4) << order.name;
        EXPECT_EQ(Points(LinePoints(*tile, 3), true), Points(*p3)) << order.name;
        MENode* pShared = tile->FindNode(NodeKeyOf(t, 0xFFFF, 4));
        ASSERT_NE(nullptr, pShared) << order.name;
        EXPECT_TRUE(pShared->IsVirtual()) << order.name;
        EXPECT_EQ(pShared, p3->GetEndNode()) << order.name;
        EXPECT_EQ(pShared, p4->GetStartNode()) << order.name;
        EXPECT_EQ(tile->FindNode(NodeKeyOf(t, 0xFFFF, 3)), p3->GetStartNode()) << order.name;
        EXPECT_EQ(Points({LinePoints(*tile, 3).back()}, true),
                  Points({CMPoint(pShared->GetPosition()->getX(), pShared->GetPosition()->getY())}))
            << order.name;
        // The map-line links got angles and speeds like the others.
        EXPECT_NEAR(62.0, p3->GetStartAngle(), 2.0) << order.name;  // east-north-east
        EXPECT_EQ(40, p3->GetAverageSpeed()) << order.name;

        summaries.push_back(Summarise(*tile));
    }
    for (std::size_t i = 1; i < summaries.size(); ++i)
        EXPECT_TRUE(summaries[0] == summaries[i]) << orders[i].name << " differs from " << orders[0].name;
}

TEST(MEBmdLayerTest, NothingIsDrawnForClientsWithoutDisplayContent)
{
    const RoutingTileBuilder b = RowTile();
    std::unique_ptr<METile> tile = BuildTile(b, {{0, {{0, 1}}}});
    for (MAP_APPLICATION app : {MAP_APP_MM, MAP_APP_RC, MAP_APP_HP, MAP_APP_SIMULATION})
        ASSERT_EQ(0, metest::ParseAndTransform(*tile, app));
    EXPECT_TRUE(tile->GetRoutingGeoLayer()->GetLinks().empty());
    EXPECT_EQ(0, tile->FindLink(b.LinkKeyOf("AB"))->GetShapePoints()->getNumPoints());
    EXPECT_TRUE(tile->GetTileImpl()->GetMaplines().empty());
}

TEST(MEBmdLayerTest, AMapLineWhoseLinkKeyIsTakenIsSkippedWithALogLine)
{
    const RoutingTileBuilder b = RowTile();
    std::unique_ptr<METile> tile = BuildTile(b, {});
    const int t = tile->GetKey();
    tile->GetTileImpl()->Parse(MAP_APP_DISPLAY);
    MELink* pHeld = new MELink();
    pHeld->SetKey(LineKey(t, 4));
    pHeld->SetTile(tile.get());
    pHeld->SetVirtual(true);
    ASSERT_EQ(0, tile->InsertLink(std::unique_ptr<MELink>(pHeld)));

    testsupport::LogCapture log(GetSubLogger("MapEngine"));
    ASSERT_EQ(0, tile->GetBmdLayer()->Transform(MAP_APP_DISPLAY));
    EXPECT_EQ(pHeld, tile->FindLink(LineKey(t, 4)));
    EXPECT_EQ(0, pHeld->GetShapePoints()->getNumPoints());
    EXPECT_EQ(static_cast<std::size_t>(LINE_COUNT), tile->GetRoutingGeoLayer()->GetLinks().size());
    ASSERT_EQ(1u, log.Messages().size());
    EXPECT_NE(std::string::npos, log.Messages()[0].find("map line 4")) << log.Messages()[0];

    // A layer without a tile, or a tile without records, does nothing.
    MEBmdLayer lonely(nullptr);
    EXPECT_EQ(0, lonely.Transform(MAP_APP_DISPLAY));
    METile bare(static_cast<NDSTileImpl*>(nullptr));
    EXPECT_EQ(0, bare.GetBmdLayer()->Transform(MAP_APP_DISPLAY));
}

// The demo map's base tile loaded, parsed and transformed for the
// applications in turn, as the data manager does.
std::unique_ptr<METile> LoadDemoTile(MALMapLoader& loader, const std::vector<MAP_APPLICATION>& apps)
{
    CMPoint base(116.3, 39.9);
    base.WGS2NDS();
    std::unique_ptr<METile> tile(new METile(base.GetTileId(13)));
    for (MAP_APPLICATION app : apps)
    {
        EXPECT_TRUE(loader.LoadTile(tile.get(), app));
        tile->GetTileImpl()->Parse(app);
        tile->Transform(app);
    }
    return tile;
}

TEST(MEBmdLayerTest, GeneratedMapLinesReachTheModelInDegrees)
{
    testsupport::NdsTestMap map("demo");
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    std::unique_ptr<METile> later = LoadDemoTile(loader, {MAP_APP_MM, MAP_APP_DISPLAY});
    std::unique_ptr<METile> first = LoadDemoTile(loader, {MAP_APP_DISPLAY});
    const int t = later->GetKey();

    // The tile's lines refer to its east neighbour, where town streets end.
    const std::map<unsigned short, int>& external = later->GetTileImpl()->GetBmdTile()->GetExternalTiles();
    ASSERT_FALSE(external.empty());
    EXPECT_EQ(later->GetNeighborTileId(NEIGHBOR_EAST), external.begin()->second);

    // The generator's footpath and service road follow the lines of the
    // tile's links; no route link uses them.
    const unsigned short n = static_cast<unsigned short>(later->GetTileImpl()->GetRoutingLinks().size());
    ASSERT_GT(n, 0);
    EXPECT_EQ(static_cast<std::size_t>(n + ndsgen::BMD_EXTRA_LINES), later->GetTileImpl()->GetMaplines().size());
    for (const METile* pTile : {later.get(), first.get()})
    {
        const MELink* pFootpath = pTile->FindLink(LineKey(t, n));
        const MELink* pService = pTile->FindLink(LineKey(t, n + 1));
        ASSERT_NE(nullptr, pFootpath);
        ASSERT_NE(nullptr, pService);
        EXPECT_EQ(9, pFootpath->GetLinkType());
        EXPECT_EQ(4, pService->GetLinkType());
        EXPECT_TRUE(pService->IsBridge());
        EXPECT_TRUE(pService->IsSeviceArea());
        // The service road goes on where the footpath ends: they share a node.
        ASSERT_NE(nullptr, pService->GetStartNode());
        EXPECT_EQ(pFootpath->GetEndNode(), pService->GetStartNode());
        EXPECT_EQ(NodeKeyOf(t, 0xFFFF, n + 1), pService->GetStartNode()->GetKey());
        const CMPoint& node = *pService->GetStartNode()->GetPosition();
        EXPECT_TRUE(node.IsWgsSrs());
        EXPECT_NEAR(pFootpath->GetShapePoints()->getX(1), node.getX(), 1e-9);
        EXPECT_NEAR(pService->GetShapePoints()->getY(0), node.getY(), 1e-9);
        // Inside the tile, in degrees.
        EXPECT_LT(std::fabs(pFootpath->GetShapePoints()->getX(0) - pTile->GetCenter().getX()), pTile->GetTileWidth() / 2);
        EXPECT_LT(std::fabs(pFootpath->GetShapePoints()->getY(0) - pTile->GetCenter().getY()),
                  pTile->GetTileHeight() / 2);
        for (const auto& entry : pTile->GetLinks())
        {
            const CMLine& shape = *entry.second->GetShapePoints();
            for (int i = 0; i < shape.getNumPoints(); ++i)
                ASSERT_TRUE(IsValidCoord(shape.getX(i), shape.getY(i)))
                    << entry.first.m_usIndex << "/" << entry.first.m_usOrdinal << " point " << i;
        }
    }
    EXPECT_TRUE(Summarise(*later) == Summarise(*first));
}

}  // namespace
