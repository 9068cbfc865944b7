// Routing tiles of generated maps read through the kit: the sound maps are
// consistent across tiles, the damaged ones give a clear kit error or have
// their bad entries skipped with a log line.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "NDSReader/NDSRoutingTile.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RoadMapBuilder.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using testsupport::LogCapture;
using testsupport::NdsTestMap;
using testsupport::RoutingTileIds;

// Checks how routing tiles of generated maps become nodes, links and level references, for sound
// maps and for damaged ones. Raw records are handed to one NDSTileImpl per tile, which is then
// parsed for the applications in this array one after another, so a later pass must not disturb
// what an earlier one read. Cross-tile checks follow link keys through a map of parsed tiles keyed
// by tile id. Damage comes from a prepared hostile map, compared with the sound grid map, and from
// random changes made in memory under a fixed seed.
const MAP_APPLICATION APPS[] = {MAP_APP_DISPLAY, MAP_APP_MM, MAP_APP_RC, MAP_APP_HP, MAP_APP_SIMULATION,
                                MAP_APP_LINK_DIFF};


// Every tile of the map, parsed for every application; tiles whose row
// cannot be decoded are left out and named in *pBroken.
std::map<int, std::unique_ptr<NDSTileImpl>> ParseAll(const NdsTestMap& map, std::vector<std::string>* pBroken)
{
    std::map<int, std::unique_ptr<NDSTileImpl>> tiles;
    for (int id : RoutingTileIds(map))
    {
        auto tile = std::make_unique<NDSTileImpl>(id);
        // Reading and decoding both happen inside the try, so a corrupt record costs its own tile
        // and the loop goes on with the next id.
        try
        {
            tile->SetRawData4RoutingTile(*testsupport::ReadRoutingTile(map, id));
        }
        catch (const datascript::CorruptDataException& e)
        {
            if (pBroken != nullptr)
                pBroken->push_back(e.what());
            continue;
        }
        for (MAP_APPLICATION app : APPS)
            tile->Parse(app);
        // The map owns the tile from here on, so node and link pointers taken from it last as long
        // as the returned map.
        tiles[id] = std::move(tile);
    }
    return tiles;
}

// Looks in whichever tile the key names. Null means either that the tile is absent, for example
// because it could not be decoded, or that the tile lacks the link.
const NDSLink* FindLink(const std::map<int, std::unique_ptr<NDSTileImpl>>& tiles, const LinkKey& key)
{
    const auto it = tiles.find(key.m_iTileId);
    return it == tiles.end() ? nullptr : it->second->FindLink(key);
}

// Tells whether some node of tile tileId lists the link as incoming. The tile searched and the
// tile in the key may differ: a link that crosses a border keeps the key of its start tile, while
// its end node lies in the other one. An absent tile gives false.
bool EndsAt(const std::map<int, std::unique_ptr<NDSTileImpl>>& tiles, int tileId, const LinkKey& link)
{
    const auto it = tiles.find(tileId);
    if (it == tiles.end())
        return false;
    for (const auto& node : it->second->GetNodes())
    {
        for (const LinkKey& in : node.second->m_vecIncomingLinks)
        {
            if (in == link)
                return true;
        }
    }
    return false;
}

