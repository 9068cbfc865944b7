// Lane tiles of generated maps, loaded through the map loader and parsed:
// the grid's and the demo's lanes come back as the generator laid them out,
// the hostile map's damage is skipped with log lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "Common/CMSingleton.h"
#include "MapEngine/METile.h"
#include "NDSReader/MALMapLoader.h"
#include "NDSReader/NDSCurvature.h"
#include "NDSReader/NDSLaneTile.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NDSSlope.h"
#include "NDSReader/NDSTileImpl.h"
#include "NDSReader/kit/datascript/SqlStatement.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/NdsTileFixtures.h"
#include "tests/support/ParserCleanup.h"
#include "tools/ndsgen/LaneScenarios.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using testsupport::LogCapture;
using testsupport::NdsTestMap;

// Reads the ids straight from the lane database with SQL, not through the loader, so the list of
// tiles to load doesn't depend on the code under test. An empty table gives an empty list.
std::vector<int> LaneTileIds(const NdsTestMap& map)
{
    nds::all::LaneDatabase db;
    db.open(map.BuildingBlockPath("LANE.NDS"), datascript::DB_ACCESS_READONLY);
    datascript::SqlStatement select(db.getConnection(), "SELECT id FROM laneTileTable ORDER BY id");
    std::vector<int> ids;
    while (select.step())
        ids.push_back(static_cast<int>(select.getColumnInt64(0)));
    return ids;
}

// A generated map whose lane tiles are loaded and parsed for map matching;
// the generator's own record of where it put the roads and lane groups.
struct LoadedLaneMap
{
    // The networks passed here must be the ones the named scenario is generated from, since the
    // ids worked out below are used to look things up in the loaded tiles. Both are kept by value,
    // so temporaries may be passed.
    LoadedLaneMap(const std::string& strScenario, const ndsgen::RoadNetwork& roads, const ndsgen::LaneNetwork& lanes)
        : map(strScenario), network(roads), laneNetwork(lanes)
    {
        // The tile builders are run again just for the ids they hand out; the plan they fill is
        // dropped. The order matters, because BuildLaneTiles takes the road ids that
        // BuildRoutingTiles has filled in.
        ndsgen::MapPlan scratch;
        std::string strError;
        EXPECT_EQ(ndsgen::BuildRoutingTiles(network, scratch, &ids, strError), 0) << strError;
        EXPECT_EQ(ndsgen::BuildLaneTiles(network, ids, laneNetwork, scratch, &groupIds, strError), 0) << strError;
        loader.Initailize(map.RootPath());
        // Every tile with a lane row must load, and that includes the hostile map's tile with the
        // cut lane BLOB: LoadTile is expected to return true there too, with the lane data left
        // out.
        for (int id : LaneTileIds(map))
        {
            auto tile = std::make_unique<METile>(id);
            EXPECT_TRUE(loader.LoadTile(tile.get(), MAP_APP_MM)) << id;
            tile->GetTileImpl()->Parse(MAP_APP_MM);
            tiles[id] = std::move(tile);
        }
    }

    // Throws std::out_of_range for a tile that has no row in the lane table. The reference points
    // into a tile owned by this struct, so it must not outlive it.
    NDSLaneTile& LaneTile(int iTile) { return *tiles.at(iTile)->GetTileImpl()->GetLaneTile(); }
    // The lane group the generator put on the named link, and where.
    const ndsgen::LaneGroupId& IdOf(const std::string& strLink) const
    {
        // groupIds runs parallel to laneNetwork.vecGroups: the id at index i belongs to the plan
        // at index i. With an empty lane network, as in the hostile test, every name throws.
        for (std::size_t i = 0; i < laneNetwork.vecGroups.size(); ++i)
        {
            if (laneNetwork.vecGroups[i].strLink == strLink)
                return groupIds[i];
        }
        throw std::out_of_range(strLink);
    }
    // Goes from the link name to the generator's tile and group id, then asks the parsed tile for
    // that group. A group the parser lost therefore ends the test with an exception naming the
    // link instead of a null pointer.
    NDSLaneGroup& GroupOn(const std::string& strLink)
    {
        const ndsgen::LaneGroupId& id = IdOf(strLink);
        NDSLaneGroup* pGroup = LaneTile(id.iTileId).FindLaneGroup(id.usLaneGroupId);
        if (pGroup == nullptr)
            throw std::out_of_range(strLink);
        return *pGroup;
    }
    // Builds the key under which the parser files attributes of a whole link. The third part has
    // to be 0xFFFF, or the lookups with at() and count() in the tests find nothing.
    AdasAttrKey LinkOf(const std::string& strLink) const
    {
        const ndsgen::RoadElementId& id = ids.mapLinks.at(strLink);
        return AdasAttrKey(id.iTileId, id.usIndex, 0xFFFF);
    }
    const ndsgen::RoadNode& Node(const std::string& strName) const
    {
        for (const ndsgen::RoadNode& node : network.vecNodes)
        {
            if (node.strName == strName)
                return node;
        }
        throw std::out_of_range(strName);
    }

