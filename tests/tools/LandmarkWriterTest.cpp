// The generator's landmark tables: geometry encoding, the tile builder, the
// tables written, and where the scenarios' landmarks stand.
#include "tools/ndsgen/LandmarkWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/CMLine.h"
#include "Common/CMSingleton.h"
#include "Common/CMTile.h"
#include "NDSReader/NDSParser.h"
#include "NDSReader/NdsParameterListener.h"
#include "NDSReader/kit/nds/LaneDatabase.h"
#include "tests/support/NdsTestMap.h"
#include "tests/support/ParserCleanup.h"
#include "tests/support/TempDir.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/Scenarios.h"

namespace {

using nds::common::flexattr::attrmaps::AttributeValue;
using nds::common::flexattr::attrmaps::FeatureReference;
using nds::common::flexattr::attrmaps::ReferenceType;
using nds::landmark::main::LandmarkTile;
using ndsgen::LandmarkTileBuilder;
using testsupport::TempDir;
using Code = LandmarkTileBuilder::Code;

// The tile id is taken from NDS units, so the degrees are converted first. Level 13 is the level
// of the tiles in all these tests.
int TileAt(double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    point.WGS2NDS();
    return point.GetTileId(13);
}

// A template because each table has a row type of its own; they need only share the id and
// landmarkTile members. Rows are keyed by tile id, so a second row with the same id would replace
// the first.
template <class Row>
void ReadTable(datascript::SqlTable<Row>& table, nds::all::NdsParameterListener& listener,
               std::map<int, LandmarkTile>& out)
{
    std::vector<Row> rows;
    table.read(listener, rows);
    for (const Row& row : rows)
        out[row.id] = row.landmarkTile;
}

// The landmark tiles of the five tables of a landmark database, by kind
// name and tile id.
std::map<std::string, std::map<int, LandmarkTile>> ReadLandmarkTables(const std::string& strPath)
{
    nds::all::NdsParameterListener listener;
    nds::all::LandmarkDatabase db;
    db.open(strPath, datascript::DB_ACCESS_READONLY);
    std::map<std::string, std::map<int, LandmarkTile>> out;
    // Indexing creates the kind's entry even when its table has no rows, so a later at() with one
    // of the five names finds a map, if an empty one.
    ReadTable(db.getLandmarkSignTileTable(), listener, out["sign"]);
    ReadTable(db.getLandmarkMarkingTileTable(), listener, out["marking"]);
    ReadTable(db.getLandmarkTrafficLightTileTable(), listener, out["traffic light"]);
    ReadTable(db.getLandmarkPoleTileTable(), listener, out["pole"]);
    ReadTable(db.getLandmarkWallTileTable(), listener, out["wall"]);
    return out;
}

// Every landmark of a tile's layer, whatever its list kind.
std::vector<nds::landmark::main::Landmark> LandmarksOf(const LandmarkTile& tile)
{
    std::vector<nds::landmark::main::Landmark> out;
    for (const auto& map : tile.landmarkLayer.attributeMapList.attrMap)
    {
        for (const auto& entry : std::get<0>(map.entries))
        {
            for (const AttributeValue& value : entry.attrValList.values)
            {
                // A value carries one attribute, and the accessors of the kinds it does not hold
                // give null. The loop can run over all five because they return the same list
                // type.
                for (const auto* pList : {value.landmarkListSign(), value.landmarkListMarking(),
                                          value.landmarkListTrafficLight(), value.landmarkListPole(),
                                          value.landmarkListWall()})
                {
                    if (pList != nullptr)
                        out.insert(out.end(), pList->landmarks.begin(), pList->landmarks.end());
                }
            }
        }
    }
    return out;
}

// A round trip: the generator's encoders write the points relative to the tile's centre and the
// engine's own parser reads them back. Single points are tried first, then a path stored as steps
// from vertex to vertex.
TEST(LandmarkWriter, VectorsDecodeBackToTheirPoints)
{
    const int tile = TileAt(116.31, 39.91);
    const double points[][2] = {{116.31, 39.91}, {116.3001, 39.9001}, {116.3199, 39.9199}};
    CMTile frame(tile);
    std::vector<ndsgen::PathPoint> path;
    for (const auto& p : points)
    {
        // A point outside the tile cannot be expressed against its centre in this test, so it is
        // left out of both the single checks and the path.
        if (TileAt(p[0], p[1]) != tile)
            continue;
        CMPoint decoded;
        GetSingleton4NDSParser()->ParseVector3DViaTileCenter(ndsgen::VectorInTile(tile, p[0], p[1], 40), decoded,
                                                             frame);
        decoded.NDS2WGS();
        EXPECT_NEAR(p[0], decoded.getX(), 5e-7);  // half a step is about 1.7e-7 degrees at level 13
        EXPECT_NEAR(p[1], decoded.getY(), 5e-7);
        EXPECT_DOUBLE_EQ(40, decoded.getZ());
        path.push_back({p[0], p[1], 10});
    }
    // Makes sure the filter above left at least two points; with fewer, the checks would prove
    // little.
    ASSERT_GE(path.size(), 2u);
    // A long path does not drift: each step is taken from the decoded vertex.
    for (int i = 0; i < 50; ++i)
        path.push_back({path.back().dLon + 0.0000137, path.back().dLat - 0.0000071, 10});
    // If the steps were taken from the exact points, their rounding could add up: 50 steps at half
    // a unit each, 1.7e-7 degrees, may reach 8.5e-6, which is 17 times the tolerance below.
    CMLine line;
    GetSingleton4NDSParser()->ParsePathVector3D(ndsgen::PathInTile(tile, path), line, frame);
    line.NDS2WGS();
    // Must stop the test on a mismatch, because the loop below uses the line's indexes on the
    // path.
    ASSERT_EQ(static_cast<int>(path.size()), line.getNumPoints());
    for (int i = 0; i < line.getNumPoints(); ++i)
    {
        EXPECT_NEAR(path[i].dLon, line.getX(i), 5e-7) << i;
        EXPECT_NEAR(path[i].dLat, line.getY(i), 5e-7) << i;
    }
}

// Entries go into the same attribute map when both their reference type and their list of codes
// agree. Links 1, 3 and 4 share the reference type, but link 3 also has a mask, so the four
// entries make three maps, numbered in the order in which each combination first appears.
TEST(LandmarkWriter, BuilderGroupsEntriesIntoMapsByReferenceTypeAndCodes)
{
    const auto landmark = ndsgen::MakeLandmark({16, 1, 2, 3}, 70, std::nullopt);
    LandmarkTileBuilder b(Code::LANDMARK_POLE);
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(1)).List({landmark});
    b.Entry(ReferenceType::ROUTING_LINK_DIRECTED, FeatureReference::DirectedLinkRef(2, false)).List({landmark});
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(3))
        .List({landmark, landmark})
        .Mask(ndsgen::LaneRangeMaskOf(std::uint16_t{5}, {}));
    // An empty list still counts as an entry: it must appear in the map with zero landmarks rather
    // than be dropped.
    b.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(4)).List({});
    const LandmarkTile tile = b.Build();

    const auto& maps = tile.landmarkLayer.attributeMapList;
    // The number of maps is stored beside the arrays it describes, so both are checked; the
    // indexes used below rely on there being three.
    ASSERT_EQ(3, maps.numMaps);
    ASSERT_EQ(3u, maps.attrTypeRef.size());
    EXPECT_EQ(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, maps.attrTypeRef[0].referenceType);
    EXPECT_EQ(std::vector<Code>{Code::LANDMARK_POLE}, maps.attrTypeRef[0].attributeTypeCodes);
    EXPECT_EQ(ReferenceType::ROUTING_LINK_DIRECTED, maps.attrTypeRef[1].referenceType);
    EXPECT_EQ((std::vector<Code>{Code::LANDMARK_POLE, Code::LANE_RANGE_MASK}), maps.attrTypeRef[2].attributeTypeCodes);
    EXPECT_EQ(2, maps.attrTypeRef[2].numAttrCodes);
    // Entries 1 and 4 share map 0.
    const auto& first = std::get<0>(maps.attrMap[0].entries);
    ASSERT_EQ(2u, first.size());
    EXPECT_EQ(2, maps.attrMap[0].numEntries);
    // Link 4 comes second in map 0, so entries keep the order in which they were added.
    EXPECT_EQ(4, *first[1].feature.linkId());
    ASSERT_NE(nullptr, first[0].attrValList.values[0].landmarkListPole());
    EXPECT_EQ(1, first[0].attrValList.values[0].landmarkListPole()->numLandmarks);
    EXPECT_EQ(0, first[1].attrValList.values[0].landmarkListPole()->numLandmarks);
    // Values follow the order of the entry's codes: the pole list is value 0 and the mask value 1.
    // The 5 is the lane group id given to LaneRangeMaskOf.
    EXPECT_EQ(5, *std::get<0>(maps.attrMap[2].entries)[0].attrValList.values[1].laneRangeMask()->laneGroupId);
}

