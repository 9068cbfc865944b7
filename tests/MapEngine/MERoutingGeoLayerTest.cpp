/*
 * Builds one small map tile by hand and checks what the routing geo layer makes of it: shapes for
 * base links, virtual links for road geo line pieces, and curvature, slope and guidance attached
 * to the right link. Raw records are put into a tile reader and parsed, a map tile is made over
 * that reader, and each test then runs either single transform steps or the whole Transform. The
 * expected numbers depend on the indexes in the hand-built lists, so reordering links, geo lines
 * or external tiles changes what the tests mean.
 */
#include "MapEngine/MERoutingGeoLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MapEngine/MELink.h"
#include "MapEngine/MENode.h"
#include "MapEngine/MERoutingLayer.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSGuideAttr.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/NDSReader/LaneRecordBuilder.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrmaps::AttributeValue;
using attrmaps::FeatureReference;
using attrmaps::ReferenceType;
using nds::common::LinkReferenceChoice;
using nds::routing::main::LinkIdReferenceChoice;
using nds::routing::main::RoadGeoLine;
using nds::routing::main::RoutingGeoTile;
using nds::routing::main::RoutingTile;
using nds::routing::main::ShapePointType;
using testsupport::GridTileId;
using testsupport::LogCapture;

const int kTile = GridTileId(0, 0);
const int kOtherTile = GridTileId(1, 0);
// Marks the unused half of a reference made of a link id and a road geo line id.
const unsigned short NO_ID = 0xFFFF;

bool NoLaneData()
{
    return false;
}

// The map has no lane data unless a test says otherwise.
class NoHad : public ::testing::Environment
{
public:
    void SetUp() override { METile::SetContainsHADQuery(&NoLaneData); }
};
// Registering in a static initializer makes the set-up run before the first test, and for the
// whole test program, not just the tests below. GoogleTest takes ownership of the object, so it is
// not deleted here.
const ::testing::Environment* const g_noHad = ::testing::AddGlobalTestEnvironment(new NoHad);

// Link 0 from node 0 (1000, 1000 NDS units from the tile centre) to node 1
// (1016, 1024); links 1 .. 7 without nodes; one external tile.
RoutingTile Routing()
{
    RoutingTile tile;
    tile.links.link.resize(8);
    for (std::size_t i = 0; i < tile.links.link.size(); ++i)
        tile.links.link[i].length = 5000;
    nds::routing::main::SimpleIntersection start;
    // 125 steps of 8 units give 1000. The end node's 127 and 128 give 1016 and 1024 in the same
    // way.
    start.position = nds::common::Position2D{125, 125};  // 8 NDS units per step
    // The flag tells the two ends of link 0 apart: true at its start node, false at its end node.
    start.connectedLinks = {LinkReferenceChoice::Internal(0, true)};
    nds::routing::main::SimpleIntersection end;
    end.position = nds::common::Position2D{127, 128};
    end.connectedLinks = {LinkReferenceChoice::Internal(0, false)};
    tile.simpleIntersection = std::vector<nds::routing::main::SimpleIntersection>{start, end};
    tile.externalTileIdList.emplace();
    // External link references name a tile by its index in this list. It has one entry, so index 0
    // resolves to the other tile and index 9 to none.
    tile.externalTileIdList->tileId = {kOtherTile};
    return tile;
}

RoadGeoLine Piece(const LinkIdReferenceChoice& link, std::uint16_t ordinal, std::int32_t length,
                  std::vector<nds::common::CoordXYDiffEntry> offsets)
{
    RoadGeoLine line;
    line.routeLinkFeatureId.linkReferenceChoice = link;
    line.ordinalNumber = ordinal;
    line.length = length;
    line.shapes.numBits = 18;  // one NDS unit per step
    // Unlike a base link, a piece carries its own first vertex, relative to the tile centre; the
    // offsets are steps from one vertex to the next. A piece therefore has one vertex more than it
    // has offsets.
    line.shapes.v0 = nds::common::CoordXYOffset{-500, 40};
    line.shapes.offsets = std::move(offsets);
    return line;
}

