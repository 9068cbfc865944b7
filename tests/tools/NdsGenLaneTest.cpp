// The generator's lane tiles: what it writes is what the kit reads back,
// bad lane networks are refused, the tiles' external lists and connectors
// hang together, and the demo's curvature and slope codes fit its lane lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/datascript/DataScriptException.h"
#include "NDSReader/kit/datascript/SqlStatement.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/LaneScenarios.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/MapWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace fs = std::filesystem;

namespace {

using testsupport::TempDir;
namespace attrmaps = nds::common::flexattr::attrmaps;
namespace lane = nds::lane::attrdefs;

// The lane tile rows of a written map, read through the kit one by one;
// rows the kit refuses are named in *pBroken.
std::map<int, nds::lane::main::LaneTile> ReadLaneTiles(const std::string& strMapDir, std::set<int>* pBroken)
{
    nds::all::LaneDatabase db;
    db.open(strMapDir + "/PRODUCT/TAVRIN/LANE.NDS", datascript::DB_ACCESS_READONLY);
    nds::all::NdsParameterListener listener;
    std::vector<int> ids;
    {
        datascript::SqlStatement select(db.getConnection(), "SELECT id FROM laneTileTable ORDER BY id");
        while (select.step())
            ids.push_back(static_cast<int>(select.getColumnInt64(0)));
    }
    std::map<int, nds::lane::main::LaneTile> tiles;
    for (int id : ids)
    {
        std::vector<nds::all::LaneTileTableRow> rows;
        try
        {
            db.getLaneTileTable().readById(listener, id, rows);
        }
        catch (const datascript::CorruptDataException&)
        {
            pBroken->insert(id);
            continue;
        }
        tiles[id] = rows.at(0).ndsData;
    }
    return tiles;
}

// A lane line of a lane tile as points in metres east and north of its
// first vertex.
std::vector<std::pair<double, double>> LineMetres(const nds::common::geometry3d::PathVector3D& path, int iTileId)
{
    const double dDegreesPerNds = 360.0 / 4294967296.0;
    const CMSize unit = GetGridUnitViaTileId(iTileId, path.v0.numXYBits);
    CMPoint centre = CMTile(iTileId).Center();
    centre.NDS2WGS();
    const double dMetresPerDegree = 111320.0;
    const double dEast = unit.Width() * dDegreesPerNds * dMetresPerDegree * std::cos(centre.getY() * M_PI / 180.0);
    const double dNorth = unit.Height() * dDegreesPerNds * dMetresPerDegree;
    std::vector<std::pair<double, double>> points{{0.0, 0.0}};
    double dX = 0;
    double dY = 0;
    for (const auto& step : path.tail)
    {
        dX += step.longitude * dEast;
        dY += step.latitude * dNorth;
        points.emplace_back(dX, dY);
    }
    return points;
}

// The curvature (1/m, signed by the turn's sense) of a line at vertex i: the turn
// between the two segments meeting there (at an end vertex, between its
// segment and the next one inwards) over their mean length.
double CurvatureAt(const std::vector<std::pair<double, double>>& points, std::size_t i)
{
    const std::size_t middle = std::min(std::max<std::size_t>(i, 1), points.size() - 2);
    const auto& a = points[middle - 1];
    const auto& b = points[middle];
    const auto& c = points[middle + 1];
    const double dIn = std::atan2(b.second - a.second, b.first - a.first);
    const double dOut = std::atan2(c.second - b.second, c.first - b.first);
    const double dTurn = std::remainder(dOut - dIn, 2 * M_PI);
    const double dLength = (std::hypot(b.first - a.first, b.second - a.second) +
                            std::hypot(c.first - b.first, c.second - b.second)) /
                           2;
    return dTurn / dLength;
}

TEST(NdsGenLaneTest, LaneTilesReadBackAsTheScenarioMadeThem)
{
    for (const char* szScenario : {"full", "demo", "hostile"})
    {
        ndsgen::MapPlan plan;
        ASSERT_EQ(ndsgen::MakeScenario(szScenario, plan), 0);
        ASSERT_FALSE(plan.mapLaneTiles.empty()) << szScenario;
        TempDir dir;
        testsupport::WriteNdsMap(dir.Path(), szScenario);
        std::set<int> broken;
        const auto tiles = ReadLaneTiles(dir.Path(), &broken);
        std::set<int> cut;
        for (const auto& entry : plan.mapLaneBlobSizes)
            cut.insert(entry.first);
        EXPECT_EQ(broken, cut) << szScenario;
        EXPECT_EQ(tiles.size() + broken.size(), plan.mapLaneTiles.size()) << szScenario;
        for (const auto& entry : tiles)
            EXPECT_TRUE(entry.second == plan.mapLaneTiles.at(entry.first)) << szScenario << " " << entry.first;
    }
}

// The heights of a lane line's vertices (the map's unit: centimetres in
// the scenarios).
std::vector<double> LineHeights(const nds::common::geometry3d::PathVector3D& path)
{
    std::vector<double> heights{static_cast<double>(path.v0.height)};
    for (const auto& step : path.tail)
        heights.push_back(heights.back() + step.height);
    return heights;
}

// A lane line of a lane tile that a record covers through the lane range
// mask that follows it in its entry.
template <class Record>
struct CoveredLane
{
    const Record* pRecord = nullptr;
    const nds::common::geometry3d::PathVector3D* pLine = nullptr;
    std::string strWhere;
};

// The lane lines of a lane tile covered by the records that get() finds in
// its values (null for other values).
template <class Record, class Get>
std::vector<CoveredLane<Record>> CoveredLanes(int iTileId, const nds::lane::main::LaneTile& tile, Get get)
{
    std::map<std::uint16_t, const lane::LaneGroup*> groups;
    std::vector<std::pair<const Record*, const lane::LaneRangeMask*>> records;
    for (const attrmaps::AttributeMap& map : tile.attributeMaps->attrMap)
    {
        for (const attrmaps::AttrValues4OneFeature& one : *map.values4OneFeature())
        {
            const Record* pRecord = nullptr;
            for (const attrmaps::AttributeValue& value : one.attrValList.values)
            {
                if (value.laneGroup() != nullptr)
                    groups[value.laneGroup()->id] = value.laneGroup();
                if (get(value) != nullptr)
                    pRecord = get(value);
                if (value.laneRangeMask() != nullptr && pRecord != nullptr)
                    records.emplace_back(pRecord, value.laneRangeMask());
            }
        }
    }
    std::vector<CoveredLane<Record>> lanes;
    for (const auto& record : records)
    {
        if (!record.second->laneGroupId.has_value())
        {
            ADD_FAILURE() << "tile " << iTileId << ": a lane range mask without lane group";
            continue;
        }
        const lane::LaneGroup& group = *groups.at(*record.second->laneGroupId);
        for (std::size_t i = 0; i < record.second->ranges.size(); ++i)
        {
            if (record.second->ranges[i].type() != lane::LaneRangeType::COMPLETE_RANGE)
                continue;
            const auto& geometry = group.laneConnectivityElements.at(i).laneAdvancedGeometry;
            const std::string strWhere = "tile " + std::to_string(iTileId) + " group " + std::to_string(group.id) +
                                         " lane " + std::to_string(i);
            if (!geometry.has_value() || geometry->pathVector3D() == nullptr)
            {
                ADD_FAILURE() << strWhere << " has no lane line";
                continue;
            }
            lanes.push_back(CoveredLane<Record>{record.first, geometry->pathVector3D(), strWhere});
        }
    }
    return lanes;
}

TEST(NdsGenLaneTest, DemoCurvatureCodesDescribeTheLaneLines)
{
    // The demo's lane lines are straight to within a code step (1e-5 1/m)
    // wherever a curvature is given, and a straight line's code is 511.
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("demo", plan), 0);
    std::size_t nPoints = 0;
    for (const auto& entry : plan.mapLaneTiles)
    {
        const auto curvatures = CoveredLanes<nds::common::flexattr::attrdefs::CurvaturePointList>(
            entry.first, entry.second, [](const attrmaps::AttributeValue& value) { return value.curvaturePointList(); });
        for (const auto& lane : curvatures)
        {
            const auto points = LineMetres(*lane.pLine, entry.first);
            ASSERT_GE(points.size(), 3u);
            for (const auto& point : lane.pRecord->curvaturePoint)
            {
                const std::string strWhere = lane.strWhere + " vertex " + std::to_string(point.point.numVx4);
                EXPECT_LT(std::fabs(CurvatureAt(points, point.point.numVx4)), 0.5e-5) << strWhere;
                EXPECT_EQ(point.curvature, 511) << strWhere;
                ++nPoints;
            }
        }
    }
    EXPECT_GT(nPoints, 50u) << "the motorway's and the ramps' lanes";
}