TEST(LandmarkWriter, TablesHoldThePlansTilesAndEmptyRowsForLandmarkTiles)
{
    // The small map's tile has LANDMARK content (a row in every table); a
    // second tile gives poles only.
    const int poleOnly = TileAt(116.35, 39.9);
    LandmarkTileBuilder poles(Code::LANDMARK_POLE);
    poles.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(0))
        .List({ndsgen::MakeLandmark({16, 0, 0, 0}, 100, std::nullopt)});
    LandmarkTileBuilder walls(Code::LANDMARK_WALL);
    walls.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(1))
        .List({ndsgen::MakeLandmark({16, 5, 5, 0}, 90, std::nullopt)});
    TempDir dir;
    // The callback changes the plan before the databases are written: poles go to a tile of their
    // own, walls to the tile that the small map already fills.
    testsupport::WriteNdsMap(dir.Path(), "small", [&](ndsgen::MapPlan& plan) {
        plan.mapLandmarkTiles[poleOnly].pole = poles.Build();
        plan.mapLandmarkTiles[TileAt(116.3, 39.9)].wall = walls.Build();
    });
    const auto tables = ReadLandmarkTables(dir / "PRODUCT/TAVRIN/LANDMARK.NDS");
    const int small = TileAt(116.3, 39.9);
    for (const char* kind : {"sign", "marking", "traffic light", "pole", "wall"})
        EXPECT_EQ(1u, tables.at(kind).count(small)) << kind;
    // The row is there but holds a default tile: the plan gave no signs, and the tile's LANDMARK
    // content alone calls for the row.
    EXPECT_EQ(LandmarkTile(), tables.at("sign").at(small));
    EXPECT_EQ(walls.Build(), tables.at("wall").at(small));
    EXPECT_EQ(poles.Build(), tables.at("pole").at(poleOnly));
    // Without LANDMARK content a tile gets a row only in the tables it has data for.
    EXPECT_EQ(0u, tables.at("sign").count(poleOnly));
    // The two rows are the empty one of the small map's tile and the one with the added pole.
    EXPECT_EQ(2u, tables.at("pole").size());
}