// Link 0 with geometry (steps (10, 0), (0, 10)), link 1 without (it has no
// nodes); road geo lines 0: (tile, 7, 2), 1: (other tile, 4, 1), 2: a piece
// of an unknown external tile, 3: (tile, 6, 0).
RoutingGeoTile Geometry()
{
    RoutingGeoTile geo;
    geo.roadShapes.emplace();
    // Entry i describes link i. Entry 1 keeps its defaults, which leaves link 1 without geometry.
    geo.roadShapes->shapePointInfo.resize(3);
    geo.roadShapes->shapePointInfo[0].shapePointType = ShapePointType::BASE_LINK_WITH_GEOMETRY;
    geo.roadShapes->shapePointInfo[0].shapePoints.emplace();
    geo.roadShapes->shapePointInfo[0].shapePoints->coord.numBits = 18;
    geo.roadShapes->shapePointInfo[0].shapePoints->coord.offsets = {{10, 0}, {0, 10}};
    geo.roadShapes->shapePointInfo[2].shapePointType = ShapePointType::ROUTE_LINK;
    // The position in this list is the road geo line id that attribute records refer to, so id 3
    // means piece 0 of link 6.
    std::vector<RoadGeoLine>& lines = geo.roadGeoLine.roadGeoLine;
    lines.push_back(Piece(LinkIdReferenceChoice::Internal(7), 2, 12345, {{18, 100, 0}, {18, 0, -20}}));
    lines.push_back(Piece(LinkIdReferenceChoice::External(0, 4), 1, 2000, {{18, 5, 5}}));
    lines.push_back(Piece(LinkIdReferenceChoice::External(9, 4), 1, 2000, {{18, 5, 5}}));
    lines.push_back(Piece(LinkIdReferenceChoice::Internal(6), 0, 3000, {{18, 7, 0}}));
    return geo;
}

// A layer of one map per (code, reference type), each with its entries.
struct MapOf
{
    attrdefs::AttributeTypeCode code;
    ReferenceType type;
    std::vector<std::pair<FeatureReference, AttributeValue>> entries;
};

attrmaps::AttributeLayer LayerOf(const std::vector<MapOf>& maps)
{
    lanetest::MapListBuilder list;
    for (const MapOf& plan : maps)
    {
        std::vector<std::pair<FeatureReference, std::vector<AttributeValue>>> entries;
        // The builder takes a list of values per feature, so the single value is wrapped in a list
        // of one.
        for (const auto& e : plan.entries)
            entries.push_back({e.first, {e.second}});
        list.Map({plan.code}, plan.type, entries);
    }
    attrmaps::AttributeLayer layer;
    layer.attributeMapList = list.List();
    return layer;
}

AttributeValue Curvature(std::uint16_t value)
{
    attrdefs::CurvaturePointList list;
    list.curvaturePoint.push_back(attrdefs::CurvaturePoint{nds::common::LinePosition(), value});
    return AttributeValue::Make<AttributeValue::Kind::CURVATURE_POINT_LIST>(list);
}

AttributeValue Slope(std::int8_t value)
{
    // The value is signed, so a test can use a negative slope such as -2 and tell it from a
    // positive one.
    attrdefs::SlopeArray array;
    array.slopePoint.push_back(attrdefs::SlopePoint{nds::common::LinePosition(), value});
    return AttributeValue::Make<AttributeValue::Kind::SLOPE_ARRAY>(array);
}

AttributeValue Speed(std::uint8_t value)
{
    return AttributeValue::Make<AttributeValue::Kind::SPEED_LIMIT>(value);
}

