// The generator's routing geometry and attribute layers, read back through
// the map reader.

#include "tools/ndsgen/RoutingGeoBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "NDSReader/NDSGeoLine.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSRoadFixedAttr.h"
#include "NDSReader/NDSTileImpl.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/BmdWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
using attrmaps::ReferenceType;
using testsupport::NdsTestMap;

// A point in NDS units. Equality is exact, with no tolerance, so points that two pieces share must
// have identical coordinates.
struct Pt
{
    double x;
    double y;
    bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};

// Every routing tile of the map, parsed for map matching, with the absolute
// points of its geo lines (NDS units).
class ParsedMap
{
public:
    ParsedMap(const NdsTestMap& map, const std::string& scenario)
    {
        // The plan is made again just for its list of routing tiles. The scenario has to be the
        // one the map was built from, or the tile ids would not belong to that map.
        ndsgen::MapPlan plan;
        ndsgen::MakeScenario(scenario, plan);
        for (const auto& entry : plan.mapRoutingTiles)
            Add(map, entry.first);
    }

    void Add(const NdsTestMap& map, int id)
    {
        auto tile = std::make_unique<NDSTileImpl>(id);
        const auto routing = testsupport::ReadRoutingTile(map, id);
        const auto geo = testsupport::ReadRoutingGeoTile(map, id);
        // A tile that lacks either of its two parts is left out of both maps.
        if (!routing || !geo)
            return;
        // Both raw parts have to be in place before Parse, which reads the links and nodes from
        // one and the geo lines from the other.
        tile->SetRawData4RoutingTile(*routing);
        tile->SetRawData4RoutingGeoTile(*geo);
        tile->Parse(MAP_APP_MM);
        const CMPoint centre = tile->Center();
        for (const auto& line : tile->GetGeoLines())
        {
            // Lines of base links are not collected; the test reads those from the tile directly,
            // starting at the link's start node.
            if (line.second->m_ucShapePointType != ROUTE_LINK)
                continue;
            std::vector<Pt> points;
            // The first step of a route link's line leads from the tile's centre to its first
            // point, so the centre itself is not stored. With a centre at (100, 200), steps (5,
            // -3) and (10, 0) give the points (105, 197) and (115, 197).
            Pt p{centre.getX(), centre.getY()};
            for (const CMSize& step : line.second->m_vecSteps)
            {
                p = Pt{p.x + step.Width(), p.y + step.Height()};
                points.push_back(p);
            }
            // The key names the link by its home tile, index and piece number, while id is the
            // tile the piece was read from. For later pieces of a link the two tiles can differ.
            m_pieces[line.first] = Piece{id, points, line.second->GetFixedRoadAttrIndex()};
        }
        m_tiles[id] = std::move(tile);
    }

    struct Piece
    {
        // The tile that holds this piece, needed to look up usAttrIndex, which counts within that
        // tile's own attribute sets.
        int iTile;
        std::vector<Pt> points;
        unsigned short usAttrIndex;
    };

    // Owns the parsed tiles; the nodes, links and lines that the tests point to live as long as
    // this map does.
    std::map<int, std::unique_ptr<NDSTileImpl>> m_tiles;
    std::map<GeoLineKey, Piece> m_pieces;
};

Pt PositionOf(const NDSNode& node)
{
    return Pt{node.GetPosition().getX(), node.GetPosition().getY()};
}

// The node of any tile that lists the link as incoming (end) or outgoing (start).
const NDSNode* NodeOf(const ParsedMap& parsed, const LinkKey& link, bool bStart)
{
    // The two nodes of a link may lie in different tiles, and neither has to be in the link's own
    // tile, so the search goes through the whole map.
    for (const auto& tile : parsed.m_tiles)
    {
        for (const auto& node : tile.second->GetNodes())
        {
            for (const LinkKey& key : bStart ? node.second->GetOutgoingLinks() : node.second->GetIncomingLinks())
            {
                if (key == link)
                    return node.second;
            }
        }
    }
    // No node lists the link; the callers assert on this.
    return nullptr;
}

// The parameter is the name of the scenario, used both to build the map and to parse it.
class RoutingGeoBuilderMapTest : public ::testing::TestWithParam<const char*>
{
};