TEST(LandmarkWriter, FullAndDemoCarryEveryKindInsideTheirTiles)
{
    struct Case
    {
        const char* scenario;
        std::map<std::string, std::size_t> landmarks;
    };
    // Exact numbers, to be changed along with the scenarios. The demo's add up to 4 + 3 + 2 + 4 +
    // 1 = 14, the total that the test of their places asserts as well.
    const Case cases[] = {
        {"full", {{"sign", 5}, {"marking", 2}, {"traffic light", 1}, {"pole", 4}, {"wall", 2}}},
        {"demo", {{"sign", 4}, {"marking", 3}, {"traffic light", 2}, {"pole", 4}, {"wall", 1}}},
    };
    for (const Case& c : cases)
    {
        TempDir dir;
        testsupport::WriteNdsMap(dir.Path(), c.scenario);
        const auto tables = ReadLandmarkTables(dir / "PRODUCT/TAVRIN/LANDMARK.NDS");
        std::size_t masks = 0;
        std::size_t signPositions = 0;
        for (const auto& kind : c.landmarks)
        {
            std::size_t count = 0;
            for (const auto& tile : tables.at(kind.first))
            {
                const CMTile frame(tile.first);
                for (const auto& landmark : LandmarksOf(tile.second))
                {
                    ++count;
                    CMPoint position;
                    GetSingleton4NDSParser()->ParseVector3DViaTileCenter(landmark.position, position, frame);
                    // The decoded position is left in NDS units, which GetTileId needs. An offset
                    // from the centre may reach past the tile's border, and a landmark there would
                    // be stored under the wrong tile.
                    EXPECT_EQ(tile.first, position.GetTileId(13)) << c.scenario << " " << kind.first;
                    EXPECT_FALSE(landmark.details.empty()) << c.scenario << " " << kind.first;
                }
                for (const auto& ref : tile.second.landmarkLayer.attributeMapList.attrTypeRef)
                {
                    for (Code code : ref.attributeTypeCodes)
                    {
                        // Counts attribute maps that have the code, not single entries; the checks
                        // below need only know that the scenario uses each of the two at all.
                        masks += code == Code::LANE_RANGE_MASK ? 1 : 0;
                        signPositions += code == Code::SIGN_POSITION ? 1 : 0;
                    }
                }
            }
            EXPECT_EQ(kind.second, count) << c.scenario << " " << kind.first;
        }
        EXPECT_GT(masks, 0u) << c.scenario;
        EXPECT_GT(signPositions, 0u) << c.scenario;
    }
}