// A map tile over the hand-built records, parsed for the horizon.
std::unique_ptr<METile> Tile(const attrmaps::AttributeLayer& adas = attrmaps::AttributeLayer(),
                             const attrmaps::AttributeLayer& guidance = attrmaps::AttributeLayer())
{
    // All raw records have to be in place before Parse, which turns them into the reader's links
    // and attributes. The map tile gets the parsed reader but is not transformed yet, so a test
    // can still choose which steps to run.
    NDSTileImpl* pImpl = new NDSTileImpl(kTile);
    pImpl->SetRawData4RoutingTile(Routing());
    pImpl->SetRawData4RoutingGeoTile(Geometry());
    pImpl->SetRawData4AdasAttributeLayer(adas);
    pImpl->SetRawData4GuideAttributeLayer(guidance);
    pImpl->Parse(MAP_APP_HP);
    return std::unique_ptr<METile>(new METile(pImpl));
}

// Shape vertex i relative to the tile centre, NDS units.
std::pair<double, double> Vertex(const METile& tile, const MELink& link, int i)
{
    // Subtracting the centre lets the tests compare with the small offsets used in the hand-built
    // records instead of absolute map coordinates.
    const CMPoint centre = tile.GetTileImpl()->Center();
    return {link.GetShapePoints()->getX(i) - centre.getX(), link.GetShapePoints()->getY(i) - centre.getY()};
}

TEST(MERoutingGeoLayerTest, ShapesInNdsUnitsAndVirtualPieces)
{
    std::unique_ptr<METile> tile = Tile();
    // The order matters: links and nodes must exist before the topology can join them, and a base
    // link's shape starts and ends at the positions of its joined nodes.
    tile->GetRoutingLayer()->TransformLink();
    tile->GetRoutingLayer()->TransformNode();
    tile->BuildTopology4BaseLink();
    // Capturing starts only now, so the check for an empty log leaves out messages from parsing
    // and from the earlier steps.
    LogCapture log;
    EXPECT_EQ(0, tile->GetRoutingGeoLayer()->TransformShape());

    // Start node, the steps from it, end node.
    const MELink* pBase = tile->FindLink(GeoLineKey(kTile, 0, 0));
    ASSERT_NE(nullptr, pBase);
    ASSERT_EQ(4, pBase->GetShapePoints()->getNumPoints());
    // From the start node (1000, 1000), step (10, 0) leads to (1010, 1000) and step (0, 10) to
    // (1010, 1010); the end node then adds (1016, 1024).
    const std::vector<std::pair<double, double>> expected = {{1000, 1000}, {1010, 1000}, {1010, 1010}, {1016, 1024}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], Vertex(*tile, *pBase, i)) << i;
    // Link 1 has no nodes and no steps: no point.
    EXPECT_EQ(0, tile->FindLink(GeoLineKey(kTile, 1, 0))->GetShapePoints()->getNumPoints());

    // A new piece of this tile's route link 7: virtual, internal, its own length.
    const MELink* pPiece = tile->FindLink(GeoLineKey(kTile, 7, 2));
    ASSERT_NE(nullptr, pPiece);
    EXPECT_TRUE(pPiece->IsVirtual());
    EXPECT_TRUE(pPiece->IsRoutLink());
    EXPECT_TRUE(pPiece->IsInternalLink());
    // All pieces of a route link refer to the same NDS link, whose key has no ordinal.
    EXPECT_EQ(tile->GetTileImpl()->FindLink(LinkKey(kTile, 7)), pPiece->GetNDSLink());
    // The raw length is divided by 100: 12345 becomes 123.45.
    EXPECT_FLOAT_EQ(123.45f, pPiece->GetLength());
    EXPECT_EQ(tile.get(), pPiece->GetTile());
    EXPECT_EQ(pPiece, tile->GetRoutingGeoLayer()->FindLink(GeoLineKey(kTile, 7, 2)));
    ASSERT_EQ(3, pPiece->GetShapePoints()->getNumPoints());
    EXPECT_EQ((std::pair<double, double>{-500, 40}), Vertex(*tile, *pPiece, 0));
    // The first vertex (-500, 40) plus step (100, 0) gives (-400, 40), and step (0, -20) then
    // gives (-400, 20).
    EXPECT_EQ((std::pair<double, double>{-400, 40}), Vertex(*tile, *pPiece, 1));
    EXPECT_EQ((std::pair<double, double>{-400, 20}), Vertex(*tile, *pPiece, 2));

    // A piece of the other tile's link: not internal, no NDS link.
    const MELink* pExternal = tile->FindLink(GeoLineKey(kOtherTile, 4, 1));
    ASSERT_NE(nullptr, pExternal);
    EXPECT_TRUE(pExternal->IsVirtual());
    EXPECT_FALSE(pExternal->IsInternalLink());
    EXPECT_EQ(nullptr, pExternal->GetNDSLink());
    EXPECT_FLOAT_EQ(20.0f, pExternal->GetLength());

    // Piece 0 of link 6 lands on the routing layer's link; the piece of an
    // unknown tile was left out by the reader and makes no link.
    const MELink* pSix = tile->FindLink(GeoLineKey(kTile, 6, 0));
    EXPECT_FALSE(pSix->IsVirtual());
    EXPECT_EQ(2, pSix->GetShapePoints()->getNumPoints());
    EXPECT_EQ(nullptr, tile->FindLink(GeoLineKey(0, 4, 1)));
    // The geo layer holds only the links it created, (tile, 7, 2) and (other tile, 4, 1). Link 6
    // got its shape here but stays with the routing layer.
    EXPECT_EQ(2u, tile->GetRoutingGeoLayer()->GetLinks().size());
    EXPECT_TRUE(log.Messages().empty());
}