// The demo's T20 lies on a tile border: its links start and end with a
// piece of no length on its side. The full map's geometry is that of the
// rule network, made after its rules.
INSTANTIATE_TEST_SUITE_P(Scenarios, RoutingGeoBuilderMapTest, ::testing::Values("grid", "full", "demo"));

// There are two kinds of link. A base link has one line in its own tile, stepped from its start
// node; a route link is cut into pieces spread over tiles, stepped from each tile's centre. The
// test handles the first kind and moves on, then follows the pieces of the second.
TEST_P(RoutingGeoBuilderMapTest, RouteLinkPiecesJoinTheirNodesWithoutGaps)
{
    NdsTestMap map(GetParam());
    ParsedMap parsed(map, GetParam());
    std::size_t routeLinks = 0;
    for (const auto& tile : parsed.m_tiles)
    {
        for (const auto& entry : tile.second->GetLinks())
        {
            const NDSLink& link = *entry.second;
            const LinkKey& key = entry.first;
            const std::string what = std::to_string(key.m_iTileId) + "/" + std::to_string(key.m_usIndex);
            // The start node lists the link as outgoing and the end node as incoming.
            const NDSNode* pStart = NodeOf(parsed, entry.first, true);
            const NDSNode* pEnd = NodeOf(parsed, entry.first, false);
            ASSERT_NE(nullptr, pStart) << what;
            ASSERT_NE(nullptr, pEnd) << what;
            if (link.IsBaseLink())
            {
                // A base link's line has ordinal 0 and is stored under the link's own key in the
                // same tile.
                const NDSGeoLine* pLine = tile.second->FindGeoLine(GeoLineKey(key.m_iTileId, key.m_usIndex, 0));
                ASSERT_NE(nullptr, pLine) << what;
                // Straight: every shape point lies on the line between the nodes.
                Pt p = PositionOf(*pStart);
                const Pt a = p;
                const Pt b = PositionOf(*pEnd);
                for (const CMSize& step : pLine->m_vecSteps)
                {
                    p = Pt{p.x + step.Width(), p.y + step.Height()};
                    // The cross product divided by the distance between the nodes is the point's
                    // distance from the line through them, in NDS units. For a = (0, 0), b = (100,
                    // 0) and p = (50, 10) it is 1000 / 100 = 10, within the limit of 16. A link
                    // whose nodes coincide would give 0 / 0, and that NaN fails the check.
                    const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                    const double length = std::hypot(b.x - a.x, b.y - a.y);
                    EXPECT_LT(std::fabs(cross) / length, 16.0) << what;
                }
                continue;
            }
            ++routeLinks;
            // Pieces 0, 1, ... from the start node to the end node, each
            // ending where the next one starts, each in another tile.
            std::vector<const ParsedMap::Piece*> pieces;
            // Piece numbers have no gaps, so the first one missing ends the link. Were a middle
            // piece lost, the pieces after it would not be collected and the check against the end
            // node would fail.
            for (unsigned short k = 0;; ++k)
            {
                const auto it = parsed.m_pieces.find(GeoLineKey(entry.first.m_iTileId, entry.first.m_usIndex, k));
                if (it == parsed.m_pieces.end())
                    break;
                pieces.push_back(&it->second);
            }
            // With at least two pieces, front and back below are different pieces and at least one
            // join is compared.
            ASSERT_GE(pieces.size(), 2u) << what;
            EXPECT_EQ(entry.first.m_iTileId, pieces.front()->iTile) << what;
            EXPECT_EQ(PositionOf(*pStart), pieces.front()->points.front()) << what;
            EXPECT_EQ(PositionOf(*pEnd), pieces.back()->points.back()) << what;
            for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
            {
                // Both points were summed from the centres of different tiles, so exact equality
                // shows that the two pieces meet without a gap on the border.
                EXPECT_EQ(pieces[k]->points.back(), pieces[k + 1]->points.front()) << what << " piece " << k;
                EXPECT_NE(pieces[k]->iTile, pieces[k + 1]->iTile) << what;
            }
            // Each piece carries the link's attribute set in its own tile.
            const NDSRoadFixedAttr* pLinkSet =
                tile.second->FindRoadFixedAttr(RoadFixedAttrKey(key.m_iTileId, link.GetFixedRoadAttrIndex()));
            for (const ParsedMap::Piece* pPiece : pieces)
            {
                const NDSTileImpl& pieceTile = *parsed.m_tiles.at(pPiece->iTile);
                // The index has a meaning only within its tile, so the sets are looked up
                // separately and compared by content, here the road class, rather than by index.
                const NDSRoadFixedAttr* pSet =
                    pieceTile.FindRoadFixedAttr(RoadFixedAttrKey(pPiece->iTile, pPiece->usAttrIndex));
                ASSERT_NE(nullptr, pSet) << what;
                EXPECT_EQ(pLinkSet->GetPriorityRoadClass(), pSet->GetPriorityRoadClass()) << what;
            }
        }
    }
    // The links between tiles, and the coarse ones.
    EXPECT_GT(routeLinks, std::string(GetParam()) == "demo" ? 10u : 80u);
}