// ---- Where the demo's landmarks stand, from the written map ----

// A point's place against a straight lane line (metres): along it from its
// start and right of its direction (negative: left), and the line's length.
struct Foot
{
    double dAlong = 0.0;
    double dRight = 0.0;
    double dLength = 0.0;
};

// A lane's centre line in degrees, from its first to its last vertex.
struct LaneLine
{
    CMPoint start;
    CMPoint end;

    // Projects the point onto the line on a flat plane in metres. A degree of latitude is taken as
    // 111320 m and a degree of longitude shrinks with the cosine of the start's latitude, to about
    // 85400 m at 39.9 degrees. That is close enough over the length of a street.
    Foot Of(const CMPoint& point) const
    {
        const double dMetresPerLon = 111320.0 * std::cos(start.getY() * M_PI / 180.0);
        const double dEast = (end.getX() - start.getX()) * dMetresPerLon;
        const double dNorth = (end.getY() - start.getY()) * 111320.0;
        const double dX = (point.getX() - start.getX()) * dMetresPerLon;
        const double dY = (point.getY() - start.getY()) * 111320.0;
        Foot foot;
        // The divisor of the next two lines, so the line's start and end must differ.
        foot.dLength = std::hypot(dEast, dNorth);
        foot.dAlong = (dX * dEast + dY * dNorth) / foot.dLength;
        foot.dRight = (dX * dNorth - dY * dEast) / foot.dLength;
        return foot;
    }
};

// Undoes the tile encoding: the vector is an offset from the tile's centre, so the tile id must be
// that of the row it was read from.
CMPoint Degrees(const nds::common::geometry3d::Vector3D& v, int iTileId)
{
    CMPoint point;
    GetSingleton4NDSParser()->ParseVector3DViaTileCenter(v, point, CMTile(iTileId));
    point.NDS2WGS();
    return point;
}

