// The lane layer on hand-built lane tiles: section and lane keys, lane
// nodes, boundaries, attributes by lane range mask, and what stays of the
// lane block after the transform.
#include "MapEngine/MELaneLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "Common/CMSingleton.h"
#include "MapEngine/DMInterface.h"
#include "MapEngine/MELaneBoundary.h"
#include "MapEngine/MELaneLink.h"
#include "MapEngine/MELaneNode.h"
#include "MapEngine/MELaneSection.h"
#include "MapEngine/MELink.h"
#include "MapEngine/METile.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLaneAttributes.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/NDSReader/LaneRecordBuilder.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/ParserCleanup.h"

namespace {

using namespace lanetest;

// Every tile here is built with this one id, and the keys the tests expect are built from it too,
// so a lookup by GeoLineKey(kLaneTile, i, 0) matches what the transform derives from a reference
// to link i.
const int kLaneTile = testsupport::MapTile();

// The direction flag decides which list of the road link the section joins: true leads to
// GetPositiveLaneSections, false to GetOppositeLaneSections.
attrmaps::FeatureReference OnLink(std::uint16_t link, bool positive = true)
{
    return attrmaps::FeatureReference::DirectedLinkRef(link, positive);
}

// A lane of connector a to connector b (no connectors for 0, 0) whose centre
// line runs east from (x, 0) in steps of the tile's 2^-18 grid.
lane::LaneConnectivityElement Lane(std::uint32_t a, std::uint32_t b, std::int32_t x = 0)
{
    lane::LaneConnectivityElement element;
    // The ids stay unset only when both are 0. With a single 0 both are still written, the 0
    // included.
    if (a != 0 || b != 0)
    {
        element.laneConnectivity.sourceLaneConnectorId = a;
        element.laneConnectivity.destLaneConnectorId = b;
    }
    geometry3d::PathVector3D path;
    path.v0 = Vec(x, 0);
    // The start point and two tail entries make three points, the count the first test expects of
    // a transformed centre line. Changing the path here means changing that expectation.
    path.tail = {Vec(100, 0), Vec(100, 0)};
    lane::LaneAdvancedGeometry geometry;
    geometry.geometry = path;
    element.laneAdvancedGeometry = geometry;
    return element;
}

lane::LaneGroup Group(std::uint16_t id, std::vector<lane::LaneConnectivityElement> lanes)
{
    lane::LaneGroup group;
    group.id = id;
    group.laneConnectivityElements = std::move(lanes);
    return group;
}

// The lane-group map entry of a group on a feature, with a validity range.
std::pair<attrmaps::FeatureReference, std::vector<Value>> On(const attrmaps::FeatureReference& feature,
                                                             const lane::LaneGroup& group, std::uint16_t start = 0,
                                                             std::uint16_t end = 2)
{
    // The values stand in the order of the attribute codes that GroupMap declares, lane group
    // first and validity range second. The two places have to change together.
    return {feature, {GroupValue(group), ValidityValue(start, end)}};
}

// A map tile whose lane block holds the lane tile, parsed for map
// matching, with the road links (tile, i, 0) of the given indexes.
class LaneTile
{
public:
    // The constructor stops after parsing and inserting the road links. Each test runs Transform
    // itself, so it can first check the parsed stores or add further links, as the road geo line
    // test does with its piece. Without a list of links the tile holds road link 5 alone.
    LaneTile(const nds::lane::main::LaneTile& raw, std::initializer_list<unsigned short> links = {5},
             const nds::routing::main::RoutingGeoTile* pGeo = nullptr)
    {
        NDSTileImpl* pImpl = new NDSTileImpl(kLaneTile);
        pImpl->SetRawData4LaneTile(raw);
        // Without routing geometry the tile cannot resolve a road geo line, and a lane group on
        // one then gets the link key (0, 0, 0).
        if (pGeo != nullptr)
            pImpl->SetRawData4RoutingGeoTile(*pGeo);
        // The raw blocks have to be set before this call, which fills the stores that the lane
        // layer later reads. The parse is for map matching even in the test that goes on to
        // transform the tile for the horizon.
        pImpl->Parse(MAP_APP_MM);
        m_tile = std::make_unique<METile>(pImpl);
        for (unsigned short i : links)
        {
            // Key and tile are set before the tile takes the link over, because FindLink and the
            // sections reach it by that key.
            MELink* pLink = new MELink();
            pLink->SetKey(GeoLineKey(kLaneTile, i, 0));
            pLink->SetTile(m_tile.get());
            m_tile->InsertLink(std::unique_ptr<MELink>(pLink));
        }
    }
    METile& Tile() { return *m_tile; }
    MELaneLayer& Layer() { return *m_tile->GetLaneLayer(); }
    NDSTileImpl& Impl() { return *m_tile->GetTileImpl(); }
    MELink* Link(unsigned short i) { return m_tile->FindLink(GeoLineKey(kLaneTile, i, 0)); }
    MELaneSection* Section(unsigned short laneGroupId) { return Layer().FindLaneSection(laneGroupId); }

private:
    // Owns the links inserted into it as well, so a pointer taken from Link must not be used once
    // the LaneTile is gone.
    std::unique_ptr<METile> m_tile;
};

// The entries of one attribute map: each pairs a feature with its values, which follow the order
// of the map's attribute codes.
typedef std::vector<std::pair<attrmaps::FeatureReference, std::vector<Value>>> Entries;

// Adds the map to a builder the caller owns and hands the builder back, so a test can put
// attribute maps next to the lane groups in one tile. The reference type must suit the features in
// the entries: road geo line references need ROUTING_ROAD_GEO_LINE_DIRECTED in place of the
// default.
MapListBuilder& GroupMap(MapListBuilder& b, Entries entries, RefType eType = RefType::ROUTING_LINK_DIRECTED)
{
    return b.Map({Code::LANE_GROUP, Code::VALIDITY_RANGE}, eType, std::move(entries));
}

// A lane tile holding only the lane-group map.
nds::lane::main::LaneTile GroupsOnly(Entries entries, RefType eType = RefType::ROUTING_LINK_DIRECTED)
{
    MapListBuilder b;
    return GroupMap(b, std::move(entries), eType).Tile();
}

TEST(MELaneLayerTest, SectionAndLaneKeysFollowLinkAndLaneGroup)
{
    // Groups 9 and 10 lie on link 5 in opposite directions. Group 11 lies on link 6, which the
    // fixture does not insert by default, and so gives the section without a road link that is
    // checked further down.
    LaneTile t(GroupsOnly({On(OnLink(5), Group(9, {Lane(1, 2), Lane(3, 4), Lane(5, 6)})),
                           On(OnLink(5, false), Group(10, {Lane(7, 8)})), On(OnLink(6), Group(11, {Lane(9, 10)}))}));
    ASSERT_EQ(t.Layer().Transform(MAP_APP_MM), 0);

    // A section key is the key of the road link plus the lane group id, and a lane key adds the
    // lane's index within the section.
    const ME_LANE_SECTION_KEY key(GeoLineKey(kLaneTile, 5, 0), 9);
    MELaneSection* pSection = t.Layer().FindLaneSection(key);
    ASSERT_NE(pSection, nullptr);
    // The lookup by bare lane group id, the one by full key and the one through the tile must all
    // end at the same object.
    EXPECT_EQ(t.Section(9), pSection);
    EXPECT_EQ(t.Tile().FindLaneSection(key), pSection);
    EXPECT_EQ(pSection->GetKey(), key);
    EXPECT_TRUE(pSection->GetPositiveLinkDirection());
    EXPECT_EQ(pSection->GetNDSValidityRange(), NDSValidityRange(0, 2));
    EXPECT_FALSE(pSection->IsDummy());
    ASSERT_EQ(pSection->GetLaneLinks().size(), 3u);
    for (unsigned char i = 0; i < 3; ++i)
    {
        MELaneLink* pLane = pSection->GetLaneLink(i);
        EXPECT_EQ(pLane->GetKey(), ME_LANE_LINK_KEY(key, i)) << int(i);
        EXPECT_EQ(t.Layer().FindLaneLink(ME_LANE_LINK_KEY(key, i)), pLane);
        EXPECT_EQ(pLane->GetLaneSection(), pSection);
        // Lanes are numbered from the right: lane 0 has no right neighbour and lane 2 no left one,
        // while lane 1 has lane 0 on its right and lane 2 on its left.
        EXPECT_EQ(pLane->GetRightLaneLink(), i > 0 ? pSection->GetLaneLink(i - 1) : nullptr);
        EXPECT_EQ(pLane->GetLeftLaneLink(), i < 2 ? pSection->GetLaneLink(i + 1) : nullptr);
        EXPECT_TRUE(pLane->GetCenterLine().IsWgsSrs());
        EXPECT_EQ(pLane->GetCenterLine().getNumPoints(), 3);
        EXPECT_GT(pLane->GetLength(), 0.0);
    }

    // The road link lists its sections by direction and they know it.
    MELink* pLink = t.Link(5);
    ASSERT_NE(pLink, nullptr);
    EXPECT_EQ(pSection->GetLink(), pLink);
    EXPECT_EQ(pSection->GetTile(), &t.Tile());
    EXPECT_EQ(pSection->GetLaneLink(0)->GetLink(), pLink);
    EXPECT_EQ(pLink->GetPositiveLaneSections(), std::vector<MELaneSection*>{pSection});
    MELaneSection* pOpposite = t.Section(10);
    ASSERT_NE(pOpposite, nullptr);
    EXPECT_FALSE(pOpposite->GetPositiveLinkDirection());
    EXPECT_EQ(pLink->GetOppositeLaneSections(), std::vector<MELaneSection*>{pOpposite});

    // A section whose road link the tile lacks has none.
    MELaneSection* pOrphan = t.Section(11);
    ASSERT_NE(pOrphan, nullptr);
    // The key comes from the feature reference and not from a road link that was found, so it is
    // complete although link 6 is not in the tile.
    EXPECT_EQ(pOrphan->GetKey(), ME_LANE_SECTION_KEY(GeoLineKey(kLaneTile, 6, 0), 11));
    EXPECT_EQ(pOrphan->GetLink(), nullptr);
    // Without a road link the lane reports no tile either, even though the layer holds its
    // section. Callers have to expect null here.
    EXPECT_EQ(pOrphan->GetLaneLink(0)->GetTile(), nullptr);

    // The section without a road link counts like the others: three groups with 3 + 1 + 1 = 5
    // lanes.
    EXPECT_EQ(t.Layer().GetLaneSections()->size(), 3u);
    EXPECT_EQ(t.Layer().GetLaneLinks()->size(), 5u);
    EXPECT_EQ(t.Section(12), nullptr);
}

TEST(MELaneLayerTest, LaneGroupOnAnUnknownRoadGeoLineHasNoRoadLink)
{
    LaneTile t(GroupsOnly({On(attrmaps::FeatureReference::DirectedRoadGeoLineRef(3, true), Group(4, {Lane(1, 2)}))},
                          RefType::ROUTING_ROAD_GEO_LINE_DIRECTED));
    t.Layer().Transform(MAP_APP_MM);
    MELaneSection* pSection = t.Section(4);
    ASSERT_NE(pSection, nullptr);
    EXPECT_EQ(pSection->GetKey(), ME_LANE_SECTION_KEY(GeoLineKey(0, 0, 0), 4));
    EXPECT_EQ(pSection->GetLink(), nullptr);
}

// A lane group on road geo line 3, which the routing-geometry tile gives as
// the piece with ordinal 1 of route link 40, takes that piece's key.
TEST(MELaneLayerTest, LaneGroupOnARoadGeoLineTakesThePiecesKey)
{
    MapListBuilder b;
    GroupMap(b, {On(attrmaps::FeatureReference::DirectedRoadGeoLineRef(3, true), Group(4, {Lane(1, 2)}))},
             RefType::ROUTING_ROAD_GEO_LINE_DIRECTED);
    nds::routing::main::RoutingGeoTile geo;
    for (std::uint16_t j = 0; j < 4; ++j)
    {
        nds::routing::main::RoadGeoLine line;
        line.routeLinkFeatureId.linkReferenceChoice = nds::routing::main::LinkIdReferenceChoice::Internal(
            static_cast<std::uint16_t>(j == 3 ? 40 : 30 + j));
        line.ordinalNumber = j == 3 ? 1 : 0;
        geo.roadGeoLine.roadGeoLine.push_back(line);
    }
    // The list of links is empty because the fixture makes keys with a last part of 0 only. The
    // piece has 1 there and is inserted by hand below.
    LaneTile t(b.Tile(), {}, &geo);
    if (t.Impl().FindGeoLine(static_cast<unsigned short>(3)) == nullptr)
        GTEST_SKIP() << "this build does not read road geo lines";
    // The piece goes in before Transform, which looks up the section's road link by key and enters
    // the section in that link's list.
    MELink* pPiece = new MELink();
    pPiece->SetKey(GeoLineKey(kLaneTile, 40, 1));
    pPiece->SetVirtual(true);
    pPiece->SetTile(&t.Tile());
    t.Tile().InsertLink(std::unique_ptr<MELink>(pPiece));
    t.Layer().Transform(MAP_APP_MM);
    MELaneSection* pSection = t.Section(4);
    ASSERT_NE(pSection, nullptr);
    EXPECT_EQ(pSection->GetKey(), ME_LANE_SECTION_KEY(GeoLineKey(kLaneTile, 40, 1), 4));
    EXPECT_EQ(pSection->GetLink(), pPiece);
    EXPECT_EQ(pPiece->GetPositiveLaneSections(), std::vector<MELaneSection*>{pSection});
}

TEST(MELaneLayerTest, LanesSharingAConnectorShareOneNode)
{
    // Group 1 ends at connector 20, where group 2 starts.
    LaneTile t(GroupsOnly({On(OnLink(5), Group(1, {Lane(10, 20)})), On(OnLink(6), Group(2, {Lane(20, 30, 100)}))}),
               {5, 6});
    t.Layer().Transform(MAP_APP_MM);

    MELaneLink* pFirst = t.Section(1)->GetLaneLink(0);
    MELaneLink* pSecond = t.Section(2)->GetLaneLink(0);
    MELaneNode* pShared = t.Layer().FindLaneNode(20);
    ASSERT_NE(pShared, nullptr);
    // Both lanes must point to the very node the layer finds under connector 20, and the node must
    // list the first lane as incoming and the second as outgoing. That is what lets a route pass
    // from one group to the next.
    EXPECT_EQ(pFirst->GetEndNode(), pShared);
    EXPECT_EQ(pSecond->GetStartNode(), pShared);
    EXPECT_EQ(pShared->GetInLinks(), std::vector<MELaneLink*>{pFirst});
    EXPECT_EQ(pShared->GetOutLinks(), std::vector<MELaneLink*>{pSecond});
    EXPECT_EQ(pShared->GetTile(), &t.Tile());
    EXPECT_EQ(pShared->GetLaneLayer(), &t.Layer());
    // The node keeps the position of the lane that made it: the end of the
    // first lane.
    const CMLine& line = pFirst->GetCenterLine();
    EXPECT_DOUBLE_EQ(pShared->GetPosition().getX(), line.getX(line.getNumPoints() - 1));
    EXPECT_DOUBLE_EQ(pShared->GetPosition().getY(), line.getY(line.getNumPoints() - 1));

    MELaneNode* pStart = t.Layer().FindLaneNode(10);
    ASSERT_NE(pStart, nullptr);
    EXPECT_TRUE(pStart->GetInLinks().empty());
    EXPECT_EQ(pStart->GetOutLinks(), std::vector<MELaneLink*>{pFirst});
    // Two lanes have four ends, but connectors 10, 20 and 30 give three nodes since 20 is used
    // twice.
    EXPECT_EQ(t.Layer().GetLaneNodes()->size(), 3u);
}

// The lane block gives lanes without both connector ids the ids 0 and 0:
// they must not all meet in one node.
TEST(MELaneLayerTest, LanesWithoutConnectorsMeetNoOtherLane)
{
    LaneTile t(
        GroupsOnly({On(OnLink(5), Group(1, {Lane(0, 0), Lane(0, 0, 50)})), On(OnLink(6), Group(2, {Lane(0, 0)}))}),
        {5, 6});
    t.Layer().Transform(MAP_APP_MM);

    // Collects the distinct nodes, so that a node shared by two lanes would lower the count
    // checked after the loop.
    std::set<MELaneNode*> nodes;
    for (const auto& entry : *t.Layer().GetLaneLinks())
    {
        MELaneLink* pLane = entry.second;
        ASSERT_NE(pLane->GetStartNode(), nullptr);
        ASSERT_NE(pLane->GetEndNode(), nullptr);
        nodes.insert(pLane->GetStartNode());
        nodes.insert(pLane->GetEndNode());
        EXPECT_TRUE(pLane->GetStartNode()->GetInLinks().empty());
        EXPECT_EQ(pLane->GetStartNode()->GetOutLinks(), std::vector<MELaneLink*>{pLane});
        EXPECT_EQ(pLane->GetEndNode()->GetInLinks(), std::vector<MELaneLink*>{pLane});
        EXPECT_TRUE(pLane->GetEndNode()->GetOutLinks().empty());
    }
    // Three lanes with a start and an end node each give six nodes, none of them shared.
    EXPECT_EQ(nodes.size(), 6u);
    // These nodes are not in the layer's table, neither under 0 nor under another key. They can be
    // reached only through the lane that has them, so code that walks GetLaneNodes does not meet
    // them.
    EXPECT_EQ(t.Layer().FindLaneNode(0), nullptr);
    EXPECT_TRUE(t.Layer().GetLaneNodes()->empty());
}

// An internally defined boundary group of one line whose elements are given
// as (type, open to curb, open to middle), each a path range over vertices
// (i, i + 1).
lane::LaneBoundaryElement Boundary(std::vector<std::tuple<std::uint8_t, bool, bool>> elements)
{
    std::vector<lane::LaneBoundarySequentialElement> sequence;
    std::uint8_t vertex = 0;
    for (const auto& e : elements)
    {
        lane::LaneBoundarySequentialElement element;
        element.type = std::get<0>(e);
        element.openToCurbSide = std::get<1>(e);
        element.openToMiddleSide = std::get<2>(e);
        element.color = lane::LaneMarkingColor::WHITE;
        // Material and width are fixed values that the shared boundary test expects to find again
        // on the grid boundary.
        element.laneBoundaryMaterial = 1;
        element.widthMetric = 15;
        lane::PathRange range;
        // Neighbouring elements meet at a vertex: the first covers 0 to 1 and the second 1 to 2,
        // which become the shape start and end index of the grid boundary.
        range.start.numVx4 = vertex;
        range.end.numVx4 = static_cast<std::uint8_t>(vertex + 1);
        element.laneRange.range = range;
        sequence.push_back(element);
        ++vertex;
    }
    geometry3d::PathVector3D path;
    path.v0 = Vec(0, 10);
    path.tail = {Vec(100, 0)};
    return InternalBoundary(std::move(sequence), &path);
}

// An entry that carries no lines of its own and stands for the boundary described by the next
// entry, the right side of the following lane.
lane::LaneBoundaryElement Shared()
{
    lane::LaneBoundaryElement out;
    out.boundary = lane::LaneBoundaryInternalShared();
    return out;
}

TEST(MELaneLayerTest, SharedBoundaryIsOneGroupOfBothLanes)
{
    // Boundary entries (a, b, b, c): a the curb, b dashed, c solid.
    lane::LaneGroup group = Group(3, {Lane(1, 2), Lane(3, 4)});
    // Each lane takes two entries, right side first and then left. Lane 0 gets a and the shared
    // entry, lane 1 gets b and c. The shared entry resolves to b, so four entries give three
    // groups.
    group.boundaryElements = std::vector<lane::LaneBoundaryElement>{
        Boundary({{3, false, false}}), Shared(), Boundary({{2, true, true}, {1, false, false}}),
        Boundary({{1, false, false}})};
    LaneTile t(GroupsOnly({On(OnLink(5), group)}));
    t.Layer().Transform(MAP_APP_MM);

    MELaneSection* pSection = t.Section(3);
    ASSERT_NE(pSection, nullptr);
    MELaneLink* pLane0 = pSection->GetLaneLink(0);
    MELaneLink* pLane1 = pSection->GetLaneLink(1);
    const std::vector<MELaneBoundaryGroup*>& groups = pSection->GetLaneBoundaryGroup();
    ASSERT_EQ(groups.size(), 3u);
    MELaneBoundaryGroup* a = groups[0];
    MELaneBoundaryGroup* bShared = groups[1];
    MELaneBoundaryGroup* c = groups[2];
    EXPECT_EQ(pLane0->GetRightBoundaryGroup(), a);
    EXPECT_EQ(pLane0->GetLeftBoundaryGroup(), bShared);
    EXPECT_EQ(pLane1->GetRightBoundaryGroup(), bShared);
    EXPECT_EQ(pLane1->GetLeftBoundaryGroup(), c);
    EXPECT_EQ(bShared->GetLaneSection(), pSection);

    // Groups keyed by their number within the lane group, lines by number * 8
    // + line, elements by their position along the line: b is built once.
    const ME_LANE_SECTION_KEY key = pSection->GetKey();
    EXPECT_EQ(a->GetKey(), ME_LANE_LINK_KEY(key, 0));
    EXPECT_EQ(bShared->GetKey(), ME_LANE_LINK_KEY(key, 1));
    EXPECT_EQ(c->GetKey(), ME_LANE_LINK_KEY(key, 2));
    EXPECT_EQ(t.Layer().GetLaneBoundaries()->size(), 3u);
    // One element for a, two for b and one for c make four. Had b been built once per lane, there
    // would be six.
    EXPECT_EQ(t.Layer().GetGridBoundaries()->size(), 4u);
    ASSERT_EQ(bShared->GetLaneBoundaries().size(), 1u);
    MELaneBoundary* pLine = bShared->GetLaneBoundaries()[0];
    EXPECT_EQ(t.Layer().FindLaneBoundary(ME_LANE_LINK_KEY(key, 8)), pLine);
    EXPECT_TRUE(pLine->GetShape().IsWgsSrs());
    ASSERT_EQ(pLine->GetGridBoundaries().size(), 2u);
    MEGridBoundary* pDashed = pLine->GetGridBoundaries()[0];
    MEGridBoundary* pSolid = pLine->GetGridBoundaries()[1];
    EXPECT_EQ(t.Layer().FindGridBoundary(ME_GRID_LINK_KEY(ME_LANE_LINK_KEY(key, 8), 1)), pSolid);
    EXPECT_EQ(pDashed->GetType(), 2u);
    EXPECT_EQ(pDashed->GetMaterial(), 1u);
    EXPECT_EQ(pDashed->GetWidth(), 15u);
    EXPECT_TRUE(pDashed->IsOpenToCurbSide());
    EXPECT_TRUE(pDashed->IsOpenToMiddleSide());
    EXPECT_EQ(pSolid->GetShapeStartIndex(), 1u);
    EXPECT_EQ(pSolid->GetShapeEndIndex(), 2u);
    // Boundary elements go into the grid boundary table alone. The grid link table uses the same
    // kind of key but stays empty.
    EXPECT_EQ(t.Layer().FindGridLink(ME_GRID_LINK_KEY(ME_LANE_LINK_KEY(key, 8), 0)), nullptr);
    EXPECT_TRUE(t.Layer().GetGridLinks()->empty());

    // Lane change: over b, which has an open element, both ways; not over
    // the curb or the solid line.
    EXPECT_FALSE(pLane0->CanRightChangeLane());
    // One open element is enough, although the second element of b is closed. The open one has
    // both flags set, so this test does not tell which flag governs which direction.
    EXPECT_TRUE(pLane0->CanLeftChangeLane());
    EXPECT_TRUE(pLane1->CanRightChangeLane());
    EXPECT_FALSE(pLane1->CanLeftChangeLane());
}

TEST(MELaneLayerTest, BoundaryEntriesBeyondTheLanesAndNullEntriesAttachNothing)
{
    lane::LaneBoundaryElement none;
    none.boundary = lane::LaneBoundaryNone();
    lane::LaneGroup group = Group(3, {Lane(1, 2)});
    // The single lane uses entries 0 and 1. Entry 0 is a none boundary and leaves the right side
    // null, entry 1 becomes the left group, and entry 2 would belong to a second lane that does
    // not exist, so one group remains.
    group.boundaryElements =
        std::vector<lane::LaneBoundaryElement>{none, Boundary({{1, false, false}}), Boundary({{1, false, false}})};
    LaneTile t(GroupsOnly({On(OnLink(5), group)}));
    t.Layer().Transform(MAP_APP_MM);
    MELaneSection* pSection = t.Section(3);
    ASSERT_NE(pSection, nullptr);
    EXPECT_EQ(pSection->GetLaneLink(0)->GetRightBoundaryGroup(), nullptr);
    EXPECT_NE(pSection->GetLaneLink(0)->GetLeftBoundaryGroup(), nullptr);
    EXPECT_EQ(pSection->GetLaneBoundaryGroup().size(), 1u);
}

TEST(MELaneLayerTest, RecordsLandOnTheLanesTheirMasksCoverWhole)
{
    MapListBuilder b;
    // The validity range runs from 0 to 0 here, where On has 0 to 2 by default. The section and
    // its lanes therefore come out as dummies, and they must still receive their attributes.
    GroupMap(b, {On(OnLink(5), Group(2, {Lane(1, 2), Lane(3, 4), Lane(5, 6)}), 0, 0)});
    // One record and its mask per entry, all on link 5.
    auto records = [&b](Code code, std::vector<std::pair<Value, Value>> pairs) {
        std::vector<std::pair<attrmaps::FeatureReference, std::vector<Value>>> entries;
        for (auto& pair : pairs)
            entries.push_back({OnLink(5), {pair.first, pair.second}});
        // All records go into one map as separate entries on the same link, which is how several
        // of them end up under a single key.
        b.Map({code, Code::LANE_RANGE_MASK}, RefType::ROUTING_LINK_DIRECTED, std::move(entries));
    };
    // In a mask the number is the lane group id and the position in the list is the lane index. A
    // list shorter than the section leaves the remaining lanes uncovered. The values 7 to 10
    // differ so that the test can tell which record a lane ended up with.
    records(Code::CURVATURE, {{CurvatureValue({{0, 7}}), MaskValue(2, {Complete(), NoRange(), Complete()})},
                              {CurvatureValue({{0, 8}}), MaskValue(2, {Complete()})},
                              // A mask of a lane group the tile lacks, and one past the lanes.
                              {CurvatureValue({{0, 9}}), MaskValue(77, {NoRange(), Complete()})},
                              {CurvatureValue({{0, 10}}),
                               MaskValue(2, {NoRange(), NoRange(), NoRange(), Complete()})}});
    records(Code::SLOPE_ARRAY, {{SlopeValue({{0, -3}}), MaskValue(2, {NoRange(), Complete()})}});
    records(Code::LANE_MARKING, {{MarkingValue(true), MaskValue(2, {NoRange(), NoRange(), Complete()})},
                                 {MarkingValue(false, true), MaskValue(2, {NoRange(), NoRange(), Complete()})}});
    b.Entry({Code::IS_RACE_TRACK, Code::LANE_RANGE_MASK}, {RaceTrackValue(), MaskValue(2, {Complete()})});
    LaneTile t(b.Tile());
    // Checks the parse before the transform: one key holding four curvature records and one
    // holding two markings. A failure further down then lies with the layer and not with the
    // input.
    ASSERT_EQ(t.Impl().GetCurvatures(true)->size(), 1u);
    ASSERT_EQ(t.Impl().GetCurvatures(true)->begin()->second->size(), 4u);
    ASSERT_EQ(t.Impl().GetLaneMarkings()->begin()->second->size(), 2u);
    t.Layer().Transform(MAP_APP_MM);

    MELaneSection* pSection = t.Section(2);
    ASSERT_NE(pSection, nullptr);
    EXPECT_TRUE(pSection->IsDummy());
    MELaneLink* lanes[] = {pSection->GetLaneLink(0), pSection->GetLaneLink(1), pSection->GetLaneLink(2)};
    for (MELaneLink* pLane : lanes)
        EXPECT_TRUE(pLane->IsDummy());

    // Curvature (COMPLETE, NO, COMPLETE): lanes 0 and 2; the second record
    // for lane 0 is not kept.
    ASSERT_NE(lanes[0]->GetCurvature(), nullptr);
    ASSERT_NE(lanes[2]->GetCurvature(), nullptr);
    // Both lanes point to the same record, not to copies of it, so changing it through one lane
    // would change it for the other.
    EXPECT_EQ(lanes[0]->GetCurvature(), lanes[2]->GetCurvature());
    EXPECT_EQ(lanes[0]->GetCurvature()->GetCurvaturePoints().at(0), 7);
    EXPECT_EQ(lanes[1]->GetCurvature(), nullptr);

    EXPECT_EQ(lanes[0]->GetSlop(), nullptr);
    ASSERT_NE(lanes[1]->GetSlop(), nullptr);
    EXPECT_EQ(lanes[1]->GetSlop()->GetSlopePoints().at(0), -3);

    EXPECT_TRUE(lanes[0]->GetLaneMarking().empty());
    // Markings add up in the order of the records, whereas for curvature the first record a lane
    // gets stays in place.
    ASSERT_EQ(lanes[2]->GetLaneMarking().size(), 2u);
    EXPECT_EQ(lanes[2]->GetLaneMarking()[0]->IsAhead(), 1);
    EXPECT_EQ(lanes[2]->GetLaneMarking()[1]->IsLeftOne(), 1);

    // This attribute has no getter of its own on the lane and is fetched by its type code. Lane 1
    // is past the end of the one-entry mask and has none.
    EXPECT_NE(dynamic_cast<NDSIsRaceTrack*>(lanes[0]->GetAttribute(IS_RACE_TRACK)), nullptr);
    EXPECT_EQ(lanes[1]->GetAttribute(IS_RACE_TRACK), nullptr);
}

// Map matching first (no ADAS content), then the horizon: the road links of
// a lane map take curvature and slope from the lane block, so those two
// stores outlive the lane model's build until the ADAS step has run.
TEST(MELaneLayerTest, CurvatureAndSlopeStoresStayUntilTheAdasStep)
{
    MapListBuilder b;
    GroupMap(b, {On(OnLink(5), Group(2, {Lane(1, 2)}))});
    b.Entry({Code::CURVATURE, Code::LANE_RANGE_MASK}, {CurvatureValue({{0, 7}}), MaskValue(2, {Complete()})});
    b.Entry({Code::SLOPE_ARRAY, Code::LANE_RANGE_MASK}, {SlopeValue({{0, 1}}), MaskValue(2, {Complete()})});
    b.Entry({Code::LANE_MARKING, Code::LANE_RANGE_MASK}, {MarkingValue(true), MaskValue(2, {Complete()})});
    // Kept apart from the fixture so that both blocks below start from the same data with a
    // freshly parsed tile. The first tile's stores are emptied along the way and could not serve
    // again.
    const nds::lane::main::LaneTile raw = b.Tile();

    // The query is shared by all METile objects. It is replaced so that the tile counts as part of
    // a lane map, and DM_IsContainsHAD is put back at the end for the tests that follow.
    METile::SetContainsHADQuery([] { return true; });
    {
        LaneTile t(raw);
        ASSERT_EQ(t.Tile().Transform(MAP_APP_MM), 0);
        // Bit 14 tells whether the run built the lane model. It is set here and clear after the
        // horizon run on the same tile, which sets bit 10 and empties the two remaining stores.
        EXPECT_NE(t.Tile().GetLastTransformSteps() & (1u << 14), 0u);
        const NDSTileImpl& impl = t.Impl();
        EXPECT_TRUE(impl.GetLaneGroups()->empty());
        EXPECT_TRUE(impl.GetLaneMarkings()->empty());
        EXPECT_EQ(impl.GetCurvatures(true)->size(), 1u);
        EXPECT_EQ(impl.GetSlops(true)->size(), 1u);
        // The lane model answers without the lane block.
        EXPECT_NE(t.Section(2)->GetLaneLink(0)->GetCurvature(), nullptr);

        ASSERT_EQ(t.Tile().Transform(MAP_APP_HP), 0);
        EXPECT_EQ(t.Tile().GetLastTransformSteps() & (1u << 14), 0u);
        EXPECT_NE(t.Tile().GetLastTransformSteps() & (1u << 10), 0u);
        EXPECT_TRUE(impl.GetCurvatures(true)->empty());
        EXPECT_TRUE(impl.GetSlops(true)->empty());
        // The second transform neither drops the lane model nor builds it again, so pointers to
        // its sections may be kept across it.
        EXPECT_EQ(t.Layer().GetLaneSections()->size(), 1u);
    }
    {
        // The horizon first: its ADAS step comes before the lane step, which
        // then releases everything.
        LaneTile t(raw);
        // A single run does both steps here, so no store has to wait for a later client and all
        // are empty afterwards.
        ASSERT_EQ(t.Tile().Transform(MAP_APP_HP), 0);
        EXPECT_TRUE(t.Impl().GetCurvatures(true)->empty());
        EXPECT_TRUE(t.Impl().GetLaneGroups()->empty());
        EXPECT_EQ(t.Layer().GetLaneLinks()->size(), 1u);
    }
    METile::SetContainsHADQuery(&DM_IsContainsHAD);
}

TEST(MELaneLayerTest, WithoutTileOrLaneGroups)
{
    MELaneLayer orphan(nullptr);
    // With no tile, the whole transform and each of its steps report -1, while BuildTopology finds
    // nothing to connect and returns 0. The section table is a null pointer in this state, so
    // callers must check it before iterating.
    EXPECT_EQ(orphan.Transform(MAP_APP_MM), -1);
    EXPECT_EQ(orphan.TransformLaneLink(), -1);
    EXPECT_EQ(orphan.TransformCurvature(), -1);
    EXPECT_EQ(orphan.TransformSlope(), -1);
    EXPECT_EQ(orphan.TransformLaneMarking(), -1);
    EXPECT_EQ(orphan.TransformDumyLink(), -1);
    EXPECT_EQ(orphan.BuildTopology(), 0);
    EXPECT_EQ(orphan.GetLaneSections(), nullptr);

    MapListBuilder b;
    // The mask names lane group 2, which this tile does not have, so the record has no lane to
    // land on.
    b.Entry({Code::CURVATURE, Code::LANE_RANGE_MASK}, {CurvatureValue({{0, 7}}), MaskValue(2, {Complete()})});
    LaneTile t(b.Tile());
    // A tile without lane groups makes this step fail with -1, yet the whole Transform returns 0:
    // having no lanes is no error for the tile. Its lane table then exists and is empty, unlike
    // the null table of a layer without a tile.
    EXPECT_EQ(t.Layer().TransformLaneLink(), -1);
    EXPECT_EQ(t.Layer().Transform(MAP_APP_MM), 0);
    EXPECT_TRUE(t.Layer().GetLaneLinks()->empty());
}

}  // namespace