    // Members are destroyed in reverse order, so the tiles go first, then the loader, and the test
    // map last, after everything that was read from it.
    NdsTestMap map;
    ndsgen::RoadNetwork network;
    ndsgen::LaneNetwork laneNetwork;
    ndsgen::RoadNetworkIds ids;
    std::vector<ndsgen::LaneGroupId> groupIds;
    MALMapLoader loader;
    std::map<int, std::unique_ptr<METile>> tiles;
};

// Gives point i of a lane line in WGS84 degrees, so that lines from different tiles and the
// generator's nodes can be compared. The conversion works on a local copy and leaves the line as
// it is.
CMPoint Degrees(const CMLine& line, int i)
{
    CMPoint point(line.getX(i), line.getY(i));
    point.NDS2WGS();
    return point;
}

// Loads the full map once for all tests of the suite, as generating and parsing it for each one
// would be wasteful. The tests share the object, so none of them may free or reparse its tiles.
class NDSLaneFullMapTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pMap = new LoadedLaneMap("full", ndsgen::GridRoadNetwork(), ndsgen::GridLaneNetwork());
    }
    static void TearDownTestSuite()
    {
        delete s_pMap;
        s_pMap = nullptr;
    }
    static LoadedLaneMap* s_pMap;
};
LoadedLaneMap* NDSLaneFullMapTest::s_pMap = nullptr;

TEST_F(NDSLaneFullMapTest, EveryLinkCarriesItsLaneGroupWithTheGeneratorsConnectors)
{
    LoadedLaneMap& m = *s_pMap;
    EXPECT_TRUE(m.loader.IsContainsHAD());
    // The total must equal the number of planned groups. Together with the lookup of each plan
    // below, this also catches groups that the parser made up or filed twice under different ids.
    std::size_t groups = 0;
    for (const auto& tile : m.tiles)
        groups += m.LaneTile(tile.first).GetLaneGroups().size();
    EXPECT_EQ(groups, m.laneNetwork.vecGroups.size());
    for (std::size_t i = 0; i < m.laneNetwork.vecGroups.size(); ++i)
    {
        const ndsgen::LaneGroupPlan& plan = m.laneNetwork.vecGroups[i];
        const NDSLaneGroup& group = m.GroupOn(plan.strLink);
        EXPECT_EQ(group.GetLinkReference(), m.LinkOf(plan.strLink)) << plan.strLink;
        EXPECT_EQ(group.GetPositiveLinkDirection(), 1) << plan.strLink;
        EXPECT_EQ(group.GetValidityRange(), plan.bDummy ? NDSValidityRange(0, 0) : NDSValidityRange(0, 1))
            << plan.strLink;
        // This has to be an ASSERT: the loop below indexes the parsed lanes by the plan's lane
        // count.
        ASSERT_EQ(group.GetLaneLinks().size(), plan.vecLanes.size()) << plan.strLink;
        for (std::size_t lane = 0; lane < plan.vecLanes.size(); ++lane)
        {
            const NDSLaneLink& link = *group.GetLaneLinks()[lane];
            EXPECT_EQ(link.GetSourceLaneConnectorId(), m.groupIds[i].vecStartConnectors[lane]) << plan.strLink;
            EXPECT_EQ(link.GetDestLaneConnectorId(), m.groupIds[i].vecEndConnectors[lane]) << plan.strLink;
            // Five points per lane, so index 0 is the start and index 4 the end; the tests below
            // rely on this.
            EXPECT_EQ(link.GetCenterLine().getNumPoints(), 5) << plan.strLink;
        }
        // Two entries per lane; the lines between lanes are shared.
        const std::vector<NDSLaneBoundaryGroup*> boundaries = group.GetLaneBoundaryGroup();
        ASSERT_EQ(boundaries.size(), 2 * plan.vecLanes.size()) << plan.strLink;
        for (std::size_t e = 1; e + 1 < boundaries.size(); e += 2)
            EXPECT_EQ(boundaries[e], boundaries[e + 1]) << plan.strLink << " " << e;
        for (const NDSLaneBoundaryGroup* pBoundary : boundaries)
            ASSERT_NE(pBoundary, nullptr) << plan.strLink;
    }
}