// The same for a whole path; the altitudes are dropped, since the places are judged in the plane.
std::vector<CMPoint> Degrees(const nds::common::geometry3d::PathVector3D& path, int iTileId)
{
    CMLine line;
    GetSingleton4NDSParser()->ParsePathVector3D(path, line, CMTile(iTileId));
    line.NDS2WGS();
    std::vector<CMPoint> points;
    for (int i = 0; i < line.getNumPoints(); ++i)
        points.emplace_back(line.getX(i), line.getY(i));
    return points;
}

// The written lane groups: the lanes of each (tile, lane group id) and the
// lane group id of each (tile, link, positive direction).
struct WrittenLanes
{
    std::map<std::pair<int, std::uint16_t>, std::vector<LaneLine>> lanes;
    std::map<std::tuple<int, std::uint16_t, bool>, std::uint16_t> groupOfLink;

    // Reads the whole lane table and fills both maps in one pass, so a group id found in
    // groupOfLink is sure to have an entry in lanes.
    explicit WrittenLanes(const std::string& strPath)
    {
        nds::all::NdsParameterListener listener;
        nds::all::LaneDatabase db;
        db.open(strPath, datascript::DB_ACCESS_READONLY);
        std::vector<nds::all::LaneTileTableRow> rows;
        db.getLaneTileTable().read(listener, rows);
        for (const nds::all::LaneTileTableRow& row : rows)
        {
            // A lane tile may come without attribute maps; it then adds nothing.
            if (!row.ndsData.attributeMaps)
                continue;
            for (const auto& map : row.ndsData.attributeMaps->attrMap)
            {
                for (const auto& entry : *map.values4OneFeature())
                {
                    for (const AttributeValue& value : entry.attrValList.values)
                    {
                        const nds::lane::attrdefs::LaneGroup* pGroup = value.laneGroup();
                        const auto* pLink = entry.feature.directedLinkRef();
                        // The maps also carry attributes other than lane groups, and features
                        // other than directed links; neither helps to find a link's lanes.
                        if (pGroup == nullptr || pLink == nullptr)
                            continue;
                        // Link and lane group ids are numbered per tile, so the tile id is part of
                        // both keys.
                        groupOfLink[{row.id, pLink->linkId, pLink->positiveLinkDirection}] = pGroup->id;
                        std::vector<LaneLine>& lines = lanes[{row.id, pGroup->id}];
                        for (const auto& element : pGroup->laneConnectivityElements)
                        {
                            const std::vector<CMPoint> points =
                                Degrees(*element.laneAdvancedGeometry->pathVector3D(), row.id);
                            // Keeps the two ends alone, which describes a straight lane; a curved
                            // one would be measured against its chord. The lanes stay in the order
                            // of their connectivity elements, the order by which a lane range mask
                            // refers to them.
                            lines.push_back(LaneLine{points.front(), points.back()});
                        }
                    }
                }
            }
        }
    }

    // The lanes of a link's direction (none when it has no lane group).
    std::vector<LaneLine> OfLink(int iTileId, std::uint16_t usLink, bool bPositive) const
    {
        // A link direction without a lane group gives an empty list instead of an exception, so
        // the caller has to check for it.
        const auto group = groupOfLink.find({iTileId, usLink, bPositive});
        return group == groupOfLink.end() ? std::vector<LaneLine>() : lanes.at({iTileId, group->second});
    }
};

// One written landmark with what its attribute entry says of it.
struct WrittenLandmark
{
    std::string strKind;
    int iTileId = 0;
    CMPoint position;
    std::uint16_t usLink = 0;
    // Stays true for an entry on a plain link id, which names no direction; its lanes are then
    // those of the link's positive direction.
    bool bPositive = true;
    // When empty, the landmark belongs to all lanes of its link's direction.
    std::optional<nds::lane::attrdefs::LaneRangeMask> mask;
    std::optional<nds::common::flexattr::attrdefs::SignPosition> signPosition;
    std::vector<CMPoint> stopLine;  // a stop line's centre line
};