TEST(NDSRoutingMapTest, GeneratedMapsAreConsistentAcrossTiles)
{
    for (const char* scenario : {"small", "grid", "full", "demo"})
    {
        NdsTestMap map(scenario);
        // The capture starts after the map is built, so the log holds the messages from reading
        // alone.
        LogCapture log;
        std::vector<std::string> broken;
        const auto tiles = ParseAll(map, &broken);
        EXPECT_TRUE(broken.empty()) << scenario;
        // front() is evaluated only when the expectation fails, and then there is at least one
        // message to print.
        EXPECT_TRUE(log.Messages().empty()) << scenario << ": " << log.Messages().front();
        std::size_t links = 0;
        std::size_t routeLinks = 0;
        std::size_t upLinks = 0;
        for (const auto& entry : tiles)
        {
            const NDSTileImpl& tile = *entry.second;
            links += tile.GetLinks().size();
            // Every link a node names exists in its tile; every link starts at
            // exactly one node and ends at one.
            for (const auto& node : tile.GetNodes())
            {
                // Incoming links are looked up across the whole map because one may start in a
                // neighbouring tile; the outgoing links below must carry this tile's own id.
                for (const LinkKey& key : node.second->m_vecIncomingLinks)
                    EXPECT_NE(FindLink(tiles, key), nullptr) << scenario << " tile " << key.m_iTileId;
                for (const LinkKey& key : node.second->m_vecOutgoingLinks)
                    EXPECT_EQ(key.m_iTileId, entry.first) << scenario;
            }
            for (const auto& link : tile.GetLinks())
            {
                EXPECT_NE(tile.FindRoadFixedAttr(RoadFixedAttrKey(entry.first, link.second->GetFixedRoadAttrIndex())),
                          nullptr)
                    << scenario;
                int end = 0;
                // A return of 0 means that the link ends in another tile, whose id is written to
                // end. One of that tile's nodes must then list the link under the key of its start
                // tile. Otherwise the link ends here and this tile's own nodes are searched.
                if (tile.GetEndTileId(link.first, end) == 0)
                {
                    ++routeLinks;
                    EXPECT_NE(end, entry.first) << scenario;
                    EXPECT_TRUE(EndsAt(tiles, end, link.first)) << scenario << " link " << link.first.m_usIndex;
                }
                else
                {
                    EXPECT_TRUE(EndsAt(tiles, entry.first, link.first)) << scenario;
                }
                // Level references name links that exist, in both directions.
                if (const NDSUpLinkRef* up = tile.FindUpLinkAttr(link.first))
                {
                    ++upLinks;
                    const LinkKey upKey(up->GetUpLinkPacked(), up->GetUpLinkId());
                    // This must stop the test on failure: a link found here proves that its tile
                    // is in the map, which the at() call on the next line relies on.
                    ASSERT_NE(FindLink(tiles, upKey), nullptr) << scenario;
                    const NDSDownLinkRef* down = tiles.at(upKey.m_iTileId)->FindDownLinkAttr(upKey);
                    ASSERT_NE(down, nullptr) << scenario;
                    bool named = false;
                    for (const DownLink& d : down->GetDownLinks())
                        named = named || (d.m_iTileId == link.first.m_iTileId && d.m_usLinkId == link.first.m_usIndex);
                    EXPECT_TRUE(named) << scenario;
                }
            }
        }
        EXPECT_GT(links, 0u) << scenario;
        // The small map needs links but no tile crossings or level references. For the other maps
        // these counts show that the checks inside the loop really ran.
        if (std::string(scenario) != "small")
        {
            EXPECT_GT(routeLinks, 0u) << scenario;
            EXPECT_GT(upLinks, 0u) << scenario;
        }
    }
}

TEST(NDSRoutingMapTest, GridHasItsTwentyFiveTilesAndTheCoarseMotorway)
{
    NdsTestMap map("grid");
    const auto tiles = ParseAll(map, nullptr);
    std::set<int> level13;
    std::set<int> level11;
    for (const auto& entry : tiles)
        (GetLevelViaTileId(entry.first) == 13 ? level13 : level11).insert(entry.first);
    // Five columns by five rows give 25 ids. Comparing whole sets catches a missing tile as well
    // as an extra one.
    std::set<int> grid;
    for (int col = 0; col < 5; ++col)
    {
        for (int row = 0; row < 5; ++row)
            grid.insert(testsupport::GridTileId(col, row));
    }
    EXPECT_EQ(level13, grid);
    EXPECT_FALSE(level11.empty());
    std::size_t downLinks = 0;
    for (int id : level11)
    {
        for (const auto& link : tiles.at(id)->GetLinks())
        {
            if (const NDSDownLinkRef* down = tiles.at(id)->FindDownLinkAttr(link.first))
                downLinks += down->GetDownLinks().size();
        }
    }
    // The sum over the links of the coarse tiles; X02X42 alone contributes four, the size the
    // hostile map test expects for it.
    EXPECT_EQ(downLinks, 8u);
}

// The hostile map and the grid map it damages, with the grid's names.
class HostileMap : public ::testing::Test
{
protected:
    // Runs once for the suite, so the tests share both maps and must not change them. The network
    // is built here for its table of names and ids, and the plan it fills is thrown away. If that
    // build fails, the assertion returns before the maps are created.
    static void SetUpTestSuite()
    {
        s_ids = new ndsgen::RoadNetworkIds();
        ndsgen::MapPlan scratch;
        std::string error;
        ASSERT_EQ(ndsgen::BuildRoutingTiles(ndsgen::GridRoadNetwork(), scratch, s_ids, error), 0) << error;
        s_grid = new NdsTestMap("grid");
        s_hostile = new NdsTestMap("hostile");
    }
    static void TearDownTestSuite()
    {
        delete s_hostile;
        delete s_grid;
        delete s_ids;
    }

    // The lookups use at(), which throws std::out_of_range for an unknown name, so a misspelt name
    // fails the test instead of giving a wrong id. The ids come from the sound grid network and
    // serve as keys into both maps.
    static int Tile(const char* node) { return s_ids->mapNodes.at(node).iTileId; }
    static LinkKey Link(const std::string& name)
    {
        return LinkKey(s_ids->mapLinks.at(name).iTileId, s_ids->mapLinks.at(name).usIndex);
    }
    static NodeKey Node(const char* name)
    {
        return NodeKey(s_ids->mapNodes.at(name).iTileId, s_ids->mapNodes.at(name).usIndex);
    }