TEST_F(NDSLaneFullMapTest, LanesContinueAcrossTileEdgesAtSharedConnectors)
{
    LoadedLaneMap& m = *s_pMap;
    // The motorway eastbound: N02N12 lies in N02's tile, N12N22 in N12's.
    const NDSLaneGroup& west = m.GroupOn("N02N12");
    const NDSLaneGroup& east = m.GroupOn("N12N22");
    // Guards the premise: if both links lay in one tile, the test would pass without saying
    // anything about tile edges.
    ASSERT_NE(m.IdOf("N02N12").iTileId, m.IdOf("N12N22").iTileId);
    ASSERT_EQ(west.GetLaneLinks().size(), 3u);
    // Collects the connectors at the joint. Three distinct ids rule out the case where all lanes
    // match merely because they carry the same connector.
    std::set<unsigned int> connectors;
    for (std::size_t lane = 0; lane < 3; ++lane)
    {
        EXPECT_EQ(west.GetLaneLinks()[lane]->GetDestLaneConnectorId(),
                  east.GetLaneLinks()[lane]->GetSourceLaneConnectorId());
        connectors.insert(west.GetLaneLinks()[lane]->GetDestLaneConnectorId());
    }
    EXPECT_EQ(connectors.size(), 3u);
    // Where the lanes meet, their lines meet too, though each is given
    // relative to its own tile.
    for (std::size_t lane = 0; lane < 3; ++lane)
    {
        const CMLine& a = west.GetLaneLinks()[lane]->GetCenterLine();
        const CMLine& b = east.GetLaneLinks()[lane]->GetCenterLine();
        // The last point of the western lane must fall on the first point of the eastern one,
        // within 0.05 of a metre.
        EXPECT_LT(Degrees(a, 4).Distance(Degrees(b, 0)), 0.05) << lane;
    }
}

TEST_F(NDSLaneFullMapTest, LanesLieRightOfTheirLinkFromTheCurbInward)
{
    LoadedLaneMap& m = *s_pMap;
    const NDSLaneGroup& group = m.GroupOn("N02N12");
    const CMPoint from(m.Node("N02").dLon, m.Node("N02").dLat);
    const CMPoint to(m.Node("N12").dLon, m.Node("N12").dLat);
    for (std::size_t lane = 0; lane < 3; ++lane)
    {
        const CMLine& line = group.GetLaneLinks()[lane]->GetCenterLine();
        // Lane 0 is the one at the curb, so it lies farthest from the link: (2 - 0 + 0.5) = 2.5
        // lane widths. Lane 1 lies at 1.5 and lane 2, next to the link, at 0.5.
        const double expected = (2 - static_cast<double>(lane) + 0.5) * ndsgen::LANE_WIDTH_M;
        EXPECT_NEAR(Degrees(line, 0).Distance(from), expected, 0.05) << lane;
        EXPECT_NEAR(Degrees(line, 4).Distance(to), expected, 0.05) << lane;
        // Eastbound: right is south.
        EXPECT_LT(Degrees(line, 0).getY(), from.getY()) << lane;
    }
    // The curb boundary (entry 0) and the double left line (last entry).
    const std::vector<NDSLaneBoundaryGroup*> boundaries = group.GetLaneBoundaryGroup();
    const NDSLaneBoundaryGroup& curb = *boundaries.front();
    ASSERT_EQ(curb.GetLaneBoundaries().size(), 1u);
    const NDSLaneBoundaryElement& curbElement = *curb.GetLaneBoundaries()[0]->GetLaneBoundaryElements()[0];
    EXPECT_EQ(curbElement.GetType(), ndsgen::BOUNDARY_CURB);
    EXPECT_EQ(curbElement.IsOpenToCurbSide(), 0);
    // Path positions 0 to 4 cover the whole five-point line.
    EXPECT_EQ(curbElement.GetLaneRange(), NDSLaneRange(NDSLaneRange::PATH_RANGE, 0, 4));
    // The curb is the outer edge of the third lane from the link, hence three full lane widths and
    // no half.
    EXPECT_NEAR(Degrees(curb.GetLaneBoundaries()[0]->GetCenterLine(), 0).Distance(from), 3 * ndsgen::LANE_WIDTH_M,
                0.05);
    EXPECT_EQ(boundaries.back()->GetLaneBoundaries().size(), 2u);
    // Entry 1 is the line between lanes 0 and 1. It is open to both sides, while the curb is not
    // open even to its curb side.
    const NDSLaneBoundaryElement& dashed = *boundaries[1]->GetLaneBoundaries()[0]->GetLaneBoundaryElements()[0];
    EXPECT_EQ(dashed.GetType(), ndsgen::BOUNDARY_DASHED);
    EXPECT_EQ(dashed.IsOpenToCurbSide(), 1);
    EXPECT_EQ(dashed.IsOpenToMiddleSide(), 1);
    EXPECT_EQ(dashed.GetWidth(), ndsgen::MARKING_WIDTH);
    // The boundary store holds the group's four groups, numbered 0 .. 3.
    const NDS_LANE_GROUP_KEY key(m.IdOf("N02N12").iTileId, m.IdOf("N02N12").usLaneGroupId);
    for (unsigned short n = 0; n < 4; ++n)
        EXPECT_NE(m.LaneTile(key.m_iTileId).FindLaneBoundaryGroup(NDS_LANE_LINK_KEY(key, n)), nullptr) << n;
    EXPECT_EQ(m.LaneTile(key.m_iTileId).FindLaneBoundaryGroup(NDS_LANE_LINK_KEY(key, 4)), nullptr);
}