// Flattens the tables to one record for each landmark. What an entry says once, its link, mask and
// sign position, is copied to every landmark in its lists.
std::vector<WrittenLandmark> ReadWrittenLandmarks(const std::string& strPath)
{
    std::vector<WrittenLandmark> out;
    for (const auto& kind : ReadLandmarkTables(strPath))
    {
        for (const auto& tile : kind.second)
        {
            const auto& list = tile.second.landmarkLayer.attributeMapList;
            for (const auto& map : list.attrMap)
            {
                for (const auto& entry : std::get<0>(map.entries))
                {
                    WrittenLandmark common;
                    common.strKind = kind.first;
                    common.iTileId = tile.first;
                    if (const auto* pDirected = entry.feature.directedLinkRef())
                    {
                        common.usLink = pDirected->linkId;
                        common.bPositive = pDirected->positiveLinkDirection;
                    }
                    else if (const std::uint16_t* pLink = entry.feature.linkId())
                    {
                        common.usLink = *pLink;
                    }
                    // Gathered first and written out after the loop, because the mask or sign
                    // position may follow the list among the entry's values.
                    std::vector<nds::landmark::main::Landmark> landmarks;
                    for (const AttributeValue& value : entry.attrValList.values)
                    {
                        for (const auto* pList : {value.landmarkListSign(), value.landmarkListMarking(),
                                                  value.landmarkListTrafficLight(), value.landmarkListPole(),
                                                  value.landmarkListWall()})
                        {
                            if (pList != nullptr)
                                landmarks.insert(landmarks.end(), pList->landmarks.begin(), pList->landmarks.end());
                        }
                        if (value.laneRangeMask() != nullptr)
                            common.mask = *value.laneRangeMask();
                        if (value.signPosition() != nullptr)
                            common.signPosition = *value.signPosition();
                    }
                    for (const auto& landmark : landmarks)
                    {
                        WrittenLandmark one = common;
                        one.position = Degrees(landmark.position, tile.first);
                        // Relies on each landmark having at least one detail, which the test of
                        // the full and demo scenarios checks. The pointer is null for details that
                        // are not markings.
                        const auto* pMarking = landmark.details.front().details.markingdetails();
                        if (pMarking != nullptr &&
                            pMarking->markingType == nds::landmark::main::LandmarkObjectMarkingType::STOP_LINE &&
                            pMarking->centerline)
                            one.stopLine = Degrees(*pMarking->centerline, tile.first);
                        out.push_back(one);
                    }
                }
            }
        }
    }
    return out;
}

// The nearest of the lines to a point, and the point's place against it.
Foot Nearest(const std::vector<LaneLine>& lines, const CMPoint& point)
{
    // The start value of 1e9 m lets the first line win. Without lines it is returned as it is,
    // with length 0. Only the sideways distance is compared, so the foot may lie before the start
    // or beyond the end of its line: callers must look at dAlong themselves.
    Foot best;
    best.dRight = 1e9;
    for (const LaneLine& line : lines)
    {
        const Foot foot = line.Of(point);
        if (std::fabs(foot.dRight) < std::fabs(best.dRight))
            best = foot;
    }
    return best;
}