// Every scenario with BMD tiles: entry i of a tile's reference list names
// map line i of the same tile for a link that ends in its tile, nothing for
// a link with road geo lines; the lines after the links' stay unnamed.
TEST(RoutingGeoBuilderTest, LinksEndingInTheirTileNameTheMapLineOfTheirId)
{
    for (const char* scenario : {"small", "full", "demo"})
    {
        ndsgen::MapPlan plan;
        ASSERT_EQ(0, ndsgen::MakeScenario(scenario, plan));
        // An empty set of tiles would skip the loop below and let the test pass without checking
        // anything.
        ASSERT_FALSE(plan.mapBmdTiles.empty()) << scenario;
        std::size_t named = 0;
        std::size_t unnamed = 0;
        for (const auto& entry : plan.mapBmdTiles)
        {
            const std::string what = std::string(scenario) + " tile " + std::to_string(entry.first);
            const nds::routing::main::RoutingTile& routing = plan.mapRoutingTiles.at(entry.first);
            const nds::routing::main::RoutingGeoTile& geo = plan.mapRoutingGeoTiles.at(entry.first);
            ASSERT_TRUE(geo.routeLinkMapLineReferenceList.has_value()) << what;
            const nds::routing::main::RouteLinkMapLineReferenceList& refs = *geo.routeLinkMapLineReferenceList;
            // One index i runs through four lists of the tile: links, shape point infos,
            // references and map lines. The sizes are therefore asserted before the loop uses it.
            const std::size_t nLinks = routing.links.link.size();
            ASSERT_EQ(nLinks, refs.numLinks) << what;
            ASSERT_EQ(nLinks, refs.routeLinkMapLineReference.size()) << what;
            // The lines of the roads are in the last feature class list. There is one for each
            // link, followed by BMD_EXTRA_LINES more that no link refers to.
            const std::size_t nLines = entry.second.tile.lines->lineFeatureClassLists.back().lines.size();
            EXPECT_EQ(nLinks + ndsgen::BMD_EXTRA_LINES, nLines) << what;
            for (std::size_t i = 0; i < nLinks; ++i)
            {
                const nds::routing::main::MapLineReferenceCollection& collection = refs.routeLinkMapLineReference[i];
                ASSERT_EQ(collection.numMapLineReferences, collection.mapLineReference.size()) << what;
                const bool bRouteLink = geo.roadShapes->shapePointInfo.at(i).shapePointType ==
                                        nds::routing::main::ShapePointType::ROUTE_LINK;
                if (bRouteLink)
                {
                    // A route link still has its entry, so that the positions of the others do not
                    // shift, but the entry names no line.
                    EXPECT_TRUE(collection.mapLineReference.empty()) << what << " link " << i;
                    ++unnamed;
                    continue;
                }
                ASSERT_EQ(1u, collection.mapLineReference.size()) << what << " link " << i;
                const nds::routing::main::MapLineReference& ref = collection.mapLineReference[0];
                EXPECT_FALSE(ref.referenceMode.extTileReferenceOfRouteLink) << what;
                EXPECT_TRUE(ref.referenceMode.forwardSegmentSeq) << what;
                EXPECT_EQ(i, ref.roadMapLineId) << what;
                // The link's length is converted to the signed type of the reference so that both
                // sides compare as the same type.
                EXPECT_EQ(static_cast<std::int32_t>(routing.links.link[i].length), ref.mapLineLength) << what;
                ++named;
            }
        }
        EXPECT_GT(named, 0u) << scenario;
        // The small map's links all end in its one tile.
        EXPECT_EQ(std::string(scenario) == "small", unnamed == 0) << scenario;
    }
    // Without BMD tiles, no reference list.
    ndsgen::MapPlan grid;
    ASSERT_EQ(0, ndsgen::MakeScenario("grid", grid));
    for (const auto& entry : grid.mapRoutingGeoTiles)
        EXPECT_FALSE(entry.second.routeLinkMapLineReferenceList.has_value()) << entry.first;
}