TEST(MERoutingGeoLayerTest, TransformGivesDegreesNodesAndAngles)
{
    std::unique_ptr<METile> tile = Tile();
    // The full Transform also converts to degrees and creates nodes for the pieces, which
    // TransformShape alone is not asked to do above.
    ASSERT_EQ(0, tile->Transform(MAP_APP_HP));
    const MELink* pPiece = tile->FindLink(GeoLineKey(kTile, 7, 2));
    ASSERT_NE(nullptr, pPiece);
    EXPECT_TRUE(pPiece->GetShapePoints()->IsWgsSrs());
    // Virtual ends at the piece boundaries, where its shape starts and ends.
    ASSERT_NE(nullptr, pPiece->GetStartNode());
    ASSERT_NE(nullptr, pPiece->GetEndNode());
    // Piece n runs from node ordinal n to n + 1, so piece 2 ends at the node where a piece 3 would
    // start.
    EXPECT_EQ(2, pPiece->GetStartNode()->GetKey().m_usOrdinal);
    EXPECT_EQ(3, pPiece->GetEndNode()->GetKey().m_usOrdinal);
    EXPECT_EQ(pPiece->GetStartNode(), tile->GetRoutingGeoLayer()->FindNode(pPiece->GetStartNode()->GetKey()));
    EXPECT_NEAR(pPiece->GetShapePoints()->getX(0), pPiece->GetStartNode()->GetPosition()->getX(), 1e-12);
    // The external piece runs north-east: its angles come from its shape.
    const MELink* pExternal = tile->FindLink(GeoLineKey(kOtherTile, 4, 1));
    // The only step is (5, 5), which is 45 degrees in NDS units. The wide range leaves room for
    // the conversion to degrees.
    EXPECT_GT(pExternal->GetStartAngle(), 30.0f);
    EXPECT_LT(pExternal->GetStartAngle(), 60.0f);
}