// Writes the demo map, reads lanes and landmarks back from the two databases and measures each
// landmark against the lanes its entry names. The rules depend on the kind and sign position: on
// the lanes, left of the whole road, or right of the lanes. Stop lines and traffic lights are
// checked against the end of their lanes too, and finally against each other.
TEST(LandmarkWriter, DemoLandmarksStandBesideTheLanesTheyAreHungOn)
{
    TempDir dir;
    testsupport::WriteNdsMap(dir.Path(), "demo");
    const WrittenLanes written(dir / "PRODUCT/TAVRIN/LANE.NDS");
    const std::vector<WrittenLandmark> landmarks = ReadWrittenLandmarks(dir / "PRODUCT/TAVRIN/LANDMARK.NDS");
    ASSERT_EQ(landmarks.size(), 14u);

    // Link names and each link's twin (the link back between its nodes).
    const ndsgen::RoadNetwork roads = ndsgen::DemoRoadNetwork();
    // Built for the ids alone and then thrown away. The same network must yield the same link ids
    // as in the written map, or the lookups by link below fail.
    ndsgen::MapPlan scratch;
    ndsgen::RoadNetworkIds ids;
    std::string strError;
    ASSERT_EQ(0, ndsgen::BuildRoutingTiles(roads, scratch, &ids, strError)) << strError;
    std::map<std::pair<int, std::uint16_t>, const ndsgen::RoadLink*> links;
    for (const ndsgen::RoadLink& link : roads.vecLinks)
    {
        const ndsgen::RoadElementId& id = ids.mapLinks.at(link.strName);
        // Points into roads.vecLinks, which must not change while the map is in use.
        links[{id.iTileId, id.usIndex}] = &link;
    }

    const double dHalfLane = ndsgen::LANE_WIDTH_M / 2;
    // A roadside landmark stands off the lanes, at most this far beyond the
    // edge of the nearest one; a traffic light stands within this far of the
    // end of its lanes.
    const double dRoadside = 3.0;
    const double dNearTheEnd = 15.0;
    std::map<std::pair<int, std::uint16_t>, double> stopLines;  // (tile, lane group) -> metres along
    std::vector<std::pair<const WrittenLandmark*, Foot>> lights;
    for (const WrittenLandmark& mark : landmarks)
    {
        const ndsgen::RoadLink& link = *links.at({mark.iTileId, mark.usLink});
        const std::string strWhat = mark.strKind + " of " + link.strName;
        // The lanes it is hung on: those its mask covers, else every lane of
        // its link's direction.
        std::vector<LaneLine> hung;
        std::uint16_t usGroup = 0;
        // The mask's ranges run parallel to the group's lanes: range i speaks of lane i, and the
        // lanes marked COMPLETE_RANGE are the ones the landmark is for.
        if (mark.mask)
        {
            usGroup = *mark.mask->laneGroupId;
            const std::vector<LaneLine>& group = written.lanes.at({mark.iTileId, usGroup});
            for (std::size_t i = 0; i < mark.mask->ranges.size(); ++i)
            {
                if (mark.mask->ranges[i].type() == nds::lane::attrdefs::LaneRangeType::COMPLETE_RANGE)
                    hung.push_back(group.at(i));
            }
        }
        else
        {
            hung = written.OfLink(mark.iTileId, mark.usLink, mark.bPositive);
        }
        // Has to end the test: without lanes the nearest foot means nothing, and all_of over an
        // empty list is true for both sides.
        ASSERT_FALSE(hung.empty()) << strWhat << " hangs on no lane";
        const Foot foot = Nearest(hung, mark.position);
        EXPECT_GT(foot.dAlong, 0.0) << strWhat << " stands before its lanes begin";
        EXPECT_LT(foot.dAlong, foot.dLength) << strWhat << " stands beyond the end of its lanes";
        // Clear of the outer edge of each lane, since dRight is measured from the centre line.
        // Being right of the nearest lane alone would not rule out standing on another.
        const bool bAllRight = std::all_of(hung.begin(), hung.end(), [&](const LaneLine& l) {
            return l.Of(mark.position).dRight > dHalfLane;
        });
        const bool bAllLeft = std::all_of(hung.begin(), hung.end(), [&](const LaneLine& l) {
            return l.Of(mark.position).dRight < -dHalfLane;
        });

        using nds::common::flexattr::attrdefs::SignPosition;
        // The extra 0.05 m allows for the rounding of the coordinates, about 2 cm for half a step,
        // when a point lies right on the lane's edge.
        if (mark.strKind == "marking" || (mark.signPosition && *mark.signPosition == SignPosition::OVERHEAD))
        {
            // On (or over) a lane.
            EXPECT_LE(std::fabs(foot.dRight), dHalfLane + 0.05) << strWhat << " lies off its lanes";
        }
        else if (mark.signPosition && *mark.signPosition == SignPosition::LEFT_SIDE)
        {
            // Left of the lanes, beyond the other way's lanes of the road.
            EXPECT_TRUE(bAllLeft) << strWhat << " is not left of its lanes";
            // The twin runs between the same two nodes the other way round. Its lanes lie between
            // this link's lanes and a sign on the left, so the distance to this link's lanes alone
            // would come out too large.
            const ndsgen::RoadLink* pTwin = nullptr;
            for (const ndsgen::RoadLink& other : roads.vecLinks)
            {
                if (other.strFrom == link.strTo && other.strTo == link.strFrom)
                    pTwin = &other;
            }
            ASSERT_NE(pTwin, nullptr) << strWhat;
            const ndsgen::RoadElementId& twin = ids.mapLinks.at(pTwin->strName);
            std::vector<LaneLine> road = hung;
            for (const LaneLine& line : written.OfLink(twin.iTileId, twin.usIndex, true))
                road.push_back(line);
            // Taken without its sign, as the twin's lanes run the opposite way and have right and
            // left swapped. With lanes 3.5 m wide, say, dOff must be above 1.75 m and at most 1.75
            // + 3 = 4.75 m.
            const double dOff = std::fabs(Nearest(road, mark.position).dRight);
            EXPECT_GT(dOff, dHalfLane) << strWhat << " stands on a lane";
            EXPECT_LE(dOff, dHalfLane + dRoadside) << strWhat << " stands " << dOff << " m from the road's lanes";
        }
        else
        {
            // Right of the lanes, a few metres beyond the outer one's edge.
            EXPECT_TRUE(bAllRight) << strWhat << " is not right of its lanes";
            EXPECT_LE(std::fabs(foot.dRight), dHalfLane + dRoadside)
                << strWhat << " stands " << foot.dRight << " m right of its nearest lane";
        }

        if (!mark.stopLine.empty())
        {
            // Across every lane it is hung on, from edge to edge.
            for (const LaneLine& lane : hung)
            {
                // A negative product means that the two ends lie on opposite sides of the lane's
                // centre: -1.7 * 1.7 is below 0, while 1.8 * 5.3, with both ends to the right, is
                // not.
                EXPECT_LT(lane.Of(mark.stopLine.front()).dRight * lane.Of(mark.stopLine.back()).dRight, 0.0)
                    << strWhat << " does not cross a lane";
            }
            for (const CMPoint& end : {mark.stopLine.front(), mark.stopLine.back()})
                EXPECT_LE(std::fabs(Nearest(hung, end).dRight), dHalfLane + 0.05) << strWhat << " ends off its lanes";
            // The difference is the distance still to go to the end of the lanes.
            EXPECT_LT(foot.dLength - foot.dAlong, dNearTheEnd) << strWhat << " is far from the junction";
            // Kept by tile and lane group, so that a traffic light can be compared with the stop
            // line of its own lanes.
            stopLines[{mark.iTileId, usGroup}] = foot.dAlong;
        }
        if (mark.strKind == "traffic light")
        {
            EXPECT_LT(foot.dLength - foot.dAlong, dNearTheEnd) << strWhat << " is far from the junction";
            // A light without a mask names no lane group and cannot be paired with a stop line.
            // The pointer stays valid because the landmarks vector is const.
            if (mark.mask)
                lights.emplace_back(&mark, foot);
        }
    }
    // A traffic light stands at the stop line of its lanes.
    for (const auto& light : lights)
    {
        const auto stop = stopLines.find({light.first->iTileId, *light.first->mask->laneGroupId});
        // A lane group may have a light and no stop line; there is then nothing to compare.
        if (stop != stopLines.end())
        {
            EXPECT_NEAR(light.second.dAlong, stop->second, 1.0)
                << "traffic light of lane group " << stop->first.second;
        }
    }
}

}  // namespace