TEST(NdsGenLaneTest, DemoSlopeCodesDescribeTheLaneLines)
{
    // Wherever the demo gives a slope, its lane line climbs as the code says
    // (0.2 % a step) to within half a step, on the segment from the vertex
    // on (from the last vertex: the one before it).
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("demo", plan), 0);
    std::size_t nPoints = 0;
    for (const auto& entry : plan.mapLaneTiles)
    {
        const auto slopes = CoveredLanes<nds::common::flexattr::attrdefs::SlopeArray>(
            entry.first, entry.second, [](const attrmaps::AttributeValue& value) { return value.slopeArray(); });
        for (const auto& lane : slopes)
        {
            const auto points = LineMetres(*lane.pLine, entry.first);
            const std::vector<double> heights = LineHeights(*lane.pLine);
            ASSERT_GE(points.size(), 2u);
            for (const auto& point : lane.pRecord->slopePoint)
            {
                const std::size_t k = point.point.numVx4;
                ASSERT_LT(k, points.size()) << lane.strWhere;
                const std::size_t a = k + 1 < points.size() ? k : k - 1;
                const double dRun =
                    std::hypot(points[a + 1].first - points[a].first, points[a + 1].second - points[a].second);
                const double dPercent = (heights[a + 1] - heights[a]) / dRun;  // centimetres per metre
                EXPECT_NEAR(dPercent, point.slope * 0.2, 0.1)
                    << lane.strWhere << " vertex " << k << " code " << static_cast<int>(point.slope);
                ++nPoints;
            }
        }
    }
    EXPECT_GT(nPoints, 50u) << "the motorway's and the ramps' lanes";
}