    static ndsgen::RoadNetworkIds* s_ids;
    static NdsTestMap* s_grid;
    static NdsTestMap* s_hostile;
};
ndsgen::RoadNetworkIds* HostileMap::s_ids = nullptr;
NdsTestMap* HostileMap::s_grid = nullptr;
NdsTestMap* HostileMap::s_hostile = nullptr;

TEST_F(HostileMap, TruncatedRoutingTileGivesAClearKitError)
{
    try
    {
        // This call has to throw, so reaching the next line is the failure.
        testsupport::ReadRoutingTile(*s_hostile, Tile("N44"));
        FAIL() << "the cut BLOB decoded";
    }
    catch (const datascript::CorruptDataException& e)
    {
        const std::string what = e.what();
        EXPECT_NE(what.find("routingTileTable.ndsData of row " + std::to_string(Tile("N44"))), std::string::npos)
            << what;
        EXPECT_NE(what.find("truncated"), std::string::npos) << what;
    }
    // Only that tile is lost.
    std::vector<std::string> broken;
    const auto tiles = ParseAll(*s_hostile, &broken);
    // One message and one tile fewer than the map lists; a second undecodable tile would break
    // both counts.
    EXPECT_EQ(broken.size(), 1u);
    EXPECT_EQ(tiles.size(), RoutingTileIds(*s_hostile).size() - 1);
}

TEST_F(HostileMap, BadReferencesAreSkippedAndTheRestReadsAsInTheSoundMap)
{
    // The capture covers the reading of both maps. The sound grid logs nothing, as the consistency
    // test requires, so the lines checked at the end come from the hostile map.
    LogCapture log;
    const auto hostile = ParseAll(*s_hostile, nullptr);
    const auto grid = ParseAll(*s_grid, nullptr);

    // The connected link naming external tile 999 is dropped; N11 keeps the rest.
    const NDSNode* bad = hostile.at(Tile("N11"))->FindNode(Node("N11"));
    const NDSNode* good = grid.at(Tile("N11"))->FindNode(Node("N11"));
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->m_vecIncomingLinks, good->m_vecIncomingLinks);
    EXPECT_EQ(bad->m_vecOutgoingLinks, good->m_vecOutgoingLinks);
    // The fixed number keeps the comparison of the incoming links from passing on two empty lists.
    EXPECT_EQ(bad->m_vecIncomingLinks.size(), 5u);

    // Crossed tiles: index 777 is skipped, the repeated entry is discarded.
    const NDSLinkToTile* express = hostile.at(Tile("N00"))->FindLinkToTile(Link("N00N30"));
    ASSERT_NE(express, nullptr);
    // Compared in order: columns 1, 2 and 3 of row 0, with no gap or placeholder where the bad
    // index stood.
    EXPECT_EQ(express->GetTileList(), std::vector<int>({testsupport::GridTileId(1, 0), testsupport::GridTileId(2, 0),
                                                        testsupport::GridTileId(3, 0)}));
    EXPECT_EQ(hostile.at(Tile("N00"))->GetRoutingTile()->GetLinkToTiles().size(),
              grid.at(Tile("N00"))->GetRoutingTile()->GetLinkToTiles().size());

    // Up links: the repeated entry keeps the first, the one naming tile 555 is gone.
    const NDSTileImpl& n12 = *hostile.at(Tile("N12"));
    ASSERT_NE(n12.FindUpLinkAttr(Link("N12N22")), nullptr);
    EXPECT_EQ(n12.FindUpLinkAttr(Link("N12N22"))->GetUpLink(),
              grid.at(Tile("N12"))->FindUpLinkAttr(Link("N12N22"))->GetUpLink());
    EXPECT_NE(n12.FindUpLinkAttr(Link("N12N22"))->GetUpLinkId(), 1234);
    EXPECT_EQ(n12.FindUpLinkAttr(Link("N12N11")), nullptr);
    // N12N22 counts once and N12N11 not at all, which gives the sound map's total.
    EXPECT_EQ(n12.GetRoutingTile()->GetUpLinks().size(), grid.at(Tile("N12"))->GetRoutingTile()->GetUpLinks().size());

    // Down links: the reference naming tile 444 is skipped, the counts above
    // the entries held read only what is there.
    const NDSDownLinkRef* down = hostile.at(Tile("X02"))->FindDownLinkAttr(Link("X02X42"));
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->GetDownLinks(), grid.at(Tile("X02"))->FindDownLinkAttr(Link("X02X42"))->GetDownLinks());
    // Four entries show that reading went on past the bad reference instead of stopping there.
    EXPECT_EQ(down->GetDownLinks().size(), 4u);

    // Each fault left a line in the log.
    const std::string text = log.Joined();
    for (const char* expected : {"connected links of simple intersections", "crossed tiles of route links",
                                 "up-link references", "down links", "link2TileList gives", "routeUpLinks gives",
                                 "routeDownLinks gives"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " not in\n" << text;
}

}  // namespace