TEST_F(NDSLaneFullMapTest, SourceAndDestinationReferencesNameTheRoadLinksAround)
{
    LoadedLaneMap& m = *s_pMap;
    const NDSLaneGroup& group = m.GroupOn("N12N22");
    // Sets make the comparison independent of the order in which the references were parsed, but
    // they also hide a reference given twice.
    std::set<AdasAttrKey> sources;
    for (const DirectedLinkReference& ref : group.GetSourceLinkReference())
    {
        EXPECT_EQ(ref.m_ucPositiveDirection, 1);
        sources.insert(ref.m_feature);
    }
    // Into N12: from N02 (another tile), N11 and N13 (other tiles) and M12
    // (this tile); not the way back from N22.
    EXPECT_EQ(sources, (std::set<AdasAttrKey>{m.LinkOf("N02N12"), m.LinkOf("N11N12"), m.LinkOf("N13N12"),
                                               m.LinkOf("M12N12")}));
    // These are the links leaving N22, again without the way back, N22N12.
    std::set<AdasAttrKey> destinations;
    for (const DirectedLinkReference& ref : group.GetDestLinkReference())
        destinations.insert(ref.m_feature);
    EXPECT_EQ(destinations, (std::set<AdasAttrKey>{m.LinkOf("N22N32"), m.LinkOf("N22N21"), m.LinkOf("N22N23"),
                                                    m.LinkOf("N22M22")}));
    // Lane-group feature references, by link.
    const NDSLaneTile& tile = m.LaneTile(m.IdOf("N12N22").iTileId);
    // at() throws if the link has no entry, so a lost reference fails the test here and is never
    // dereferenced.
    const auto* pRefs = tile.GetLaneGroupFeatureReferences().at(m.LinkOf("N12N22"));
    EXPECT_EQ(pRefs->GetFeatureReferences(),
              (std::vector<struct LANE_GROUP_FEATURE_REFERENCE>{{m.LinkOf("N12N22"), m.IdOf("N12N22").usLaneGroupId}}));
}