TEST(NdsGenLaneTest, ExternalTileListsHoldExactlyTheTilesReferencesName)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("full", plan), 0);
    std::size_t external = 0;
    for (const auto& entry : plan.mapLaneTiles)
    {
        const nds::lane::main::LaneTile& tile = entry.second;
        std::set<std::uint16_t> used;
        for (const attrmaps::AttributeMap& map : tile.attributeMaps->attrMap)
        {
            for (const attrmaps::AttrValues4OneFeature& one : *map.values4OneFeature())
            {
                for (const attrmaps::AttributeValue& value : one.attrValList.values)
                {
                    const lane::LaneGroup* pGroup = value.laneGroup();
                    if (pGroup == nullptr)
                        continue;
                    for (const auto* pList : {&pGroup->reference->sourceGuidanceFeatureReference,
                                              &pGroup->reference->destGuidanceFeatureReference})
                    {
                        for (const lane::GuidanceFeatureReference& ref : *pList)
                        {
                            const nds::common::LinkReferenceChoice& link = *ref.baseLinkReference();
                            if (link.isExternalLinkReference())
                                used.insert(link.externalLinkReference().extTileIdx);
                        }
                    }
                }
            }
        }
        const std::size_t listed = tile.externalTileIdList ? tile.externalTileIdList->tileId.size() : 0;
        EXPECT_EQ(used.size(), listed) << entry.first;
        if (!used.empty())
        {
            EXPECT_EQ(*used.rbegin(), listed - 1) << entry.first;
        }
        external += listed;
    }
    EXPECT_GT(external, 0u);
}