namespace {

// Random damage to a record: counts, indexes and ids set to values the
// record does not hold.
void Damage(nds::routing::main::RoutingTile& tile, std::mt19937& random)
{
    // Gives 0 to 65535, which can lie far beyond a list or be valid by chance, so the test cannot
    // assume that a damaged entry is dropped.
    auto any16 = [&random]() { return static_cast<std::uint16_t>(random() & 0xFFFF); };
    // One of eight kinds of damage per call. Where the record lacks the part a case needs, nothing
    // changes; the checks for empty lists also keep the modulo from dividing by zero.
    switch (random() % 8)
    {
    case 0:
        if (tile.link2TileList)
            tile.link2TileList->numLinks = any16();
        break;
    case 1:
        if (tile.link2TileList && !tile.link2TileList->tileRef.empty())
        {
            // Count and list change independently: a list of three indexes grows to four, while
            // the count may say 60000 or 0.
            auto& ref = tile.link2TileList->tileRef[random() % tile.link2TileList->tileRef.size()];
            ref.numExtTileIds = any16();
            ref.extTileColl.push_back(any16());
        }
        break;
    case 2:
        if (tile.routeUpLinks)
        {
            tile.routeUpLinks->numRefs = any16();
            if (!tile.routeUpLinks->routeUpLinkRef.empty())
                tile.routeUpLinks->routeUpLinkRef.front().toLink.extTileIdx = any16();
        }
        break;
    case 3:
        if (tile.routeDownLinks)
        {
            tile.routeDownLinks->numRouteLinks = any16();
            for (auto& element : tile.routeDownLinks->routeDownLinkElement)
                element.numRefs = any16();
        }
        break;
    case 4:
        if (tile.simpleIntersection && !tile.simpleIntersection->empty())
            (*tile.simpleIntersection)[random() % tile.simpleIntersection->size()].connectedLinks.push_back(
                nds::common::LinkReferenceChoice::External(any16(), any16(), (random() & 1) != 0));
        break;
    case 5:
        // Removing the last id strands the references that used it: with four ids, index 3 stops
        // resolving while 0 to 2 still work.
        if (tile.externalTileIdList && !tile.externalTileIdList->tileId.empty())
            tile.externalTileIdList->tileId.pop_back();
        break;
    case 6:
        if (!tile.links.link.empty())
            tile.links.link[random() % tile.links.link.size()].attrInfo.fixedRoadAttributeSetListIndex = any16();
        break;
    default:
        tile.fixedRoadAttributeSetList.reset();
        break;
    }
}

TEST(NDSRoutingMapTest, RandomlyDamagedRecordsAreReadWithoutFault)
{
    NdsTestMap map("grid");
    // The fixed seed repeats the same rounds on each run, so the round number in a failure message
    // is enough to find the case again.
    std::mt19937 random(20240607);
    const std::vector<int> ids = RoutingTileIds(map);
    for (int round = 0; round < 200; ++round)
    {
        const int id = ids[random() % ids.size()];
        // A fresh copy per round: the four changes add up within a round but do not carry over to
        // the next.
        nds::routing::main::RoutingTile raw = *testsupport::ReadRoutingTile(map, id);
        for (int n = 0; n < 4; ++n)
            Damage(raw, random);
        NDSTileImpl tile(id);
        tile.SetRawData4RoutingTile(raw);
        for (MAP_APPLICATION app : APPS)
            ASSERT_EQ(tile.Parse(app), 0);
        // Whatever was read names this tile or a tile of its external list.
        std::set<int> known = {id};
        // An external index that does not resolve must be dropped, not turned into an invented
        // tile id, so the allowed ids are taken from the external list as it stands after the
        // damage.
        for (const auto& entry : tile.GetExternalTiles())
            known.insert(entry.second);
        for (const auto& node : tile.GetNodes())
        {
            for (const LinkKey& key : node.second->m_vecIncomingLinks)
                EXPECT_EQ(known.count(key.m_iTileId), 1u) << "round " << round;
            for (const LinkKey& key : node.second->m_vecOutgoingLinks)
                EXPECT_EQ(known.count(key.m_iTileId), 1u) << "round " << round;
        }
        for (const auto& entry : tile.GetRoutingTile()->GetLinkToTiles())
        {
            for (int crossed : entry.second->GetTileList())
                EXPECT_EQ(known.count(crossed), 1u) << "round " << round;
        }
        // Damage may lose links but must not add any, even after six parses of the same object.
        EXPECT_LE(tile.GetLinks().size(), raw.links.link.size());
    }
}

}  // namespace
