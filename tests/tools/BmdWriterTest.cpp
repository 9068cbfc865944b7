// The generator's basic-map-display tiles, read back through the kit and
// the map reader: one map line per link from its start node to its end
// node, the link's display attributes, two class lists, extra lines no link
// uses and the external routing tiles.
#include "tools/ndsgen/BmdWriter.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "NDSReader/NDSBmdTile.h"
#include "NDSReader/NDSLink.h"
#include "NDSReader/NDSNode.h"
#include "NDSReader/NDSRoadFixedAttr.h"
#include "NDSReader/NDSRoutingTile.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/nds/BmdDatabase.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/support/NdsTestMap.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using testsupport::NdsTestMap;

// Owns the parsed tiles by tile id. The test hands out plain pointers to them, so the map must
// outlive their use.
typedef std::map<int, std::unique_ptr<NDSTileImpl>> TileMap;

// Every routing tile of the map, parsed for map matching.
TileMap RoutingTiles(const NdsTestMap& map)
{
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<nds::all::RoutingTileTableRow> rows;
    db.getRoutingTileTable().read(listener, rows);
    TileMap tiles;
    for (const auto& row : rows)
    {
        auto tile = std::make_unique<NDSTileImpl>(row.id);
        // The raw data has to be in place before Parse, which works on it.
        tile->SetRawData4RoutingTile(row.ndsData);
        tile->Parse(MAP_APP_MM);
        tiles[row.id] = std::move(tile);
    }
    return tiles;
}