TEST_F(NDSLaneFullMapTest, LaneAttributesAreFiledPerLinkWithTheirLanes)
{
    LoadedLaneMap& m = *s_pMap;
    // Motorway: curvature and slope on all three lanes.
    {
        NDSTileImpl& impl = *m.tiles.at(m.IdOf("N12N22").iTileId)->GetTileImpl();
        // One curvature attribute serves all three lanes; which lanes it holds for is told by its
        // lane range mask, not by repeating the attribute.
        const DMAttributeVector& curvatures = *impl.GetCurvatures(true)->at(m.LinkOf("N12N22"));
        ASSERT_EQ(curvatures.size(), 1u);
        // Casting to a reference makes an attribute of the wrong class throw std::bad_cast, so the
        // test fails instead of going on with a null pointer.
        const auto& curvature = dynamic_cast<const NDSCurvature&>(*curvatures[0]);
        EXPECT_EQ(curvature.GetCurvaturePoints(), (NDSCurvature::PointMap{{0, 101}, {2, 101}, {4, 101}}));
        ASSERT_NE(curvature.GetLaneRangeMask(), nullptr);
        EXPECT_EQ(curvature.GetLaneRangeMask()->GetLaneGroupId(), m.IdOf("N12N22").usLaneGroupId);
        ASSERT_EQ(curvature.GetLaneRangeMask()->GetLaneRanges().size(), 3u);
        for (const NDSLaneRange* pRange : curvature.GetLaneRangeMask()->GetLaneRanges())
            EXPECT_EQ(pRange->GetType(), NDSLaneRange::COMPLETE_RANGE);
        const auto& slope = dynamic_cast<const NDSSlope&>(*impl.GetSlops(true)->at(m.LinkOf("N12N22"))->at(0));
        EXPECT_EQ(slope.GetSlopePoints().at(4), 2);
        // The opposite link starts where N12N22 ends, so its point 0 is the same place as point 4
        // above. Driven the other way, the slope of 2 becomes -2.
        NDSTileImpl& west = *m.tiles.at(m.IdOf("N22N12").iTileId)->GetTileImpl();
        EXPECT_EQ(dynamic_cast<const NDSSlope&>(*west.GetSlops(true)->at(m.LinkOf("N22N12"))->at(0))
                      .GetSlopePoints()
                      .at(0),
                  -2);
    }
    // Street: one arrow marking per lane, each masked to its lane.
    {
        NDSTileImpl& impl = *m.tiles.at(m.IdOf("N11N21").iTileId)->GetTileImpl();
        const DMAttributeVector& markings = *impl.GetLaneMarkings()->at(m.LinkOf("N11N21"));
        ASSERT_EQ(markings.size(), 2u);
        for (std::size_t lane = 0; lane < 2; ++lane)
        {
            // Marking i belongs to lane i, with lane 0 at the curb. The curb lane has the right
            // arrow and the inner lane the left one, both together with straight ahead.
            const auto& marking = dynamic_cast<const NDSLaneMarking&>(*markings[lane]);
            EXPECT_EQ(marking.IsAhead(), 1);
            EXPECT_EQ(marking.IsRightOne(), lane == 0 ? 1 : 0);
            EXPECT_EQ(marking.IsLeftOne(), lane == 1 ? 1 : 0);
            const auto& ranges = marking.GetLaneRangeMask()->GetLaneRanges();
            // The mask has one range for each lane of the group. For marking 0, range 0 is
            // complete and range 1 is empty; for marking 1 it is the other way round.
            EXPECT_EQ(ranges[lane]->GetType(), NDSLaneRange::COMPLETE_RANGE);
            EXPECT_EQ(ranges[1 - lane]->GetType(), NDSLaneRange::NO_RANGE);
        }
        // A link without curvature has no entry at all, rather than an entry with an empty list.
        EXPECT_EQ(impl.GetCurvatures(true)->count(m.LinkOf("N11N21")), 0u);
    }
    // The express link: a race track, both lanes.
    {
        NDSTileImpl& impl = *m.tiles.at(m.IdOf("N00N30").iTileId)->GetTileImpl();
        const DMAttributeVector& flags = *impl.GetDummyLaneLinks()->at(m.LinkOf("N00N30"));
        ASSERT_EQ(flags.size(), 1u);
        const auto& flag = dynamic_cast<const NDSIsRaceTrack&>(*flags[0]);
        EXPECT_EQ(flag.IsDummy(), 1);
        EXPECT_EQ(flag.GetLaneRangeMask()->GetLaneRanges().size(), 2u);
        // Just the express link may be flagged in this tile; ordinary links get no entry.
        EXPECT_EQ(impl.GetDummyLaneLinks()->size(), 1u);
    }
}

TEST(NDSLaneMapTest, DemoExitLanesForkIntoTheirRamps)
{
    LoadedLaneMap m("demo", ndsgen::DemoRoadNetwork(), ndsgen::DemoLaneNetwork());
    EXPECT_TRUE(m.loader.IsContainsHAD());
    // Each item names the link before the fork and then the two links that leave it. The curb
    // lane's end connector must be the start connector of the curb lane on both, which is what
    // makes it a fork.
    for (const auto& pair : {std::make_pair("E1E2", std::make_pair("E2E3", "E2T21")),
                             std::make_pair("W3W2", std::make_pair("W2W1", "W2T21"))})
    {
        const NDSLaneGroup& before = m.GroupOn(pair.first);
        const NDSLaneLink& exit = *before.GetLaneLinks()[0];
        EXPECT_EQ(exit.GetLaneType(), 3u) << pair.first;
        EXPECT_EQ(m.GroupOn(pair.second.first).GetLaneLinks()[0]->GetSourceLaneConnectorId(),
                  exit.GetDestLaneConnectorId());
        EXPECT_EQ(m.GroupOn(pair.second.second).GetLaneLinks()[0]->GetSourceLaneConnectorId(),
                  exit.GetDestLaneConnectorId());
    }
    // The main street has two lanes each way, the others one.
    EXPECT_EQ(m.GroupOn("T11T21").GetLaneLinks().size(), 2u);
    EXPECT_EQ(m.GroupOn("T21T11").GetLaneLinks().size(), 2u);
    EXPECT_EQ(m.GroupOn("T10T11").GetLaneLinks().size(), 1u);
}