TEST(NdsGenLaneTest, EveryConnectorEndsOneLaneAndContinuedLanesStartThere)
{
    const ndsgen::RoadNetwork roads = ndsgen::DemoRoadNetwork();
    // The demo's lanes without their joins at the road nodes.
    ndsgen::LaneNetwork lanes = ndsgen::DemoLaneNetwork();
    lanes.bJoinAtNodes = false;
    ndsgen::MapPlan plan;
    ndsgen::RoadNetworkIds ids;
    std::string error;
    ASSERT_EQ(ndsgen::BuildRoutingTiles(roads, plan, &ids, error), 0);
    std::vector<ndsgen::LaneGroupId> groups;
    ASSERT_EQ(ndsgen::BuildLaneTiles(roads, ids, lanes, plan, &groups, error), 0) << error;
    ASSERT_EQ(groups.size(), lanes.vecGroups.size());
    std::map<std::uint32_t, int> ends;
    std::map<std::string, std::size_t> byLink;
    std::map<int, std::set<std::uint16_t>> idsByTile;
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        for (std::uint32_t connector : groups[i].vecEndConnectors)
            ++ends[connector];
        byLink[lanes.vecGroups[i].strLink] = i;
        EXPECT_TRUE(idsByTile[groups[i].iTileId].insert(groups[i].usLaneGroupId).second);
    }
    for (const auto& end : ends)
        EXPECT_EQ(end.second, 1) << end.first;
    // Lane-group ids count from 0 in every tile.
    for (const auto& tile : idsByTile)
        EXPECT_EQ(*tile.second.rbegin() + 1u, tile.second.size()) << tile.first;
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const std::string& before = lanes.vecGroups[i].strContinues;
        for (std::size_t lane = 0; lane < groups[i].vecStartConnectors.size(); ++lane)
        {
            const std::uint32_t start = groups[i].vecStartConnectors[lane];
            if (before.empty())
                EXPECT_EQ(ends.count(start), 0u) << lanes.vecGroups[i].strLink;
            else
                EXPECT_EQ(start, groups[byLink.at(before)].vecEndConnectors.at(lane)) << lanes.vecGroups[i].strLink;
        }
    }
}

TEST(NdsGenLaneTest, DemoLinksWithLanesAreOpenExactlyTheWaysTheirLanesRun)
{
    // A link with lanes may be driven only where lanes run: along its
    // digitisation with a lane group along it, against it with one of the
    // opposite direction. The town's streets are a link per direction on one
    // line, each with lanes its own way; the quarter's links carry lanes both
    // ways, and its links without lanes stay open both ways.
    using nds::routing::main::Direction;
    std::map<std::string, std::pair<bool, bool>> ways;  // link -> (along, against)
    for (const ndsgen::LaneGroupPlan& group : ndsgen::DemoLaneNetwork().vecGroups)
    {
        std::pair<bool, bool>& way = ways[group.strLink];
        (group.bOpposite ? way.second : way.first) = true;
    }
    int iTown = 0;
    for (const ndsgen::RoadLink& link : ndsgen::DemoRoadNetwork().vecLinks)
    {
        if (link.strFrom[0] == 'X' || link.strFrom[0] == 'Y')
            continue;  // the motorway's level-11 links carry no lanes
        SCOPED_TRACE(link.strName);
        const Direction eTravel = link.attributes.sharedAttr.travelDirection;
        const auto it = ways.find(link.strName);
        if (it == ways.end())
        {
            EXPECT_EQ(eTravel, Direction::IN_BOTH_DIRECTIONS);
            continue;
        }
        const std::pair<bool, bool>& way = it->second;
        const Direction eExpected = way.first && way.second ? Direction::IN_BOTH_DIRECTIONS
                                    : way.first             ? Direction::IN_POSITIVE_DIRECTION
                                                            : Direction::IN_NEGATIVE_DIRECTION;
        EXPECT_EQ(eTravel, eExpected);
        iTown += link.strFrom[0] == 'T' ? 1 : 0;
    }
    EXPECT_EQ(iTown, 34 + 2);  // 17 streets a link each way, and the ramps T01E1, T11W1
}

