/*
 * Turns a lane plan on a road network into lane tile records and writes them to the lane table.
 * BuildLaneTiles first numbers the groups and gives them end connectors, then start connectors,
 * since a group may continue one listed after it; only then does it fill in geometry, boundaries
 * and attributes. Each tile's data gathers in a LaneTileBuild, whose external tile list is shared
 * by the link references of that tile, and Record() turns it into the finished record at the end.
 * The records pass through MapPlan::mapLaneTiles, where ValidateLaneTiles checks their tile ids
 * and WriteLaneTables picks them up.
 */
#include "tools/ndsgen/LaneWriter.h"

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "Common/CMPoint.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "NDSReader/kit/datascript/SqlStatement.h"

namespace ndsgen {

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
namespace lane = nds::lane::attrdefs;
namespace geometry3d = nds::common::geometry3d;
using attrdefs::AttributeTypeCode;
using attrmaps::AttributeValue;
using Kind = attrmaps::AttributeValue::Kind;

constexpr double PI = 3.14159265358979323846;
// Holds for latitude as it stands; for longitude it is multiplied by the cosine of the latitude.
// At latitude 30 a degree of longitude is about 111320 * 0.866 = 96406 metres.
constexpr double METRES_PER_DEGREE = 111320.0;
// Lane and boundary lines: five vertices, offsets in 2^-18 of the tile size.
constexpr int SEGMENTS = 4;
constexpr std::uint8_t XY_BITS = 18;
// Group ids are 16 bits wide and start at 0, so 65536 groups fit in a tile, the last with id
// 65535.
constexpr std::size_t MAX_GROUPS = std::numeric_limits<std::uint16_t>::max() + std::size_t(1);

// WGS2NDS converts the point in place. The result is in units of which 2^32 make 360 degrees, the
// scale OffsetPath calculates with.
CMPoint NdsPoint(const RoadNode& node)
{
    CMPoint point(node.dLon, node.dLat);
    point.WGS2NDS();
    return point;
}

// The line of a link shifted by dOffset metres to the right of its
// direction, as a 3D path relative to the tile's centre, its height going
// linearly from iStartHeight to iEndHeight.
geometry3d::PathVector3D OffsetPath(const RoadNode& from, const RoadNode& to, double dOffset, int iTileId,
                                    std::int32_t iStartHeight = 0, std::int32_t iEndHeight = 0)
{
    const CMPoint a = NdsPoint(from);
    const CMPoint b = NdsPoint(to);
    const double ndsPerDegree = 4294967296.0 / 360.0;
    // The latitude halfway along the link serves for the whole link, so the shift is the same at
    // each vertex and the shifted line stays parallel.
    const double cosLat = std::cos((from.dLat + to.dLat) / 2.0 * PI / 180.0);
    const double east = (b.getX() - a.getX()) / ndsPerDegree * METRES_PER_DEGREE * cosLat;
    const double north = (b.getY() - a.getY()) / ndsPerDegree * METRES_PER_DEGREE;
    const double length = std::sqrt(east * east + north * north);
    double shiftX = 0.0;
    double shiftY = 0.0;
    // A link of length 0 has no direction and would divide by zero; its shift stays 0. For a link
    // due north, east is 0 and north equals length, so a positive dOffset moves the line east and
    // a negative one west.
    if (length > 0.0)
    {
        // Right of (east, north) is (north, -east).
        shiftX = dOffset * (north / length) / (METRES_PER_DEGREE * cosLat) * ndsPerDegree;
        shiftY = dOffset * (-east / length) / METRES_PER_DEGREE * ndsPerDegree;
    }
    const CMTile tile(iTileId);
    const CMPoint centre = tile.Center();
    // The size of one grid step in this tile. It must be taken with the same bit count that goes
    // into numXYBits below, or the stored offsets would have another scale than the one declared.
    const CMSize unit = GetGridUnitViaTileId(iTileId, XY_BITS);

    geometry3d::PathVector3D path;
    std::int32_t lastX = 0;
    std::int32_t lastY = 0;
    std::int32_t lastZ = 0;
    for (int k = 0; k <= SEGMENTS; ++k)
    {
        const double t = static_cast<double>(k) / SEGMENTS;
        const double x = a.getX() + (b.getX() - a.getX()) * t + shiftX;
        const double y = a.getY() + (b.getY() - a.getY()) * t + shiftY;
        // The absolute position is rounded, not the step from the vertex before, so rounding
        // errors do not add up along the line.
        const auto gx = static_cast<std::int32_t>(std::llround((x - centre.getX()) / unit.Width()));
        const auto gy = static_cast<std::int32_t>(std::llround((y - centre.getY()) / unit.Height()));
        // Going from height 0 to 10, the vertices get 0, 3, 5, 8 and 10 (2.5 and 7.5 round up),
        // stored as 0 and the differences 3, 2, 3, 2. The cast to double keeps the subtraction
        // from overflowing.
        const auto gz = static_cast<std::int32_t>(
            std::llround(iStartHeight + (static_cast<double>(iEndHeight) - iStartHeight) * t));
        geometry3d::Vector3D v;
        v.numXYBits = XY_BITS;
        // The first vertex is relative to the tile's centre, each later one to the vertex before
        // it: positions 10, 14, 19 are stored as 10, 4, 5.
        v.longitude = k == 0 ? gx : gx - lastX;
        v.latitude = k == 0 ? gy : gy - lastY;
        v.height = k == 0 ? gz : gz - lastZ;
        if (k == 0)
            path.v0 = v;
        else
            path.tail.push_back(v);
        lastX = gx;
        lastY = gy;
        lastZ = gz;
    }
    return path;
}

lane::LaneAdvancedGeometry Geometry(const geometry3d::PathVector3D& path)
{
    lane::LaneAdvancedGeometry geometry;
    geometry.geometry = path;
    return geometry;
}

// Positions are vertex numbers on a line of SEGMENTS + 1 vertices: 0 to 4 covers the whole line, 2
// to 4 its second half.
lane::LaneRange PathRange(std::uint8_t ucStart, std::uint8_t ucEnd)
{
    lane::PathRange range;
    range.start.numVx4 = ucStart;
    range.end.numVx4 = ucEnd;
    lane::LaneRange laneRange;
    laneRange.range = range;
    return laneRange;
}

lane::LaneBoundarySequentialElement Element(std::uint8_t ucType, bool bOpenToCurb, bool bOpenToMiddle,
                                            std::uint8_t ucStart, std::uint8_t ucEnd)
{
    lane::LaneBoundarySequentialElement element;
    element.type = ucType;
    element.openToCurbSide = bOpenToCurb;
    element.openToMiddleSide = bOpenToMiddle;
    // A curb gets a material but neither colour nor width; each other type is a white painted
    // marking with both.
    if (ucType == BOUNDARY_CURB)
    {
        element.laneBoundaryMaterial = MATERIAL_CONCRETE;
    }
    else
    {
        element.color = lane::LaneMarkingColor::WHITE;
        element.laneBoundaryMaterial = MATERIAL_PAINT;
        element.widthMetric = MARKING_WIDTH;
    }
    element.laneRange = PathRange(ucStart, ucEnd);
    return element;
}

// For lines that treat both sides alike: changing lanes is allowed from both or from neither.
lane::LaneBoundarySequentialElement Element(std::uint8_t ucType, bool bOpen, std::uint8_t ucStart, std::uint8_t ucEnd)
{
    return Element(ucType, bOpen, bOpen, ucStart, ucEnd);
}

// The element of a line between two lanes drawn as eLine over the whole
// link: open to the curb side lets the left lane change into the right one,
// open to the middle side the right lane into the left one.
lane::LaneBoundarySequentialElement LineElement(LaneLine eLine)
{
    // The two flags are independent of how the line looks. OPEN_TO_CURB gives a solid line with
    // only bToCurb set, DASHED sets both, and a value that is none of these three closes both
    // sides.
    const bool bToCurb = eLine == LaneLine::DASHED || eLine == LaneLine::OPEN_TO_CURB;
    const bool bToMiddle = eLine == LaneLine::DASHED || eLine == LaneLine::OPEN_TO_MIDDLE;
    return Element(eLine == LaneLine::DASHED ? BOUNDARY_DASHED : BOUNDARY_SOLID, bToCurb, bToMiddle, 0, 4);
}

// One line lying beside others. Its sequential elements follow each other along the same path,
// each covering its own vertex range.
lane::LaneBoundaryParallelElement Parallel(std::vector<lane::LaneBoundarySequentialElement> elements,
                                           const geometry3d::PathVector3D& path)
{
    lane::LaneBoundaryParallelElement parallel;
    // The count has to be read before the move in the next statement, which leaves the vector
    // without its elements.
    parallel.numSequentialElements = static_cast<std::uint8_t>(elements.size());
    parallel.sequentialElements = std::move(elements);
    parallel.laneBoundaryGeometry.emplace();
    parallel.laneBoundaryGeometry->laneAdvancedGeometry = Geometry(path);
    return parallel;
}

// The boundary itself, with one parallel element for a single line and two for a double one.
lane::LaneBoundaryElement Internal(std::vector<lane::LaneBoundaryParallelElement> parallels)
{
    lane::LaneBoundaryInternal internal;
    internal.numParallelElements = static_cast<std::uint8_t>(parallels.size());
    internal.parallelElements = std::move(parallels);
    lane::LaneBoundaryElement element;
    element.boundary = internal;
    return element;
}

// Carries no geometry: it takes the place of a boundary that the neighbouring lane gives in full,
// so that the line is stored once.
lane::LaneBoundaryElement Shared()
{
    lane::LaneBoundaryElement element;
    element.boundary = lane::LaneBoundaryInternalShared();
    return element;
}

// A mask over the group's lanes: COMPLETE_RANGE on lane iOnly (on every lane
// when iOnly is negative), NO_RANGE on the others.
lane::LaneRangeMask Mask(std::uint16_t usGroup, std::size_t lanes, int iOnly = -1)
{
    lane::LaneRangeMask mask;
    mask.laneGroupId = usGroup;
    for (std::size_t i = 0; i < lanes; ++i)
    {
        lane::LaneRange range;
        // Mask(5, 3, 1) gives group 5 the ranges none, complete, none. The list has an entry for
        // each lane, so a lane's index is also its place in the mask.
        if (iOnly < 0 || static_cast<std::size_t>(iOnly) == i)
            range.range = lane::CompleteRange();
        mask.ranges.push_back(range);
    }
    return mask;
}

attrdefs::LaneMarking Arrows(LaneArrows eArrows)
{
    attrdefs::LaneMarking marking;
    // Combined arrows set two flags: AHEAD_RIGHT sets isAhead and isRightOne. NONE would leave
    // these four flags unset, and BuildLaneTiles adds no marking for it.
    marking.isAhead = eArrows == LaneArrows::AHEAD || eArrows == LaneArrows::AHEAD_RIGHT ||
                      eArrows == LaneArrows::AHEAD_LEFT;
    marking.isRightOne = eArrows == LaneArrows::AHEAD_RIGHT || eArrows == LaneArrows::RIGHT;
    marking.isLeftOne = eArrows == LaneArrows::AHEAD_LEFT || eArrows == LaneArrows::LEFT;
    marking.isUTurn = eArrows == LaneArrows::U_TURN;
    return marking;
}

nds::common::LinePosition Vertex(std::uint8_t ucVertex)
{
    nds::common::LinePosition position;
    position.numVx4 = ucVertex;
    return position;
}

// One attribute map of a lane tile being built.
struct MapBuild
{
    // The codes are stored once for the whole map, so the values of each entry must come in this
    // order and number.
    std::vector<AttributeTypeCode> vecCodes;
    attrmaps::ReferenceType eType = attrmaps::ReferenceType::ROUTING_LINK_DIRECTED;
    std::vector<attrmaps::AttrValues4OneFeature> vecEntries;