TEST(NDSLaneMapTest, FreedLaneTileIsReadAgainButNotParsedAgain)
{
    NdsTestMap map("full");
    MALMapLoader loader;
    loader.Initailize(map.RootPath());
    const int id = testsupport::MapTile();
    {
        // An application that wants no lanes reads no lane row.
        METile none(id);
        // With nothing to load, LoadTile reports false and leaves the tile's raw data empty.
        EXPECT_FALSE(loader.LoadTile(&none, MAP_APP_NONE));
        EXPECT_EQ(testsupport::RawSet(*none.GetTileImpl()), "");
    }
    METile tile(id);
    ASSERT_TRUE(loader.LoadTile(&tile, MAP_APP_MM));
    // RawSet spells out which raw parts the tile holds, one letter each. The "l" is the lane row:
    // it is the letter that goes when the lane tile is freed and comes back with the next load.
    EXPECT_EQ(testsupport::RawSet(*tile.GetTileImpl()), "rgaul");
    NDSTileImpl& impl = *tile.GetTileImpl();
    impl.Parse(MAP_APP_MM);
    ASSERT_FALSE(impl.GetLaneGroups()->empty());
    impl.FreeLaneTile();
    EXPECT_EQ(testsupport::RawSet(impl), "rgau");
    // The same tile is loaded again for another application. Just the lane row was missing, so the
    // set is complete again afterwards.
    EXPECT_TRUE(loader.LoadTile(&tile, MAP_APP_HP));
    EXPECT_EQ(testsupport::RawSet(impl), "rgaul");
    impl.Parse(MAP_APP_HP);
    // The second Parse does not bring back the lanes although the raw row is there. Code that
    // frees a lane tile can't expect its groups or curvatures to return by loading and parsing the
    // same tile again.
    EXPECT_TRUE(impl.GetLaneGroups()->empty());
    EXPECT_TRUE(impl.GetCurvatures(true)->empty());
}

TEST(NDSLaneMapTest, HostileLaneTilesAreReadWithTheirFaultsSkipped)
{
    // The capture must exist before the map, because loading and parsing, and so the log lines,
    // happen in the LoadedLaneMap constructor.
    LogCapture log;
    // The lane network is left empty, so GroupOn and IdOf can't be used here. The road network
    // still gives the tile ids, and the lane groups are looked up by number.
    LoadedLaneMap m("hostile", ndsgen::GridRoadNetwork(), ndsgen::LaneNetwork());
    const int n11 = m.ids.mapNodes.at("N11").iTileId;
    const int n31 = m.ids.mapNodes.at("N31").iTileId;
    // N31's lane BLOB is cut: its row is logged and gives nothing.
    EXPECT_EQ(testsupport::RawSet(*m.tiles.at(n31)->GetTileImpl()), "au");
    std::size_t nCut = 0;
    for (const std::string& line : log.Messages())
        nCut += line.find("laneTileTable") != std::string::npos && line.find(std::to_string(n31)) != std::string::npos;
    EXPECT_EQ(nCut, 1u) << log.Joined();

    const std::string tile = "lane tile " + std::to_string(n11);
    // The messages show the rule for wrong counts: when a record gives more than it holds, what it
    // holds is read. A list said to have 7 maps but holding 5 yields 5. At least one occurrence is
    // asked for, as a fault may be met more than once.
    for (const std::string& line : {
             tile + ": the attribute map list gives 7 maps but holds 5; 5 read",
             tile + ": attribute map 0 gives 3 type codes but holds 2; 2 read",
             tile + ": attribute map 0 gives 6 entries but holds 5; 5 read",
             tile + ": entry 0 of attribute map 0 holds 3 values for 2 type codes; the values without a code are "
                    "skipped",
             tile + ", lane group 0: numParallelElements gives 2 entries but holds 1; 1 read",
             tile + ", lane group 0: numSequentialElements gives 4 entries but holds 1; 1 read",
             tile + ": a percentage position with 0 bits; taken as 0",
             tile + ", lane group 0: a source reference names external tile index 999, which the external tile list "
                    "does not hold; dropped",
             tile + ": lane group 0 is given twice; the first stays",
             tile + ": the feature reference of lane group 77 names external tile index 888, which the external "
                    "tile list does not hold; no feature",
             tile + ": value 0 of entry 0 of attribute map 4 is no CURVATURE value; skipped",
         })
        EXPECT_GE(log.Count(line), 1u) << line << "\n" << log.Joined();

    const NDSLaneTile& lanes = m.LaneTile(n11);
    const NDSLaneGroup* pFirst = lanes.FindLaneGroup(0);
    ASSERT_NE(pFirst, nullptr);
    // The group that came first is still whole, with both of its lanes, despite the second group
    // with the same number.
    EXPECT_EQ(pFirst->GetLaneLinks().size(), 2u);
    EXPECT_EQ(pFirst->GetValidityRange(), NDSValidityRange(0, 1));
    // A source reference whose tile can't be resolved is dropped, so no empty key may be left in
    // the list.
    for (const DirectedLinkReference& ref : pFirst->GetSourceLinkReference())
        EXPECT_NE(ref.m_feature, AdasAttrKey()) << ref.m_feature.m_usLinkId;
    const NDSLaneBoundaryElement& element =
        *pFirst->GetLaneBoundaryGroup()[0]->GetLaneBoundaries()[0]->GetLaneBoundaryElements()[0];
    EXPECT_EQ(element.GetLaneRange(), NDSLaneRange(NDSLaneRange::PERCENTAGE_RANGE, 0, 100));
    const auto& refs = lanes.GetLaneGroupFeatureReferences().at(AdasAttrKey(n11, 0, 0xFFFF))->GetFeatureReferences();
    // Feature references behave differently from source references: the entry for group 77 stays
    // in the list, but with an empty key in place of the link.
    const struct LANE_GROUP_FEATURE_REFERENCE lost{AdasAttrKey(), 77};
    EXPECT_EQ(refs.back(), lost);
    // The link's curvature value was of the wrong kind and was skipped, and no empty list is filed
    // for the link.
    EXPECT_EQ(lanes.GetCurvatures().count(AdasAttrKey(n11, 0, 0xFFFF)), 0u);
    // The other lane tiles are read without a word.
    for (const std::string& line : log.Messages())
    {
        if (line.find("lane tile ") != std::string::npos)
        {
            EXPECT_NE(line.find(tile), std::string::npos) << line;
        }
    }
}