TEST(NdsGenLaneTest, JoinedLanesMeetAtTheirNodesAndAcrossBridgedLinks)
{
    // A-B-C-D eastward: AB two lanes, BC a junction link without lanes
    // (bridged), CD one lane, and DE one lane; a second lane group into C
    // (EC, one lane) joins the lanes ending there.
    ndsgen::RoadNetwork roads;
    for (const char* pszNode : {"A", "B", "C", "D", "E"})
        roads.vecNodes.push_back(ndsgen::RoadNode{pszNode, 116.31 + 0.002 * (pszNode[0] - 'A'), 39.91});
    for (const auto& link : {std::make_pair("A", "B"), std::make_pair("B", "C"), std::make_pair("C", "D"),
                             std::make_pair("D", "E"), std::make_pair("E", "C")})
    {
        ndsgen::RoadLink road;
        road.strName = std::string(link.first) + link.second;
        road.strFrom = link.first;
        road.strTo = link.second;
        roads.vecLinks.push_back(road);
    }
    ndsgen::LaneNetwork lanes;
    lanes.bJoinAtNodes = true;
    lanes.vecBridgedLinks = {"BC"};
    for (const auto& group : {std::make_pair("AB", 2), std::make_pair("CD", 1), std::make_pair("DE", 1),
                              std::make_pair("EC", 1)})
    {
        ndsgen::LaneGroupPlan plan;
        plan.strLink = group.first;
        plan.vecLanes.resize(static_cast<std::size_t>(group.second));
        lanes.vecGroups.push_back(plan);
    }
    ndsgen::MapPlan plan;
    ndsgen::RoadNetworkIds ids;
    std::string error;
    ASSERT_EQ(ndsgen::BuildRoutingTiles(roads, plan, &ids, error), 0) << error;
    std::vector<ndsgen::LaneGroupId> groups;
    ASSERT_EQ(ndsgen::BuildLaneTiles(roads, ids, lanes, plan, &groups, error), 0) << error;
    ASSERT_EQ(groups.size(), 4u);
    const ndsgen::LaneGroupId& ab = groups[0];
    const ndsgen::LaneGroupId& cd = groups[1];
    const ndsgen::LaneGroupId& de = groups[2];
    const ndsgen::LaneGroupId& ec = groups[3];
    // Across BC: CD's lane 0 starts where AB's lane 0 ends, and EC's lane 0
    // (ending at C, which counts as B) ends there too.
    EXPECT_EQ(cd.vecStartConnectors[0], ab.vecEndConnectors[0]);
    EXPECT_EQ(ec.vecEndConnectors[0], ab.vecEndConnectors[0]);
    EXPECT_NE(ab.vecEndConnectors[1], ab.vecEndConnectors[0]);
    // At D straight on; A's lanes start at connectors of their own.
    EXPECT_EQ(de.vecStartConnectors[0], cd.vecEndConnectors[0]);
    EXPECT_EQ(ec.vecStartConnectors[0], de.vecEndConnectors[0]);
    for (const std::uint32_t start : ab.vecStartConnectors)
    {
        for (const ndsgen::LaneGroupId& group : groups)
            EXPECT_EQ(std::count(group.vecEndConnectors.begin(), group.vecEndConnectors.end(), start), 0);
    }

    lanes.vecBridgedLinks = {"XY"};
    EXPECT_EQ(ndsgen::BuildLaneTiles(roads, ids, lanes, plan, nullptr, error), -1);
}