    // The order of the values is not checked against vecCodes; the caller has to keep it.
    void Add(const attrmaps::FeatureReference& feature, std::vector<AttributeValue> values)
    {
        attrmaps::AttrValues4OneFeature entry;
        entry.feature = feature;
        entry.attrValList.values = std::move(values);
        vecEntries.push_back(std::move(entry));
    }
};

// A lane tile being built: its maps (in a fixed order) and its external
// tile list.
struct LaneTileBuild
{
    std::vector<std::int32_t> vecExternal;
    // The id of the next group. It is wider than the 16-bit id so that it can reach 65536 and trip
    // the MAX_GROUPS check instead of wrapping to 0.
    std::size_t nextGroup = 0;
    MapBuild groups{{AttributeTypeCode::LANE_GROUP, AttributeTypeCode::VALIDITY_RANGE},
                    attrmaps::ReferenceType::ROUTING_LINK_DIRECTED,
                    {}};
    // The same codes as groups in reverse order. As the order belongs to the map and not to the
    // entry, dummy groups cannot share the map above.
    MapBuild dummyGroups{{AttributeTypeCode::VALIDITY_RANGE, AttributeTypeCode::LANE_GROUP},
                         attrmaps::ReferenceType::ROUTING_LINK_DIRECTED,
                         {}};
    // Its entries hang on the link as a whole; the direction is inside the reference value.
    MapBuild featureReferences{{AttributeTypeCode::LANE_GROUP_FEATURE_REFERENCE},
                               attrmaps::ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS,
                               {}};
    // In this map and the ones below, the mask in second place says which lanes of which group the
    // first value holds for.
    MapBuild curvatures{{AttributeTypeCode::CURVATURE, AttributeTypeCode::LANE_RANGE_MASK},
                        attrmaps::ReferenceType::ROUTING_LINK_DIRECTED,
                        {}};
    MapBuild slopes{{AttributeTypeCode::SLOPE_ARRAY, AttributeTypeCode::LANE_RANGE_MASK},
                    attrmaps::ReferenceType::ROUTING_LINK_DIRECTED,
                    {}};
    MapBuild markings{{AttributeTypeCode::LANE_MARKING, AttributeTypeCode::LANE_RANGE_MASK},
                      attrmaps::ReferenceType::ROUTING_LINK_DIRECTED,
                      {}};
    MapBuild raceTracks{{AttributeTypeCode::IS_RACE_TRACK, AttributeTypeCode::LANE_RANGE_MASK},
                        attrmaps::ReferenceType::ROUTING_LINK_DIRECTED,
                        {}};