// The routing tiles' rows as read, by tile id (a parsed tile lets go of
// them).
std::map<int, nds::all::RoutingTileTableRow> RawRoutingRows(const NdsTestMap& map)
{
    nds::all::RoutingDatabase db;
    db.open(map.BuildingBlockPath("ROUTING.NDS"), datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<nds::all::RoutingTileTableRow> rows;
    db.getRoutingTileTable().read(listener, rows);
    std::map<int, nds::all::RoutingTileTableRow> byId;
    // std::move is only a cast and the key is an int of its own, so the id is read before the
    // row's content moves into the map. For a repeated id emplace keeps the first row.
    for (auto& row : rows)
        byId.emplace(static_cast<int>(row.id), std::move(row));
    return byId;
}

// The rows stay unparsed, so that the test can look at the stored line lists and also give the
// same data to an NDSBmdTile.
std::vector<nds::all::BmdTileTableRow> BmdRows(const NdsTestMap& map)
{
    nds::all::BmdDatabase db;
    db.open(map.BuildingBlockPath("BMD.NDS"), datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<nds::all::BmdTileTableRow> rows;
    db.getBmdTileTable().read(listener, rows);
    return rows;
}

// The node whose list (incoming or outgoing) names the link.
const NDSNode* NodeOf(const TileMap& tiles, const LinkKey& link, bool bIncoming)
{
    // Goes through the nodes of the whole map, not just of the link's own tile, because a link may
    // end at a node of another tile. The result is null when no list names the link.
    for (const auto& tile : tiles)
    {
        for (const auto& node : tile.second->GetNodes())
        {
            const std::vector<LinkKey>& list =
                bIncoming ? node.second->GetIncomingLinks() : node.second->GetOutgoingLinks();
            for (const LinkKey& key : list)
            {
                if (key == link)
                    return node.second;
            }
        }
    }
    return nullptr;
}

// The absolute points of a map line (NDS units).
std::vector<CMPoint> PointsOf(const NDSMapline& line, const CMPoint& centre)
{
    std::vector<CMPoint> points;
    // The first step counts from the centre and each later one from the point before. From centre
    // (100, 100) the steps (5, 0) and (0, -3) give (105, 100) and (105, 97); the centre itself is
    // not part of the result.
    CMPoint at = centre;
    for (const CMSize& step : line.m_vecSteps)
    {
        at += step;
        points.push_back(at);
    }
    return points;
}

// Both overloads must list the same values in the same order, since the test compares the two
// vectors position by position. A value added to one belongs in the other as well.
std::vector<int> DisplayValues(const NDSMaplineAttr& a)
{
    return {a.GetPriorityRoadClass(), a.GetLinkType(), a.GetTravelDirection(), a.GetFerry(), a.GetTunnel(),
            a.GetBridge(), a.GetToll(), a.GetControlledAccess(), a.GetServiceArea()};
}

std::vector<int> DisplayValues(const NDSRoadFixedAttr& a)
{
    return {a.GetPriorityRoadClass(), a.GetLinkType(), a.GetTravelDirection(), a.GetFerry(), a.GetTunnel(),
            a.GetBridge(), a.GetToll(), a.GetControlledAccess(), a.GetServiceArea()};
}

// The parameter is the name of the scenario from which the test map is made.
class BmdWriterTest : public ::testing::TestWithParam<const char*>
{
};

// Goes through the map's display tiles one by one. For each it first compares the sizes of the
// stored lists, then parses the tile and checks each routing link against its line, and at the end
// looks at the lines without a link and at the external tiles. The routing data serves as the
// expected result throughout.
TEST_P(BmdWriterTest, EveryLinkIsDrawnByTheMapLineOfItsId)
{
    const NdsTestMap map(GetParam());
    const TileMap tiles = RoutingTiles(map);
    const std::map<int, nds::all::RoutingTileTableRow> rawRouting = RawRoutingRows(map);
    const std::vector<nds::all::BmdTileTableRow> rows = BmdRows(map);
    ASSERT_FALSE(rows.empty());
    std::size_t explicitLines = 0;
    for (const nds::all::BmdTileTableRow& row : rows)
    {
        SCOPED_TRACE("tile " + std::to_string(row.id));
        const auto routing = tiles.find(row.id);
        // A display tile is checked against the routing tile of the same id, so one without such a
        // partner ends the test here.
        ASSERT_NE(tiles.end(), routing);
        const NDSTileImpl& impl = *routing->second;
        // Links are numbered from 0 to n - 1, and the extra lines follow from n on. The lookups by
        // index further down rely on this.
        const std::size_t n = impl.GetRoutingLinks().size();
        ASSERT_TRUE(row.ndsData.hasLines());
        const nds::bmd::main::LineFeatureData& raw = *row.ndsData.lines;
        ASSERT_EQ(2u, raw.lineFeatureClassLists.size());
        EXPECT_EQ(n, raw.lineFeatureClassLists[0].lines.size());
        EXPECT_EQ(n + ndsgen::BMD_EXTRA_LINES, raw.lineFeatureClassLists[1].lines.size());

        NDSBmdTile bmd(routing->second.get());
        bmd.SetRawData4BmdTile(row.ndsData);
        // The column may be null, so this is checked before the value is dereferenced. Both raw
        // parts are set before Parse.
        ASSERT_FALSE(row.isNullExtRoutingTileRefs());
        bmd.SetRawData4BmdExtRoutingTileReferences(*row.extRoutingTileRefs);
        ASSERT_EQ(0, bmd.Parse(MAP_APP_DISPLAY));
        // The two class lists have 2n entries plus the extra lines between them, yet the parsed
        // tile has only n plus the extra lines: a line named in both lists is held once.
        ASSERT_EQ(n + ndsgen::BMD_EXTRA_LINES, bmd.GetMaplines().size());

        // Collects the other tiles in which links of this tile end, to be compared with the tile's
        // external references after the loop.
        std::set<int> endTiles;
        for (const auto& entry : impl.GetRoutingLinks())
        {
            const LinkKey& key = entry.first;
            SCOPED_TRACE("link " + std::to_string(key.m_usIndex));
            const NDSMapline* pLine = bmd.FindMapline(key);
            ASSERT_NE(nullptr, pLine);
            // A link leaves its start node and enters its end node, so the start is found in an
            // outgoing list and the end in an incoming one.
            const NDSNode* pStart = NodeOf(tiles, key, false);
            const NDSNode* pEnd = NodeOf(tiles, key, true);
            ASSERT_NE(nullptr, pStart);
            ASSERT_NE(nullptr, pEnd);
            if (pEnd->GetKey().m_iTileId != row.id)
                endTiles.insert(pEnd->GetKey().m_iTileId);

            // Start node, a bend to the right of the chord, end node.
            const std::vector<CMPoint> points = PointsOf(*pLine, bmd.Center());
            ASSERT_EQ(3u, points.size());
            EXPECT_EQ(pStart->GetPosition(), points[0]);
            EXPECT_EQ(pEnd->GetPosition(), points[2]);
            // The sign of this cross product tells the side of the bend. With start (0, 0), end
            // (10, 0) and bend (5, -2) it is 10 * -2 - 0 * 5 = -20, and negative means to the
            // right when looking from start to end with y pointing up. A bend on the chord would
            // give 0 and fail.
            const double cross = (points[2].getX() - points[0].getX()) * (points[1].getY() - points[0].getY()) -
                                 (points[2].getY() - points[0].getY()) * (points[1].getX() - points[0].getX());
            EXPECT_LT(cross, 0.0);

            // The display part of the link's routing set, or no set for a
            // link with explicit attributes.
            const auto& rawLine = raw.lineFeatureClassLists[0].lines[key.m_usIndex];
            // The link's index picks its entry in the raw line list and in the raw link list
            // alike, so both must keep the same order.
            const auto& rawLink = rawRouting.at(row.id).ndsData.links.link[key.m_usIndex];
            EXPECT_EQ(rawLink.attrSource, rawLine.attrSource());
            // Such a link has no attribute set to look up, so the comparison below is left out.
            // The count is checked after the last tile, which keeps links from being skipped here
            // unnoticed.
            if (rawLine.attrSource() == nds::common::AttrSource::EXPLICIT)
            {
                ++explicitLines;
                continue;
            }
            // The two indexes point into separate tables, one of the display tile and one of the
            // routing tile, and need not be equal. That is why the sets are looked up and their
            // values compared.
            const NDSMaplineAttr* pAttr = bmd.FindMaplineAttr(RoadFixedAttrKey(row.id, pLine->GetMaplineAttrIndex()));
            const NDSRoadFixedAttr* pFixed =
                impl.FindRoadFixedAttr(RoadFixedAttrKey(row.id, entry.second->GetFixedRoadAttrIndex()));
            ASSERT_NE(nullptr, pAttr);
            ASSERT_NE(nullptr, pFixed);
            EXPECT_EQ(DisplayValues(*pFixed), DisplayValues(*pAttr));
        }

        // The extra lines: the service road goes on from the footpath's end.
        const NDSMapline* pFootpath = bmd.FindMapline(LinkKey(row.id, static_cast<unsigned short>(n)));
        // With n links the footpath has index n and the service road n + 1.
        const NDSMapline* pService = bmd.FindMapline(LinkKey(row.id, static_cast<unsigned short>(n + 1)));
        ASSERT_NE(nullptr, pFootpath);
        ASSERT_NE(nullptr, pService);
        EXPECT_EQ(PointsOf(*pFootpath, bmd.Center()).back(), PointsOf(*pService, bmd.Center()).front());
        const NDSMaplineAttr* pFootAttr = bmd.FindMaplineAttr(RoadFixedAttrKey(row.id, pFootpath->GetMaplineAttrIndex()));
        ASSERT_NE(nullptr, pFootAttr);
        EXPECT_EQ(9, pFootAttr->GetLinkType());

        // The external routing tiles are those where links of the tile end.
        std::set<int> external;
        // The set drops repeated tiles. If the entries named 5, 7 and 7, the set would have two
        // members against three entries, so the size check below also shows that no tile is listed
        // twice.
        for (const auto& entry : bmd.GetExternalTiles())
            external.insert(entry.second);
        EXPECT_EQ(endTiles, external);
        EXPECT_EQ(external.size(), bmd.GetExternalTiles().size());
    }
    // The small network's link AE has explicit attributes.
    EXPECT_EQ(std::string(GetParam()) == "small" ? 1u : 0u, explicitLines);
}

// Each name runs as a test of its own, with its own map.
INSTANTIATE_TEST_SUITE_P(Scenarios, BmdWriterTest, ::testing::Values("small", "demo", "full"));

TEST(BmdWriterTestRefusal, RefusedNetworkLeavesThePlanUnchanged)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(0, ndsgen::MakeScenario("small", plan));
    // MakeScenario has already filled the plan with display tiles, so there is something that a
    // failing build could change.
    const std::size_t before = plan.mapBmdTiles.size();
    ndsgen::RoadNetwork network = ndsgen::SmallRoadNetwork();
    // Only the end of the last link is spoiled; the rest of the network stays as the scenario has
    // it, so the refusal comes from this one name.
    network.vecLinks.back().strTo = "nowhere";
    std::string strError;
    EXPECT_EQ(-1, ndsgen::BuildBmdTiles(network, plan, strError));
    EXPECT_NE(std::string::npos, strError.find("unknown node")) << strError;
    // Compares the number of tiles, not their content. The check for exactly one tile below makes
    // sure that this is not a comparison of two empty maps.
    EXPECT_EQ(before, plan.mapBmdTiles.size());
    EXPECT_EQ(1u, before);
}

}  // namespace
