/*
 * Checks how a raw routing-geometry tile becomes geo lines, route-link marks, map line references
 * and attribute records. Most tests build small raw tiles by hand, store the routing tile and the
 * geometry tile in one container, parse it for an application and look the results up by key or by
 * position. The routing tile supplies what the geometry lacks, namely link lengths, attribute
 * indexes and the external tile list, so both must be stored before the parse. Log lines are
 * captured around the parse to check how bad references are reported. The last test reads tiles
 * from a generated map instead.
 */
#include "NDSReader/NDSRoutingGeoTile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/CMTile.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"

namespace {

using nds::common::CoordXYDiffEntry;
using nds::common::CoordXYOffset;
using nds::routing::main::LinkIdReferenceChoice;
using nds::routing::main::RoadGeoLine;
using nds::routing::main::RoadGeoLineAttrInfo;
using nds::routing::main::RoutingGeoTile;
using nds::routing::main::RoutingTile;
using nds::routing::main::ShapePointInfo;
using nds::routing::main::ShapePointType;
using testsupport::GridTileId;
using testsupport::LogCapture;

// The tile under test. kOtherTile next to it is the target of external references.
const int kGeoTile = GridTileId(0, 0);
const int kOtherTile = GridTileId(1, 0);

// A routing tile of n links; link i is (100 * (i + 1)) cm long with
// attribute set i. Its external tile-id list holds kOtherTile.
RoutingTile Links(std::size_t n)
{
    RoutingTile tile;
    for (std::size_t i = 0; i < n; ++i)
    {
        nds::routing::main::Link link;
        // Length and attribute index differ from link to link, so a test can tell which link a geo
        // line took them from: link 1 gives 200 and 1.
        link.length = static_cast<std::uint32_t>(100 * (i + 1));
        link.attrInfo.fixedRoadAttributeSetListIndex = static_cast<std::uint16_t>(i);
        tile.links.link.push_back(link);
    }
    // The list is optional and has to be created before its ids are set. It gets a single entry,
    // so index 0 resolves and any higher index does not.
    tile.externalTileIdList.emplace();
    tile.externalTileIdList->tileId = {kOtherTile};
    return tile;
}

ShapePointInfo Shape(ShapePointType type)
{
    // No shape points are set; a test that needs them adds them to the entry afterwards.
    ShapePointInfo info;
    info.shapePointType = type;
    return info;
}

// Makes one piece of a route link. The ordinal also serves as the attribute index, so piece 2 is
// expected to report index 2.
RoadGeoLine Piece(const LinkIdReferenceChoice& link, std::uint16_t ordinal, std::int32_t length = 0)
{
    RoadGeoLine line;
    line.routeLinkFeatureId.linkReferenceChoice = link;
    line.ordinalNumber = ordinal;
    line.length = length;
    line.attrInfo = RoadGeoLineAttrInfo::Indexed(ordinal);
    return line;
}

// A container with the routing tile and the geometry tile, parsed for app.
std::unique_ptr<NDSTileImpl> Parsed(const RoutingTile& routing, const RoutingGeoTile& geo,
                                    MAP_APPLICATION app = MAP_APP_MM)
{
    auto tile = std::make_unique<NDSTileImpl>(kGeoTile);
    // The geo lines draw on the links and the external tile list of the routing tile, so it is
    // stored before the parse starts.
    tile->SetRawData4RoutingTile(routing);
    tile->SetRawData4RoutingGeoTile(geo);
    tile->Parse(app);
    return tile;
}

// Compares the steps as width and height in NDS units, each relative to the point before and not
// summed up.
void ExpectSteps(const std::vector<std::pair<double, double>>& expected, const NDSGeoLine& line)
{
    // A different count ends this helper before the loop could read past the shorter list.
    ASSERT_EQ(expected.size(), line.m_vecSteps.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(expected[i].first, line.m_vecSteps[i].Width()) << i;
        EXPECT_DOUBLE_EQ(expected[i].second, line.m_vecSteps[i].Height()) << i;
    }
}

// The entry at position i describes link i of the routing tile. The two base-link types give a geo
// line with ordinal 0, and a route-link entry only marks its link.
TEST(NDSRoutingGeoTileTest, ShapeEntriesGiveBaseLinkGeoLinesAndMarkRouteLinks)
{
    RoutingGeoTile geo;
    geo.roadShapes.emplace();
    // One entry for each of the four links. The value cast from 9 is none of the known types.
    geo.roadShapes->shapePointInfo = {Shape(ShapePointType::BASE_LINK_NO_GEOMETRY),
                                      Shape(ShapePointType::BASE_LINK_WITH_GEOMETRY),
                                      Shape(ShapePointType::ROUTE_LINK), Shape(static_cast<ShapePointType>(9))};
    // Two offsets in a grid of 2^12 steps: one step is 2^18 / 2^12 = 64 NDS units.
    geo.roadShapes->shapePointInfo[1].shapePoints.emplace();
    geo.roadShapes->shapePointInfo[1].shapePoints->coord.numBits = 12;
    geo.roadShapes->shapePointInfo[1].shapePoints->coord.offsets = {CoordXYOffset{3, 4}, CoordXYOffset{-1, 0}};
    LogCapture log;
    auto tile = Parsed(Links(4), geo);

    const auto& lines = tile->GetGeoLines();
    // Four entries but two lines: neither the route link nor the unknown type gives one.
    ASSERT_EQ(2u, lines.size());
    const NDSGeoLine* pPlain = tile->FindGeoLine(GeoLineKey(kGeoTile, 0, 0));
    const NDSGeoLine* pShaped = tile->FindGeoLine(GeoLineKey(kGeoTile, 1, 0));
    ASSERT_NE(nullptr, pPlain);
    ASSERT_NE(nullptr, pShaped);
    EXPECT_EQ(BASE_LINK_NO_GEOMETRY, pPlain->m_ucShapePointType);
    EXPECT_TRUE(pPlain->m_vecSteps.empty());
    // A shape entry has no length of its own, so the line takes the 100 of link 0.
    EXPECT_EQ(100, pPlain->GetLength());
    EXPECT_EQ(0, pPlain->GetFixedRoadAttrIndex());
    EXPECT_EQ(BASE_LINK_WITH_GEOMETRY, pShaped->m_ucShapePointType);
    // 3 * 64 = 192 and 4 * 64 = 256 for the first offset, -1 * 64 = -64 for the second.
    ExpectSteps({{192, 256}, {-64, 0}}, *pShaped);
    EXPECT_EQ(200, pShaped->GetLength());
    EXPECT_EQ(1, pShaped->GetFixedRoadAttrIndex());

    EXPECT_FALSE(tile->FindLink(LinkKey(kGeoTile, 1))->IsRoutLink());
    EXPECT_TRUE(tile->FindLink(LinkKey(kGeoTile, 2))->IsRoutLink());
    EXPECT_EQ(nullptr, tile->FindGeoLine(GeoLineKey(kGeoTile, 3, 0)));
    // The entry with the unknown type is the only irregular one, and one message is expected.
    EXPECT_EQ(1u, log.Messages().size());
}

// Pieces carry their own link, ordinal and length. Each can be found in two ways, by its position
// in the raw list and by its key.
TEST(NDSRoutingGeoTileTest, RoadGeoLinesArePiecesOfTheirRouteLink)
{
    RoutingGeoTile geo;
    std::vector<RoadGeoLine>& lines = geo.roadGeoLine.roadGeoLine;
    // The lengths 1000 to 1002 differ from the 800 of link 7, which shows that a piece keeps its
    // own length.
    for (std::uint16_t ordinal = 0; ordinal < 3; ++ordinal)
        lines.push_back(Piece(LinkIdReferenceChoice::Internal(7), ordinal, 1000 + ordinal));
    // v0 in the unit of the diff's numBits (2^18 / 2^15 = 8), each offset in its own.
    lines[0].shapes.numBits = 15;
    lines[0].shapes.v0 = CoordXYOffset{10, 0};
    // The first number is this offset's own number of bits: 12 bits give 64 units a step, so 5
    // steps are 320.
    lines[0].shapes.offsets = {CoordXYDiffEntry{12, 0, 5}};
    // With explicit attributes there is no index to take, and the line reports 0 instead of its
    // ordinal 1.
    lines[1].attrInfo = RoadGeoLineAttrInfo::Explicit();
    // External index 0 leads to kOtherTile, so the key names that tile although the piece is
    // stored in this one.
    lines.push_back(Piece(LinkIdReferenceChoice::External(0, 4), 1));
    auto tile = Parsed(Links(8), geo);

    for (std::uint16_t ordinal = 0; ordinal < 3; ++ordinal)
    {
        const NDSGeoLine* pLine = tile->FindGeoLine(ordinal);
        ASSERT_NE(nullptr, pLine) << ordinal;
        EXPECT_EQ(GeoLineKey(kGeoTile, 7, ordinal), pLine->GetKey());
        // Both lookups must end at the same object, not at two equal copies.
        EXPECT_EQ(pLine, tile->FindGeoLine(GeoLineKey(kGeoTile, 7, ordinal)));
        EXPECT_EQ(ROUTE_LINK, pLine->m_ucShapePointType);
        EXPECT_EQ(1000 + ordinal, pLine->GetLength());
    }
    // v0 is the first step, 10 * 8 = 80, and the offset follows as the second.
    ExpectSteps({{80, 0}, {0, 320}}, *tile->FindGeoLine(0));
    EXPECT_EQ(0, tile->FindGeoLine(1)->GetFixedRoadAttrIndex());  // explicit attributes
    EXPECT_EQ(2, tile->FindGeoLine(2)->GetFixedRoadAttrIndex());
    // A piece of the other tile's link 4.
    ASSERT_NE(nullptr, tile->FindGeoLine(3));
    EXPECT_EQ(GeoLineKey(kOtherTile, 4, 1), tile->FindGeoLine(3)->GetKey());
    // There are four pieces, so position 4 is past the end and gives null.
    EXPECT_EQ(nullptr, tile->FindGeoLine(4));
}

// A base link that the routing tile lacks still gets its line. A piece is dropped when its tile
// cannot be resolved or its key is already taken.
TEST(NDSRoutingGeoTileTest, BadReferencesAreKeptOrSkippedWithALogLine)
{
    RoutingGeoTile geo;
    geo.roadShapes.emplace();
    // Entry 2 names a link the routing tile does not have; entry 3 marks one.
    geo.roadShapes->shapePointInfo = {Shape(ShapePointType::BASE_LINK_NO_GEOMETRY),
                                      Shape(ShapePointType::BASE_LINK_WITH_GEOMETRY),
                                      Shape(ShapePointType::BASE_LINK_NO_GEOMETRY), Shape(ShapePointType::ROUTE_LINK)};
    std::vector<RoadGeoLine>& lines = geo.roadGeoLine.roadGeoLine;
    lines.push_back(Piece(LinkIdReferenceChoice::Internal(0), 1));
    lines.push_back(Piece(LinkIdReferenceChoice::External(5, 3), 2));  // no external tile 5
    lines.push_back(Piece(LinkIdReferenceChoice::Internal(0), 1, 777));  // repeats the first key
    LogCapture log;
    // Only links 0 and 1 exist, so shape entries 2 and 3 point past the end of the links.
    auto tile = Parsed(Links(2), geo);

    const NDSGeoLine* pMissing = tile->FindGeoLine(GeoLineKey(kGeoTile, 2, 0));
    ASSERT_NE(nullptr, pMissing);
    // There is no link to take a length or an attribute index from, so both are 0.
    EXPECT_EQ(0, pMissing->GetLength());
    EXPECT_EQ(0, pMissing->GetFixedRoadAttrIndex());
    // Entry 1 has geometry without points: a line without steps.
    EXPECT_TRUE(tile->FindGeoLine(GeoLineKey(kGeoTile, 1, 0))->m_vecSteps.empty());
    // The piece of an unknown tile is skipped: no line, no position.
    EXPECT_EQ(nullptr, tile->FindGeoLine(1));
    // Neither a key with tile 0 nor one with the raw link index 3 may appear for the skipped
    // piece.
    EXPECT_EQ(nullptr, tile->FindGeoLine(GeoLineKey(0, 0, 2)));
    EXPECT_EQ(nullptr, tile->FindGeoLine(GeoLineKey(0, 3, 2)));
    // The first line of a key stays; its repetition's position names it too.
    EXPECT_EQ(0, tile->FindGeoLine(GeoLineKey(kGeoTile, 0, 1))->GetLength());
    // Position 2 leads to the line made from position 0. The length of 0 checked above shows that
    // the 777 of the repetition was not taken over.
    EXPECT_EQ(tile->FindGeoLine(0), tile->FindGeoLine(2));
    // The base lines of links 0, 1 and 2, and the one piece of link 0 that was kept.
    EXPECT_EQ(4u, tile->GetGeoLines().size());
    // Skipped pieces are counted and reported in one line with their number.
    EXPECT_EQ(1u, log.Count("routing-geometry tile " + std::to_string(kGeoTile) +
                            ": 1 road geo lines name an external tile index outside the external tile-id list; skipped"));
    EXPECT_EQ(1u, log.Count("routing-geometry tile " + std::to_string(kGeoTile) +
                            ": 1 road geo lines repeat the key of an earlier geo line; skipped"));
    EXPECT_EQ(4u, log.Messages().size());
}

// The collection at position i belongs to link i, and its references are numbered from 0 in the
// order they are stored.
TEST(NDSRoutingGeoTileTest, MapLineReferencesOfRouteLinks)
{
    using nds::routing::main::MapLineReference;
    RoutingGeoTile geo;
    auto tile = Parsed(Links(1), geo, MAP_APP_DISPLAY);
    EXPECT_TRUE(tile->GetRouteLinkMapLineReferenceList().empty());
    // -1 tells that the raw tile has no such list, which the optional list below then provides.
    EXPECT_EQ(-1, tile->GetRoutingGeoTile()->ParseMapLineReferences());

    geo.routeLinkMapLineReferenceList.emplace();
    std::vector<nds::routing::main::MapLineReferenceCollection>& collections =
        geo.routeLinkMapLineReferenceList->routeLinkMapLineReference;
    collections.resize(2);
    // The mode flag for an external tile is not set, so this reference belongs to the tile itself.
    MapLineReference own;
    own.roadMapLineId = 12;
    own.mapLineLength = 3456;
    own.referenceMode.forwardSegmentSeq = true;
    MapLineReference external;
    external.referenceMode.extTileReferenceOfRouteLink = true;
    external.extTileIdx = 0;
    external.roadMapLineId = 13;
    // Copied after the flag was set, so it is an external reference too, but its index 9 is not in
    // the list of one tile.
    MapLineReference lost = external;
    lost.extTileIdx = 9;
    collections[0].mapLineReference = {own, external, lost};
    collections[0].numMapLineReferences = 5;  // two more than it holds
    collections[1].mapLineReference = {own};
    collections[1].numMapLineReferences = 1;
    // The given number limits the reading even when more collections are stored, so link 1 gets no
    // entry.
    geo.routeLinkMapLineReferenceList->numLinks = 1;  // the second is not read
    LogCapture log;
    // This replaces the first container, so both the list and the lines below come from the new
    // tile.
    tile = Parsed(Links(1), geo, MAP_APP_DISPLAY);

    const auto& refs = tile->GetRouteLinkMapLineReferenceList();
    ASSERT_EQ(1u, refs.size());
    const NDSLinktoMapLineRef* pRef = tile->FindLinkToMapLine(LinkKey(kGeoTile, 0));
    ASSERT_NE(nullptr, pRef);
    const std::map<unsigned short, MapLine>& lines = pRef->GetMapLines();
    // The number promised was five, but reading stops at the three references that are there.
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(kGeoTile, lines.at(0).m_iTileId);
    EXPECT_EQ(12, lines.at(0).m_usMapLineId);
    EXPECT_EQ(1, lines.at(0).m_ucForwardSegmentSeq);
    EXPECT_EQ(3456, lines.at(0).m_iMapLineLength);
    EXPECT_EQ(kOtherTile, lines.at(1).m_iTileId);
    EXPECT_EQ(0, lines.at(1).m_ucForwardSegmentSeq);
    // The reference stays in its place with tile 0, so the numbers of the others do not shift.
    EXPECT_EQ(0, lines.at(2).m_iTileId);  // no tile of the cache
    // Three irregularities went in: five references promised for three, index 9, and two
    // collections for a count of one.
    EXPECT_EQ(3u, log.Messages().size());
}

// One block is parsed for several applications in turn. Each step may add the content that is new
// to it but must not repeat what an earlier step has converted.
TEST(NDSRoutingGeoTileTest, EachContentIsConvertedOnceForTheApplicationsThatWantIt)
{
    RoutingGeoTile geo;
    geo.roadGeoLine.roadGeoLine.push_back(Piece(LinkIdReferenceChoice::Internal(0), 1));
    geo.routeLinkMapLineReferenceList.emplace();
    // A collection without references is enough, since it still gives link 0 its entry, and the
    // steps count the entries.
    geo.routeLinkMapLineReferenceList->routeLinkMapLineReference.resize(1);
    geo.routeLinkMapLineReferenceList->numLinks = 1;
    // The smallest layer that gives one record: a single map with one code and one entry, for link
    // 0. The counts are set to match what the vectors hold.
    nds::common::flexattr::attrmaps::AttributeLayer layer;
    {
        using namespace nds::common::flexattr::attrmaps;
        namespace attrdefs = nds::common::flexattr::attrdefs;
        AttributeTypeRef ref;
        ref.numAttrCodes = 1;
        ref.attributeTypeCodes = {attrdefs::AttributeTypeCode::CURVATURE};
        ref.referenceType = ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS;
        AttrValues4OneFeature entry;
        entry.feature = FeatureReference::LinkId(0);
        entry.attrValList.values = {AttributeValue::Make<AttributeValue::Kind::CURVATURE_POINT_LIST>(
            attrdefs::CurvaturePointList())};
        AttributeMap map;
        map.numEntries = 1;
        map.entries = std::vector<AttrValues4OneFeature>{entry};
        layer.attributeMapList.numMaps = 1;
        layer.attributeMapList.attrTypeRef = {ref};
        layer.attributeMapList.attrMap = {map};
    }
    NDSTileImpl tile(kGeoTile);
    tile.SetRawData4RoutingTile(Links(1));
    tile.SetRawData4RoutingGeoTile(geo);
    tile.SetRawData4AdasAttributeLayer(layer);
    NDSRoutingGeoTile& block = *tile.GetRoutingGeoTile();

    // The numbers expected after the step. They add up over the steps, as nothing is removed
    // between them.
    struct Step
    {
        MAP_APPLICATION app;
        std::size_t refs;
        std::size_t curvatures;
    };
    // Display wants geo lines and BMD, horizon ADAS; map matching nothing new.
    const Step steps[] = {{MAP_APP_DISPLAY, 1, 0}, {MAP_APP_HP, 1, 1}, {MAP_APP_MM, 1, 1}, {MAP_APP_HP, 1, 1}};
    // The geo line found after the first step; later steps must still return this very object.
    const NDSGeoLine* pFirst = nullptr;
    for (const Step& step : steps)
    {
        // Parse returns 0 even when the application brings no content that is still to be
        // converted.
        EXPECT_EQ(0, block.Parse(step.app));
        const NDSGeoLine* pLine = block.FindGeoLine(GeoLineKey(kGeoTile, 0, 1));
        ASSERT_NE(nullptr, pLine) << step.app;
        if (pFirst == nullptr)
            pFirst = pLine;
        EXPECT_EQ(pFirst, pLine) << step.app;
        EXPECT_EQ(step.refs, block.GetRouteLinkMapLineReferenceList().size()) << step.app;
        EXPECT_EQ(step.curvatures, block.GetCurvatures().size()) << step.app;
        // A second conversion would add a curvature under the same key, which the number of keys
        // cannot show. The length of the vector can: the repeated MAP_APP_HP step must leave it at
        // 1.
        ASSERT_EQ(step.curvatures, block.GetCurvatures().empty() ? 0u : block.GetCurvatures().begin()->second->size());
    }
    // The contents of the three applications are joined bit by bit, so shared contents count once.
    EXPECT_EQ(GetMapContentFlags(MAP_APP_DISPLAY) | GetMapContentFlags(MAP_APP_HP) | GetMapContentFlags(MAP_APP_MM),
              block.GetParsedContents());
    // One bit for each application, at the position of its number; the second MAP_APP_HP step
    // changes nothing.
    EXPECT_EQ((1u << MAP_APP_DISPLAY) | (1u << MAP_APP_HP) | (1u << MAP_APP_MM), block.GetParsedApplications());
}

// Called directly, each conversion reports its missing raw data with -1. Parse does not pass this
// on: it returns 0 and notes the contents as parsed.
TEST(NDSRoutingGeoTileTest, WithoutRawDataNothingIsMadeButTheContentsCountAsParsed)
{
    NDSRoutingGeoTile block(nullptr);
    EXPECT_EQ(-1, block.ParseGeoLines());
    EXPECT_EQ(-1, block.ParseAdasLayer());
    EXPECT_EQ(-1, block.ParseGuidanceLayer());
    EXPECT_EQ(0, block.Parse(MAP_APP_HP));
    EXPECT_TRUE(block.GetGeoLines().empty());
    EXPECT_EQ(GetMapContentFlags(MAP_APP_HP), block.GetParsedContents());
    // The gates stay open until the raw objects come.
    EXPECT_TRUE(block.IsLoadRoutingAuxTile(MAP_APP_HP));
    // The geo lines belong to the contents just noted, so they are no longer to be parsed although
    // none were made.
    EXPECT_FALSE(block.IsParse(MAP_APP_HP, MAP_CONTENT_GEO_LINE));
    // MAP_CONTENT_BMD was not part of the MAP_APP_HP run and is therefore still to be done.
    EXPECT_TRUE(block.IsParse(MAP_APP_DISPLAY, MAP_CONTENT_BMD));
}

// The geometry the generator writes for the grid network, parsed as the
// reader sees it: every link has a shape entry, route links one piece per
// tile they pass.
TEST(NDSRoutingGeoTileTest, GeneratedGeometryCoversEveryLink)
{
    // A and B share the tile in column 0, C lies in column 1 and E in column 3, all in row 0. AB
    // thus stays inside a tile, BC crosses one border and AE crosses three.
    testsupport::RoadMapBuilder b;
    b.Node("A", 0, 0, 0.3, 0.5).Node("B", 0, 0, 0.7, 0.5).Node("C", 1, 0).Node("E", 3, 0, 0.5, 0.6);
    b.Road("A-B-C");
    b.Link("A", "E");
    auto map = b.Write();
    const int tileA = b.TileOf("A");
    NDSTileImpl tile(tileA);
    tile.SetRawData4RoutingTile(*testsupport::ReadRoutingTile(*map, tileA));
    const std::optional<RoutingGeoTile> geo = testsupport::ReadRoutingGeoTile(*map, tileA);
    // The geometry tile is optional on reading, so this has to hold before it is dereferenced.
    ASSERT_TRUE(geo.has_value());
    tile.SetRawData4RoutingGeoTile(*geo);
    tile.Parse(MAP_APP_MM);

    // AB inside the tile: a base link; BC and AE cross the border.
    const NDSGeoLine* pAB = tile.FindGeoLine(GeoLineKey(tileA, b.LinkKeyOf("AB").m_usIndex, 0));
    ASSERT_NE(nullptr, pAB);
    EXPECT_EQ(BASE_LINK_WITH_GEOMETRY, pAB->m_ucShapePointType);
    EXPECT_FALSE(pAB->m_vecSteps.empty());
    // Both start in tile A, which therefore holds their piece with ordinal 0.
    for (const char* name : {"BC", "AE"})
    {
        const LinkKey key = b.LinkKeyOf(name);
        EXPECT_TRUE(tile.FindLink(key)->IsRoutLink()) << name;
        const NDSGeoLine* pPiece = tile.FindGeoLine(GeoLineKey(tileA, key.m_usIndex, 0));
        ASSERT_NE(nullptr, pPiece) << name;
        EXPECT_EQ(ROUTE_LINK, pPiece->m_ucShapePointType) << name;
        EXPECT_GT(pPiece->GetLength(), 0) << name;
        // The next piece lies in the next tile, so tile A must not hold ordinal 1.
        EXPECT_EQ(nullptr, tile.FindGeoLine(GeoLineKey(tileA, key.m_usIndex, 1))) << name;
    }
    // The tiles AE passes hold its later pieces, naming tile A's link.
    for (int col = 1; col <= 3; ++col)
    {
        // AE enters one new tile for each column, so the tile in column 2 holds the piece with
        // ordinal 2.
        const int id = GridTileId(col, 0);
        NDSTileImpl other(id);
        const auto routing = testsupport::ReadRoutingTile(*map, id);
        ASSERT_TRUE(routing.has_value()) << col;
        other.SetRawData4RoutingTile(*routing);
        other.SetRawData4RoutingGeoTile(*testsupport::ReadRoutingGeoTile(*map, id));
        other.Parse(MAP_APP_MM);
        // The key still names tile A, where the link has its index. Looking it up under the tile
        // that stores the piece would miss it.
        EXPECT_NE(nullptr, other.FindGeoLine(GeoLineKey(tileA, b.LinkKeyOf("AE").m_usIndex,
                                                        static_cast<unsigned short>(col))))
            << col;
    }
}

}  // namespace