    // Link references store the returned index, not the tile id. They all have to be made before
    // Record() copies vecExternal, and the order of the list must not change in between.
    std::uint16_t External(std::int32_t iTileId) { return ExternalTileIndex(vecExternal, iTileId); }

    nds::lane::main::LaneTile Record() const
    {
        nds::lane::main::LaneTile tile;
        // A tile whose references all stay inside it has no external tile list at all, rather than
        // an empty one.
        if (!vecExternal.empty())
        {
            tile.externalTileIdList.emplace();
            tile.externalTileIdList->tileId = vecExternal;
        }
        attrmaps::AttributeMapList list;
        for (const MapBuild* pMap :
             {&groups, &dummyGroups, &featureReferences, &curvatures, &slopes, &markings, &raceTracks})
        {
            // Maps without entries are left out, so a map's position in the record depends on what
            // the tile contains; only the relative order is fixed.
            if (pMap->vecEntries.empty())
                continue;
            attrmaps::AttributeTypeRef typeRef;
            typeRef.numAttrCodes = static_cast<std::uint8_t>(pMap->vecCodes.size());
            typeRef.attributeTypeCodes = pMap->vecCodes;
            typeRef.referenceType = pMap->eType;
            attrmaps::AttributeMap map;
            map.numEntries = static_cast<std::uint16_t>(pMap->vecEntries.size());
            map.entries = pMap->vecEntries;
            // The type reference and the map are pushed together because they belong to each other
            // by position in the two lists.
            list.attrTypeRef.push_back(typeRef);
            list.attrMap.push_back(map);
        }
        list.numMaps = static_cast<std::uint16_t>(list.attrMap.size());
        tile.attributeMaps = list;
        return tile;
    }
};

struct PlacedGroup
{
    // The pointers refer to the caller's LaneNetwork and RoadNetwork and are used only while
    // BuildLaneTiles runs.
    const LaneGroupPlan* pPlan;
    const RoadLink* pLink;
    RoadElementId link;
    // Start and end in the group's direction of travel, so for an opposite group they are the
    // link's end and start.
    const RoadNode* pFrom;
    const RoadNode* pTo;
    LaneGroupId id;
};

// A base-link reference from the lane tile to a link of the network.
lane::GuidanceFeatureReference LinkReference(LaneTileBuild& tile, int iLaneTile, const RoadElementId& link)
{
    lane::GuidanceFeatureReference ref;
    // A link of the same tile needs only its index; one of another tile also needs that tile's
    // place in the external list, which makes this call a possible change to the tile.
    if (link.iTileId == iLaneTile)
        ref.reference = nds::common::LinkReferenceChoice::Internal(link.usIndex, true);
    else
        ref.reference = nds::common::LinkReferenceChoice::External(tile.External(link.iTileId), link.usIndex, true);
    return ref;
}

}  // namespace