TEST(RoutingGeoBuilderTest, RefusesLinksThatWereNotPlaced)
{
    ndsgen::MapPlan plan;
    ndsgen::RoadNetworkIds ids;
    std::string strError;
    const ndsgen::RoadNetwork network = ndsgen::SmallRoadNetwork();
    // Placing the links comes first, as it fills ids, which the geometry step reads to find where
    // each link went.
    ASSERT_EQ(0, ndsgen::BuildRoutingTiles(network, plan, &ids, strError));
    // Takes one link out of the placement while the network still contains it, so the geometry
    // step meets a link with no known place.
    ids.mapLinks.erase("AB");
    EXPECT_EQ(-1, ndsgen::BuildRoutingGeoTiles(network, ids, plan, strError));
    EXPECT_NE(std::string::npos, strError.find("\"AB\""));
    // The refusal leaves the plan without geometry tiles, not with those made before the fault was
    // met.
    EXPECT_TRUE(plan.mapRoutingGeoTiles.empty());
}

TEST(RoutingGeoBuilderTest, LayersDescribeEveryFeatureOfTheTile)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(0, ndsgen::MakeScenario("demo", plan));
    ASSERT_FALSE(plan.mapAdasLayers.empty());
    EXPECT_EQ(plan.mapRoutingGeoTiles.size(), plan.mapAdasLayers.size());
    for (const auto& entry : plan.mapAdasLayers)
    {
        const nds::routing::main::RoutingGeoTile& geo = plan.mapRoutingGeoTiles.at(entry.first);
        const nds::routing::main::RoutingTile& routing = plan.mapRoutingTiles.at(entry.first);
        std::size_t baseLinks = 0;
        // Counts the links that end in their tile. In a tile with five links of which two are
        // route links, this gives three, the number of entries expected in a map kept by link.
        for (const auto& info : geo.roadShapes->shapePointInfo)
            baseLinks += info.shapePointType != nds::routing::main::ShapePointType::ROUTE_LINK ? 1 : 0;
        const attrmaps::AttributeMapList& adas = entry.second.attributeMapList;
        ASSERT_EQ(adas.numMaps, adas.attrMap.size());
        for (std::size_t i = 0; i < adas.attrMap.size(); ++i)
        {
            // The number of entries is stored beside the values themselves, so both have to agree.
            const std::size_t entries = adas.attrMap[i].values4OneFeature()->size();
            EXPECT_EQ(adas.attrMap[i].numEntries, entries);
            const auto code = adas.attrTypeRef[i].attributeTypeCodes.at(0);
            // Lane width maps are left out of the count below, which compares a map with the
            // tile's links or geo lines.
            if (code == nds::common::flexattr::attrdefs::AttributeTypeCode::LANE_WIDTH_ARRAY)
                continue;
            const bool bByLink = adas.attrTypeRef[i].referenceType == ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS;
            // A map kept by link has an entry for each base link; the others have one for each
            // road geo line, which is where the pieces of route links are described.
            EXPECT_EQ(bByLink ? baseLinks : geo.roadGeoLine.roadGeoLine.size(), entries) << entry.first << " map " << i;
        }
        const attrmaps::AttributeMapList& guidance = plan.mapGuidanceLayers.at(entry.first).attributeMapList;
        ASSERT_GE(guidance.attrMap.size(), 1u);
        // The first guidance map: a speed limit for every link.
        EXPECT_EQ(routing.links.link.size(), guidance.attrMap[0].values4OneFeature()->size()) << entry.first;
    }
    // Scenarios without layers keep empty ones.
    ndsgen::MapPlan grid;
    ASSERT_EQ(0, ndsgen::MakeScenario("grid", grid));
    // Shows that the grid does have geometry, so the empty layers below are not just the result of
    // an empty plan.
    EXPECT_FALSE(grid.mapRoutingGeoTiles.empty());
    EXPECT_TRUE(grid.mapAdasLayers.empty());
    EXPECT_TRUE(grid.mapGuidanceLayers.empty());
}

}  // namespace