TEST(NdsGenLaneTest, OppositeGroupsHeightsAndLaneChangeLines)
{
    // The two-way link AB eastward: 3 lanes along it climbing from 100 to
    // 300 (no change between lanes 0 and 1, lane 1 may go left but lane 2
    // not back) and 2 lanes against it.
    ndsgen::RoadNetwork roads;
    roads.vecNodes = {{"A", 116.30, 39.9, 13}, {"B", 116.304, 39.9, 13}};
    roads.vecLinks.resize(1);
    roads.vecLinks[0].strName = "AB";
    roads.vecLinks[0].strFrom = "A";
    roads.vecLinks[0].strTo = "B";
    ndsgen::LaneNetwork lanes;
    lanes.bJoinAtNodes = true;
    lanes.vecGroups.resize(2);
    ndsgen::LaneGroupPlan& along = lanes.vecGroups[0];
    along.strLink = "AB";
    along.vecLanes.resize(3);
    along.vecLanes[0].eLeftLine = ndsgen::LaneLine::SOLID;
    along.vecLanes[1].eLeftLine = ndsgen::LaneLine::OPEN_TO_MIDDLE;
    along.iStartHeight = 100;
    along.iEndHeight = 300;
    ndsgen::LaneGroupPlan& against = lanes.vecGroups[1];
    against.strLink = "AB";
    against.vecLanes.resize(2);
    against.bOpposite = true;
    against.iStartHeight = 300;
    against.iEndHeight = 100;
    ndsgen::MapPlan plan;
    ndsgen::RoadNetworkIds ids;
    std::vector<ndsgen::LaneGroupId> placed;
    std::string error;
    ASSERT_EQ(ndsgen::BuildRoutingTiles(roads, plan, &ids, error), 0) << error;
    ASSERT_EQ(ndsgen::BuildLaneTiles(roads, ids, lanes, plan, &placed, error), 0) << error;
    // The opposite lanes start where the lanes along the link end (at B).
    EXPECT_EQ(placed[1].vecStartConnectors[0], placed[0].vecEndConnectors[0]);

    const nds::lane::main::LaneTile& tile = plan.mapLaneTiles.at(ids.mapLinks["AB"].iTileId);
    const auto& entries = *std::get_if<0>(&tile.attributeMaps->attrMap.at(0).entries);
    ASSERT_EQ(entries.size(), 2u);
    std::vector<const lane::LaneGroup*> groups;
    for (std::size_t g = 0; g < 2; ++g)
    {
        ASSERT_NE(entries[g].feature.directedLinkRef(), nullptr);
        EXPECT_EQ(entries[g].feature.directedLinkRef()->positiveLinkDirection, g == 0) << g;
        groups.push_back(std::get_if<static_cast<std::size_t>(attrmaps::AttributeValue::Kind::LANE_GROUP)>(
            &entries[g].attrValList.values[0].value));
        ASSERT_NE(groups.back(), nullptr);
    }
    // Centre lines: heights from the start to the end height in equal
    // steps; the opposite lanes run from B (east) to A.
    struct Line
    {
        std::int32_t iStart;
        std::int32_t iStartX;
    };
    std::vector<Line> lines;
    for (std::size_t g = 0; g < 2; ++g)
    {
        for (const lane::LaneConnectivityElement& element : groups[g]->laneConnectivityElements)
        {
            const auto* pPath = element.laneAdvancedGeometry->pathVector3D();
            ASSERT_NE(pPath, nullptr);
            ASSERT_EQ(pPath->tail.size(), 4u);
            for (const auto& v : pPath->tail)
                EXPECT_EQ(v.height, g == 0 ? 50 : -50) << g;
            lines.push_back(Line{pPath->v0.height, pPath->v0.longitude});
        }
    }
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].iStart, 100);
    EXPECT_EQ(lines[3].iStart, 300);
    EXPECT_GT(lines[3].iStartX, lines[0].iStartX);

    // Boundary entries: curb, shared, line 0|1, shared, line 1|2, left line.
    const auto& boundaries = *groups[0]->boundaryElements;
    ASSERT_EQ(boundaries.size(), 6u);
    struct Expected
    {
        std::size_t entry;
        bool bToCurb;
        bool bToMiddle;
    };
    for (const Expected& e : {Expected{0, false, false}, Expected{2, false, false}, Expected{4, false, true},
                              Expected{5, false, false}})
    {
        const lane::LaneBoundaryInternal* pInternal = boundaries[e.entry].internalBoundary();
        ASSERT_NE(pInternal, nullptr) << e.entry;
        const lane::LaneBoundarySequentialElement& element = pInternal->parallelElements[0].sequentialElements.at(0);
        EXPECT_EQ(element.openToCurbSide, e.bToCurb) << e.entry;
        EXPECT_EQ(element.openToMiddleSide, e.bToMiddle) << e.entry;
        EXPECT_EQ(pInternal->parallelElements[0].sequentialElements.size(), 1u) << e.entry;
    }
    // Dashed lines (the opposite group's) stay open both ways.
    const lane::LaneBoundarySequentialElement& dashed =
        (*groups[1]->boundaryElements)[2].internalBoundary()->parallelElements[0].sequentialElements.at(0);
    EXPECT_TRUE(dashed.openToCurbSide && dashed.openToMiddleSide);
}