// Returns 0, or -1 with strError set. The plan and pIds are written only after the last check, so
// a failed call leaves both as they were.
int BuildLaneTiles(const RoadNetwork& network, const RoadNetworkIds& ids, const LaneNetwork& lanes, MapPlan& plan,
                   std::vector<LaneGroupId>* pIds, std::string& strError)
{
    std::map<std::string, const RoadNode*> nodes;
    for (const RoadNode& node : network.vecNodes)
        nodes[node.strName] = &node;
    std::map<std::string, const RoadLink*> links;
    for (const RoadLink& link : network.vecLinks)
        links[link.strName] = &link;

    // Place the groups and give their lanes connectors: every end connector
    // first, in group order, then the start connectors that continue no
    // lane.
    std::map<int, LaneTileBuild> tiles;
    // In the order of lanes.vecGroups, which is also the order of the ids appended to pIds.
    std::vector<PlacedGroup> groups;
    std::map<std::string, std::size_t> groupByLink;
    // Counts through all tiles, not per tile, so that groups on both sides of a tile edge can
    // share a connector.
    std::uint32_t uiNextConnector = 1;
    // Joined lanes: the connector of each road node and lane index. A
    // bridged link's end node counts as its start node.
    std::map<std::string, std::string> bridged;
    for (const std::string& strLink : lanes.vecBridgedLinks)
    {
        const auto it = links.find(strLink);
        if (it == links.end())
        {
            strError = "bridged link \"" + strLink + "\" is unknown";
            return -1;
        }
        // For a bridged link from A to B, B is looked up as A: lanes that end at A and lanes that
        // start at B then find the same connectors.
        bridged[it->second->strTo] = it->second->strFrom;
    }
    // Follows one bridge only. A node that is not the end of a bridged link is returned unchanged.
    auto JoinedNode = [&](const std::string& strNode) {
        const auto it = bridged.find(strNode);
        return it != bridged.end() ? it->second : strNode;
    };
    std::map<std::pair<std::string, std::size_t>, std::uint32_t> nodeConnectors;
    for (const LaneGroupPlan& plan4Group : lanes.vecGroups)
    {
        const auto link = links.find(plan4Group.strLink);
        const auto id = ids.mapLinks.find(plan4Group.strLink);
        if (link == links.end() || id == ids.mapLinks.end())
        {
            strError = "lane group on the unknown link \"" + plan4Group.strLink + "\"";
            return -1;
        }
        if (plan4Group.vecLanes.empty())
        {
            strError = "lane group on link \"" + plan4Group.strLink + "\" has no lanes";
            return -1;
        }
        LaneTileBuild& tile = tiles[id->second.iTileId];
        // Checked before the id is given out, since the cast to 16 bits below would turn 65536
        // into 0, the id of the tile's first group.
        if (tile.nextGroup >= MAX_GROUPS)
        {
            strError = "more than 65536 lane groups in tile " + std::to_string(id->second.iTileId);
            return -1;
        }
        // A group of the opposite direction runs from the link's end node.
        const std::string& strFrom = plan4Group.bOpposite ? link->second->strTo : link->second->strFrom;
        const std::string& strTo = plan4Group.bOpposite ? link->second->strFrom : link->second->strTo;
        PlacedGroup placed{&plan4Group, link->second, id->second, nodes[strFrom], nodes[strTo], LaneGroupId()};
        placed.id.iTileId = id->second.iTileId;
        placed.id.usLaneGroupId = static_cast<std::uint16_t>(tile.nextGroup++);
        for (std::size_t i = 0; i < plan4Group.vecLanes.size(); ++i)
        {
            if (!lanes.bJoinAtNodes)
            {
                placed.id.vecEndConnectors.push_back(uiNextConnector++);
                continue;
            }
            // insert leaves an existing entry alone, so lanes with the same index ending at one
            // node share a connector. If two groups of 2 lanes end at a node, the first takes 1
            // and 2 and the second gets 1 and 2 again.
            const auto inserted = nodeConnectors.insert(
                std::make_pair(std::make_pair(JoinedNode(strTo), i), uiNextConnector));
            if (inserted.second)
                ++uiNextConnector;
            placed.id.vecEndConnectors.push_back(inserted.first->second);
        }
        // insert keeps the first group of a link. Where a link has a group in each direction,
        // strContinues means the one listed first.
        groupByLink.insert(std::make_pair(plan4Group.strLink, groups.size()));
        groups.push_back(placed);
    }
    for (PlacedGroup& group : groups)
    {
        const PlacedGroup* pBefore = nullptr;
        if (!group.pPlan->strContinues.empty())
        {
            const auto it = groupByLink.find(group.pPlan->strContinues);
            if (it == groupByLink.end())
            {
                strError = "lane group on link \"" + group.pPlan->strLink + "\" continues link \"" +
                           group.pPlan->strContinues + "\", which has no lane group";
                return -1;
            }
            // The pointer stays valid because groups no longer grows in this loop.
            pBefore = &groups[it->second];
        }
        for (std::size_t i = 0; i < group.pPlan->vecLanes.size(); ++i)
        {
            // A joined node comes first, then the continued group, then a new connector. When 3
            // lanes continue 2, lanes 0 and 1 take over the end connectors and lane 2 gets a new
            // one.
            const auto joined = nodeConnectors.find(std::make_pair(JoinedNode(group.pFrom->strName), i));
            if (lanes.bJoinAtNodes && joined != nodeConnectors.end())
                group.id.vecStartConnectors.push_back(joined->second);
            else if (pBefore != nullptr && i < pBefore->id.vecEndConnectors.size())
                group.id.vecStartConnectors.push_back(pBefore->id.vecEndConnectors[i]);
            else
                group.id.vecStartConnectors.push_back(uiNextConnector++);
        }
    }

    for (const PlacedGroup& group : groups)
    {
        const LaneGroupPlan& g = *group.pPlan;
        const int iTile = group.id.iTileId;
        const std::uint16_t usId = group.id.usLaneGroupId;
        LaneTileBuild& tile = tiles[iTile];
        const std::size_t n = g.vecLanes.size();

        // Lines of the group's direction dOffset metres right of the link.
        auto Path = [&](double dOffset) {
            // Runs from pFrom to pTo, so right is the right-hand side of travel for an opposite
            // group too, and iStartHeight is the height where the group starts.
            return OffsetPath(*group.pFrom, *group.pTo, dOffset, iTile, g.iStartHeight, g.iEndHeight);
        };

        lane::LaneGroup raw;
        raw.id = usId;
        for (std::size_t i = 0; i < n; ++i)
        {
            lane::LaneConnectivityElement element;
            element.laneConnectivityElementType = g.vecLanes[i].eType;
            element.laneConnectivity.sourceLaneConnectorId = group.id.vecStartConnectors[i];
            element.laneConnectivity.destLaneConnectorId = group.id.vecEndConnectors[i];
            // Lane i's centre lies (n - 1 - i + 0.5) lane widths right of the link.
            const double offset = (static_cast<double>(n - 1 - i) + 0.5) * LANE_WIDTH_M;
            // With 3 lanes, the centres of lanes 0, 1 and 2 lie 2.5, 1.5 and 0.5 lane widths to
            // the right, so lane 0 is the one at the curb.
            element.laneAdvancedGeometry = Geometry(Path(offset));
            raw.laneConnectivityElements.push_back(element);
        }

        // Boundary line m lies m lane widths right of the link: line n at the
        // curb, line 0 at the left of the leftmost lane. Lane i has line n - i
        // on its right and n - 1 - i on its left; the lines between lanes are
        // shared.
        raw.boundaryElements.emplace();
        for (std::size_t i = 0; i < n; ++i)
        {
            const std::size_t right = n - i;
            const geometry3d::PathVector3D path = Path(static_cast<double>(right) * LANE_WIDTH_M);
            // Only lane 0 gets here. Taking it first also keeps the i - 1 in the next condition
            // from going below 0.
            if (right == n)
            {
                raw.boundaryElements->push_back(Internal({Parallel({Element(BOUNDARY_CURB, false, 0, 4)}, path)}));
            }
            else if (g.vecLanes[i - 1].eLeftLine != LaneLine::DASHED)
            {
                // The left line of lane i - 1.
                raw.boundaryElements->push_back(Internal({Parallel({LineElement(g.vecLanes[i - 1].eLeftLine)}, path)}));
            }
            else if (g.bSolidBeforeJunction)
            {
                // Both parts lie on the same path: lanes may be changed on the first half, up to
                // vertex 2, and no longer on the second half. Only a dashed line is split like
                // this.
                raw.boundaryElements->push_back(Internal(
                    {Parallel({Element(BOUNDARY_DASHED, true, 0, 2), Element(BOUNDARY_SOLID, false, 2, 4)}, path)}));
            }
            else
            {
                raw.boundaryElements->push_back(Internal({Parallel({Element(BOUNDARY_DASHED, true, 0, 4)}, path)}));
            }
            // The leftmost lane has no neighbour to share with; its left boundary is added after
            // the loop.
            if (i + 1 < n)
                raw.boundaryElements->push_back(Shared());
        }
        {
            std::vector<lane::LaneBoundaryParallelElement> left;
            if (g.bDoubleLeftLine)
            {
                for (const double offset : {-0.15, 0.15})
                    left.push_back(Parallel({Element(BOUNDARY_SOLID, false, 0, 4)}, Path(offset)));
            }
            else
            {
                left.push_back(Parallel({Element(BOUNDARY_SOLID, false, 0, 4)}, Path(0.0)));
            }
            raw.boundaryElements->push_back(Internal(left));
        }

        // Every link into the start node and out of the end node but the way back.
        raw.reference.emplace();
        const std::string& strStart = group.pFrom->strName;
        const std::string& strEnd = group.pTo->strName;
        for (const RoadLink& other : network.vecLinks)
        {
            // The second condition drops the link leading back. It also keeps an opposite group
            // from listing its own link, which ends at the group's start and begins at its end.
            if (other.strTo == strStart && other.strFrom != strEnd)
                raw.reference->sourceGuidanceFeatureReference.push_back(
                    LinkReference(tile, iTile, ids.mapLinks.at(other.strName)));
            if (other.strFrom == strEnd && other.strTo != strStart)
                raw.reference->destGuidanceFeatureReference.push_back(
                    LinkReference(tile, iTile, ids.mapLinks.at(other.strName)));
        }

        const attrmaps::FeatureReference directed =
            attrmaps::FeatureReference::DirectedLinkRef(group.link.usIndex, !g.bOpposite);
        nds::common::ValidityRange validity;
        validity.startPosition = Vertex(0);
        validity.endPosition = Vertex(1);
        // Both branches store the same group and range; the order of the values has to follow the
        // codes of the map they go into.
        if (g.bDummy)
            tile.dummyGroups.Add(directed, {AttributeValue::Make<Kind::VALIDITY_RANGE>(validity),
                                            AttributeValue::Make<Kind::LANE_GROUP>(raw)});
        else
            tile.groups.Add(directed, {AttributeValue::Make<Kind::LANE_GROUP>(raw),
                                       AttributeValue::Make<Kind::VALIDITY_RANGE>(validity)});

        lane::LaneGroupFeatureReference featureRef;
        // The direction is given here because the entry is attached to the link id alone; without
        // it, the two groups of a two-way link could be told apart only by their id.
        featureRef.reference = nds::common::LinkReferenceChoice::Internal(group.link.usIndex, !g.bOpposite);
        featureRef.id = usId;
        tile.featureReferences.Add(attrmaps::FeatureReference::LinkId(group.link.usIndex),
                                   {AttributeValue::Make<Kind::FEATURE_REFERENCE>(featureRef)});

        // Tests whether a value is given, not whether it is zero: a curvature of 0 is written, an
        // unset one adds no entry. The same goes for the slope.
        if (g.optCurvature)
        {
            attrdefs::CurvaturePointList curvature;
            // The start, middle and end vertices get the same value, so the curvature is constant
            // along the group.
            for (const std::uint8_t vertex : {0, 2, 4})
                curvature.curvaturePoint.push_back(attrdefs::CurvaturePoint{Vertex(vertex), *g.optCurvature});
            tile.curvatures.Add(directed, {AttributeValue::Make<Kind::CURVATURE_POINT_LIST>(curvature),
                                           AttributeValue::Make<Kind::LANE_RANGE_MASK>(Mask(usId, n))});
        }
        if (g.optSlope)
        {
            attrdefs::SlopeArray slope;
            for (const std::uint8_t vertex : {0, 2, 4})
                slope.slopePoint.push_back(attrdefs::SlopePoint{Vertex(vertex), *g.optSlope});
            tile.slopes.Add(directed, {AttributeValue::Make<Kind::SLOPE_ARRAY>(slope),
                                       AttributeValue::Make<Kind::LANE_RANGE_MASK>(Mask(usId, n))});
        }
        // One entry for each lane with arrows, each with a mask for that lane alone, so that
        // neighbouring lanes can have different arrows.
        for (std::size_t i = 0; i < n; ++i)
        {
            if (g.vecLanes[i].eArrows == LaneArrows::NONE)
                continue;
            tile.markings.Add(directed,
                              {AttributeValue::Make<Kind::LANE_MARKING>(Arrows(g.vecLanes[i].eArrows)),
                               AttributeValue::Make<Kind::LANE_RANGE_MASK>(Mask(usId, n, static_cast<int>(i)))});
        }
        if (g.bRaceTrack)
            tile.raceTracks.Add(directed, {AttributeValue::Make<Kind::IS_RACE_TRACK>(true),
                                           AttributeValue::Make<Kind::LANE_RANGE_MASK>(Mask(usId, n))});
    }

    // Done after the last group, as groups of one tile need not follow each other in the plan. A
    // record already planned for the same tile id is replaced.
    for (const auto& entry : tiles)
        plan.mapLaneTiles[entry.first] = entry.second.Record();
    if (pIds != nullptr)
    {
        for (const PlacedGroup& group : groups)
            pIds->push_back(group.id);
    }
    return 0;
}