// Random damage to a lane tile: counts, codes, reference types, external
// indexes and bit counts set to values the record does not hold.
void Damage(nds::lane::main::LaneTile& tile, std::mt19937& random)
{
    namespace attrmaps = nds::common::flexattr::attrmaps;
    namespace lane = nds::lane::attrdefs;
    using Code = nds::common::flexattr::attrdefs::AttributeTypeCode;
    auto any16 = [&random]() { return static_cast<std::uint16_t>(random() & 0xFFFF); };
    auto any8 = [&random]() { return static_cast<std::uint8_t>(random() & 0xFF); };
    attrmaps::AttributeMapList& list = *tile.attributeMaps;
    // Picks the map to damage. The tile must have an attribute map list with at least one map, and
    // attrTypeRef must run parallel to attrMap, because m indexes both.
    const std::size_t m = random() % list.attrMap.size();
    auto& entries = *std::get_if<0>(&list.attrMap[m].entries);
    // Stays null if the chosen map holds no lane group, and then the cases that need one change
    // nothing. If there are several, the last one is taken.
    lane::LaneGroup* pGroup = nullptr;
    for (auto& entry : entries)
    {
        for (auto& value : entry.attrValList.values)
        {
            if (auto* p = std::get_if<static_cast<std::size_t>(attrmaps::AttributeValue::Kind::LANE_GROUP)>(&value.value))
                pGroup = p;
        }
    }
    // These are real codes, so a swapped code gets past a check for unknown codes and disagrees
    // with the value stored under it.
    const Code codes[] = {Code::VALIDITY_RANGE, Code::LANE_MARKING,     Code::PHYSICAL_WIDTH_METRIC,
                          Code::CURVATURE,      Code::SLOPE_ARRAY,      Code::IS_RACE_TRACK,
                          Code::LANE_GROUP,     Code::LANE_RANGE_MASK,  Code::LANE_GROUP_FEATURE_REFERENCE};
    switch (random() % 7)
    {
    case 0:
        // The counts change but the vectors don't, so a count may be above or below what is really
        // held.
        list.numMaps = any16();
        list.attrMap[m].numEntries = any16();
        break;
    case 1:
        list.attrTypeRef[m].numAttrCodes = any8();
        for (auto& code : list.attrTypeRef[m].attributeTypeCodes)
            code = codes[random() % (sizeof(codes) / sizeof(codes[0]))];
        break;
    case 2:
        list.attrTypeRef[m].referenceType = static_cast<attrmaps::ReferenceType>(random() % 11);
        break;
    case 3:
        // The list can only shrink: three tiles leave 0 to 3. References to the indexes cut off
        // then point nowhere. The + 1 also keeps the divisor from being 0 when the list is already
        // empty.
        if (tile.externalTileIdList)
            tile.externalTileIdList->tileId.resize(random() % (tile.externalTileIdList->tileId.size() + 1));
        break;
    case 4:
        if (pGroup != nullptr && pGroup->reference)
        {
            // Adds external references with random 16-bit indexes, one on each side of the group,
            // so both the destination and the source lookup meet indexes that the tile list may
            // not hold.
            pGroup->reference->destGuidanceFeatureReference.push_back(lane::GuidanceFeatureReference{
                nds::common::RoadGeoLineReferenceChoice::External(any16(), any16(), (random() & 1) != 0)});
            pGroup->reference->sourceGuidanceFeatureReference.push_back(lane::GuidanceFeatureReference{
                nds::common::LinkReferenceChoice::External(any16(), any16(), (random() & 1) != 0)});
        }
        break;
    case 5:
        if (pGroup != nullptr && pGroup->boundaryElements)
        {
            for (auto& element : *pGroup->boundaryElements)
            {
                if (auto* pInternal = std::get_if<lane::LaneBoundaryInternal>(&element.boundary))
                {
                    pInternal->numParallelElements = any8();
                    for (auto& parallel : pInternal->parallelElements)
                    {
                        parallel.numSequentialElements = any8();
                        for (auto& sequential : parallel.sequentialElements)
                            sequential.laneRange.range = lane::PercentageRange{{any8(), static_cast<std::uint32_t>(random())},
                                                                               {any8(), static_cast<std::uint32_t>(random())}};
                    }
                }
                else if ((random() & 3) == 0)
                {
                    element.boundary = lane::LaneBoundaryInternalShared();
                }
            }
        }
        break;
    default:
        if (pGroup != nullptr && !pGroup->laneConnectivityElements.empty())
        {
            // Damages the first lane's geometry: the bit count and longitude of the starting
            // point, and the bit count of each step after it, which the coordinates are worked out
            // from.
            auto& path = std::get<0>(pGroup->laneConnectivityElements.front().laneAdvancedGeometry->geometry);
            path.v0.numXYBits = any8();
            path.v0.longitude = static_cast<std::int32_t>(random());
            for (auto& step : path.tail)
                step.numXYBits = any8();
        }
        break;
    }
}