TEST(NdsGenLaneTest, RefusesBadLaneNetworks)
{
    struct Case
    {
        const char* name;
        void (*change)(ndsgen::LaneNetwork&);
        const char* reason;
    };
    const Case cases[] = {
        {"unknown link", [](ndsgen::LaneNetwork& n) { n.vecGroups[0].strLink = "AZ"; }, "unknown link \"AZ\""},
        {"no lanes", [](ndsgen::LaneNetwork& n) { n.vecGroups[1].vecLanes.clear(); }, "has no lanes"},
        {"continues a link without lanes", [](ndsgen::LaneNetwork& n) { n.vecGroups[1].strContinues = "BA"; },
         "continues link \"BA\", which has no lane group"},
    };
    ndsgen::RoadNetwork roads;
    roads.vecNodes = {{"A", 116.30, 39.9, 13}, {"B", 116.31, 39.9, 13}, {"C", 116.32, 39.9, 13}};
    roads.vecLinks.resize(3);
    roads.vecLinks[0].strName = "AB";
    roads.vecLinks[0].strFrom = "A";
    roads.vecLinks[0].strTo = "B";
    roads.vecLinks[1].strName = "BC";
    roads.vecLinks[1].strFrom = "B";
    roads.vecLinks[1].strTo = "C";
    roads.vecLinks[2].strName = "BA";
    roads.vecLinks[2].strFrom = "B";
    roads.vecLinks[2].strTo = "A";
    ndsgen::RoadNetworkIds ids;
    ndsgen::MapPlan scratch;
    std::string error;
    ASSERT_EQ(ndsgen::BuildRoutingTiles(roads, scratch, &ids, error), 0);
    for (const Case& c : cases)
    {
        ndsgen::LaneNetwork lanes;
        lanes.vecGroups.resize(2);
        lanes.vecGroups[0].strLink = "AB";
        lanes.vecGroups[0].vecLanes.resize(2);
        lanes.vecGroups[1].strLink = "BC";
        lanes.vecGroups[1].vecLanes.resize(2);
        lanes.vecGroups[1].strContinues = "AB";
        ndsgen::MapPlan plan;
        ASSERT_EQ(ndsgen::BuildLaneTiles(roads, ids, lanes, plan, nullptr, error), 0) << c.name;
        ASSERT_FALSE(plan.mapLaneTiles.empty());
        c.change(lanes);
        plan = ndsgen::MapPlan();
        error.clear();
        EXPECT_EQ(ndsgen::BuildLaneTiles(roads, ids, lanes, plan, nullptr, error), -1) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(plan.mapLaneTiles.empty()) << c.name;
    }
}

TEST(NdsGenLaneTest, RefusesLaneTilesOutsideTheMapBox)
{
    ndsgen::MapPlan plan;
    ASSERT_EQ(ndsgen::MakeScenario("full", plan), 0);
    CMPoint outside(20.0, 10.0);
    outside.WGS2NDS();
    plan.mapLaneTiles[outside.GetTileId(13)] = nds::lane::main::LaneTile();
    TempDir dir;
    std::string error;
    EXPECT_EQ(ndsgen::WriteMap(plan, dir / "map", error), -1);
    EXPECT_NE(error.find("lane tile"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(dir / "map"));
}

}  // namespace