// Stops at the first bad tile and names it in strError. A plan without lane tiles passes.
bool ValidateLaneTiles(const MapPlan& plan, std::string& strError)
{
    for (const auto& entry : plan.mapLaneTiles)
    {
        const signed char level = GetLevelViaTileId(entry.first);
        CMPoint centre = CMTile(entry.first).Center();
        centre.NDS2WGS();
        // The centre of a proper tile must lead back to the same id at the same level. It is
        // fetched anew for this because NDS2WGS has already changed the local copy to degrees,
        // which IsValidCoord is given.
        if (GetTileIdViaCoord(CMTile(entry.first).Center(), level) != entry.first || !IsValidCoord(centre))
        {
            strError = "lane tile " + std::to_string(entry.first) +
                       " is no tile inside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55";
            return false;
        }
    }
    return true;
}

void WriteLaneTables(nds::all::LaneDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan)
{
    // The union of both sources: the set drops ids named twice, so each tile gets one row, and
    // sorts them in ascending order.
    std::set<int> ids(vecTileIds.begin(), vecTileIds.end());
    for (const auto& entry : plan.mapLaneTiles)
        ids.insert(entry.first);
    std::vector<nds::all::LaneTileTableRow> rows;
    for (int id : ids)
    {
        nds::all::LaneTileTableRow row;
        row.id = id;
        const auto it = plan.mapLaneTiles.find(id);
        // A tile without lanes still gets its row, with ndsData left unset.
        if (it != plan.mapLaneTiles.end())
            row.ndsData = it->second;
        rows.push_back(row);
    }
    db.getLaneTileTable().write(rows);

    if (plan.mapLaneBlobSizes.empty())
        return;
    // Runs after the rows are written, as it shortens the stored bytes and not the record. On a
    // BLOB substr counts bytes from 1, so a size of 30 keeps the first 30; a BLOB that is already
    // shorter stays as it is.
    datascript::SqlStatement cut(db.getConnection(),
                                 "UPDATE laneTileTable SET ndsData = substr(ndsData, 1, ?) WHERE id = ?");
    for (const auto& entry : plan.mapLaneBlobSizes)
    {
        cut.bindInt64(1, static_cast<std::int64_t>(entry.second));
        cut.bindInt64(2, entry.first);
        cut.step();
        // The statement is used again for the next tile and has to be reset before new values can
        // be bound.
        cut.reset();
    }
}

}  // namespace ndsgen