TEST(NDSLaneMapTest, RandomlyDamagedLaneTilesAreReadWithoutFault)
{
    // The tiles are taken from the generator's plan in memory, with no database or loader in
    // between, so the parser is given the damaged records directly.
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("full", plan), 0);
    std::vector<int> ids;
    for (const auto& entry : plan.mapLaneTiles)
        ids.push_back(entry.first);
    // The fixed seed gives the same sequence of random numbers on each run, so a failing round can
    // be found again.
    std::mt19937 random(20240611);
    LogCapture log;
    for (int round = 0; round < 200; ++round)
    {
        const int id = ids[random() % ids.size()];
        // Works on a copy, so each round starts from an undamaged tile. The four damages within a
        // round add up and may hit the same place.
        nds::lane::main::LaneTile raw = plan.mapLaneTiles.at(id);
        for (int n = 0; n < 4; ++n)
            Damage(raw, random);
        NDSTileImpl tile(id);
        tile.SetRawData4LaneTile(raw);
        // Damage inside a lane tile must never make Parse fail as a whole; bad parts are skipped
        // and the result is still 0.
        ASSERT_EQ(tile.GetLaneTile()->Parse(MAP_APP_MM), 0);
        // Whatever was read names this tile, a tile of its external list or
        // no tile.
        std::set<int> known = {id, 0};
        for (const auto& entry : tile.GetLaneTile()->GetExternalTileIds())
            known.insert(entry.second);
        for (const auto& entry : *tile.GetLaneGroups())
        {
            EXPECT_EQ(entry.second->GetLinkReference().m_iTileId, id);
            for (const auto* pList : {&entry.second->GetSourceLinkReference(), &entry.second->GetDestLinkReference()})
            {
                for (const DirectedLinkReference& ref : *pList)
                    EXPECT_EQ(known.count(ref.m_feature.m_iTileId), 1u) << ref.m_feature.m_iTileId;
            }
            for (const NDSLaneBoundaryGroup* pBoundary : entry.second->GetLaneBoundaryGroup())
            {
                // A boundary lost to the damage may leave a null entry, so null is accepted here,
                // unlike in the test of the undamaged map.
                if (pBoundary != nullptr)
                {
                    EXPECT_EQ(pBoundary->GetKey().m_groupKey.m_iTileId, id);
                }
            }
        }
        // Freeing is part of the test: what was built from a damaged record must also be released
        // without fault, while raw still exists.
        tile.FreeLaneTile();
    }
}

}  // namespace