TEST(MERoutingGeoLayerTest, AdasAndGuidanceRecordsGoToTheLinksTheirKeysName)
{
    const attrmaps::AttributeLayer adas = LayerOf({
        {attrdefs::AttributeTypeCode::CURVATURE, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS,
         {{FeatureReference::RoadGeoLineId(3), Curvature(7)}, {FeatureReference::RoadGeoLineId(9), Curvature(8)}}},
        // Both name link 6: by id (key (tile, 6, -)) and by its piece 0, road geo line 3.
        {attrdefs::AttributeTypeCode::SLOPE_ARRAY, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS,
         {{FeatureReference::RoadGeoLineId(3), Slope(-2)}}},
        {attrdefs::AttributeTypeCode::SLOPE_ARRAY, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
         {{FeatureReference::LinkId(6), Slope(5)}, {FeatureReference::LinkId(42), Slope(1)}}},
    });
    const attrmaps::AttributeLayer guidance = LayerOf({
        {attrdefs::AttributeTypeCode::SPEED_LIMIT, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
         {{FeatureReference::LinkId(0), Speed(80)}}},
        {attrdefs::AttributeTypeCode::SPEED_LIMIT, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS,
         {{FeatureReference::RoadGeoLineId(1), Speed(50)}}},
        {attrdefs::AttributeTypeCode::SPEED_LIMIT, ReferenceType::ROUTING_SIMPLE_INTERSECTION,
         {{FeatureReference::IntersectionRef(0), Speed(30)}}},
    });
    std::unique_ptr<METile> tile = Tile(adas, guidance);
    tile->Transform(MAP_APP_HP);

    const MELink* pSix = tile->FindLink(GeoLineKey(kTile, 6, 0));
    ASSERT_NE(nullptr, pSix->GetCurvature());
    EXPECT_EQ(7, pSix->GetCurvature()->GetCurvaturePoints().at(0));
    // With the link id left out, the geo line id alone must lead back to the same link.
    EXPECT_EQ(pSix, tile->GetReferenceLink(NO_ID, 3));
    // (tile, 6, -) sorts before (tile, -, 3): the link carries slope 5.
    ASSERT_NE(nullptr, pSix->GetSlope());
    EXPECT_EQ(5, pSix->GetSlope()->GetSlopePoints().at(0));
    EXPECT_TRUE(pSix->HasAdasAttr());

    EXPECT_EQ(80, tile->FindLink(GeoLineKey(kTile, 0, 0))->GetMaxSpeed());
    EXPECT_EQ(50, tile->FindLink(GeoLineKey(kOtherTile, 4, 1))->GetMaxSpeed());
    // The record of (tile, -, -) reaches no link.
    std::size_t guided = 0;
    for (const auto& entry : tile->GetLinks())
        guided += entry.second->GetGuideAttribute() != nullptr ? 1 : 0;
    // Links 0 and (other tile, 4, 1) are the two; the limit of 30 given for an intersection must
    // not show up on a link.
    EXPECT_EQ(2u, guided);
    // A link without a guidance record answers -2, which keeps an unknown limit apart from a real
    // speed.
    EXPECT_EQ(-2, tile->FindLink(GeoLineKey(kTile, 7, 2))->GetMaxSpeed());
}

TEST(MERoutingGeoLayerTest, LayerWithoutNdsTile)
{
    // Without a tile the single attribute steps report -1, while the combined steps and the shape
    // step treat it as nothing to do and return 0. Inserting null is refused with -1.
    MERoutingGeoLayer layer(nullptr);
    EXPECT_EQ(-1, layer.TransformCurvature());
    EXPECT_EQ(-1, layer.TransformSlope());
    EXPECT_EQ(-1, layer.TransformLaneWidth());
    EXPECT_EQ(0, layer.TransAdasAttr());
    EXPECT_EQ(0, layer.TransGuideAttr());
    EXPECT_EQ(0, layer.TransformShape());
    EXPECT_EQ(-1, layer.InsertLink(nullptr));
    EXPECT_EQ(-1, layer.InsertNode(nullptr));
}

}  // namespace
