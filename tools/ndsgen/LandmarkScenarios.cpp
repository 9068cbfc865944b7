// The landmarks of the generator's scenarios: signs, markings, traffic
// lights, poles and walls of named links, placed by tile fractions (grid)
// or in metres beside the lanes they are hung on (demo).

#include "tools/ndsgen/LandmarkScenarios.h"

#include <cmath>
#include <map>
#include <vector>

#include "tools/ndsgen/LaneScenarios.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/LandmarkWriter.h"
#include "tools/ndsgen/RoadScenarios.h"

namespace ndsgen {

namespace {

using nds::common::flexattr::attrdefs::SignPosition;
using nds::common::flexattr::attrmaps::FeatureReference;
using nds::common::flexattr::attrmaps::ReferenceType;
using nds::common::geometry3d::PathVector3D;
using nds::common::geometry3d::Vector3D;
using nds::landmark::main::Landmark;
using nds::landmark::main::LandmarkObjectMarkingType;
using nds::landmark::main::LandmarkObjectPoleType;
using nds::lane::attrdefs::LaneRangeType;
using Code = LandmarkTileBuilder::Code;

// The grid origin of the road networks (RoadScenarios.h).
constexpr double BASE_LON = 116.3;
constexpr double BASE_LAT = 39.9;

// Heights as the map stores them (centimetres here).
constexpr std::int32_t SIGN_BOTTOM = 200;
constexpr std::int32_t SIGN_TOP = 280;
constexpr std::int32_t GANTRY_BOTTOM = 550;
constexpr std::int32_t GANTRY_TOP = 700;

// Places geometry in one level-13 tile of the grid by fractions of its box
// (fx east, fy north, 0 .. 1 from the south-west corner).
class Placer
{
public:
    Placer(int col, int row) : m_col(col), m_row(row)
    {
        double dLon = 0.0;
        double dLat = 0.0;
        GridPoint(BASE_LON, BASE_LAT, col, row, 0.5, 0.5, dLon, dLat);
        m_iTileId = TileIdAt(dLon, dLat, 13);
    }

    int Tile() const { return m_iTileId; }

    PathPoint Point(double fx, double fy, std::int32_t iHeight = 0) const
    {
        PathPoint point;
        GridPoint(BASE_LON, BASE_LAT, m_col, m_row, fx, fy, point.dLon, point.dLat);
        point.iHeight = iHeight;
        return point;
    }
    Vector3D At(double fx, double fy, std::int32_t iHeight = 0) const
    {
        const PathPoint point = Point(fx, fy, iHeight);
        return VectorInTile(m_iTileId, point.dLon, point.dLat, iHeight);
    }
    // A vertical plate across x at fy, fx +- dHalf, between two heights.
    PathVector3D Plate(double fx, double fy, double dHalf, std::int32_t iBottom, std::int32_t iTop) const
    {
        return PathInTile(m_iTileId, {Point(fx - dHalf, fy, iBottom), Point(fx + dHalf, fy, iBottom),
                                      Point(fx + dHalf, fy, iTop), Point(fx - dHalf, fy, iTop)});
    }
    // A flat rectangle on the road around (fx, fy).
    PathVector3D Patch(double fx, double fy, double dHalfX, double dHalfY) const
    {
        return PathInTile(m_iTileId, {Point(fx - dHalfX, fy - dHalfY), Point(fx + dHalfX, fy - dHalfY),
                                      Point(fx + dHalfX, fy + dHalfY), Point(fx - dHalfX, fy + dHalfY)});
    }
    PathVector3D Line(double fx0, double fy0, double fx1, double fy1) const
    {
        return PathInTile(m_iTileId, {Point(fx0, fy0), Point(fx1, fy1)});
    }

private:
    int m_col;
    int m_row;
    int m_iTileId;
};

// Places geometry in metres beside a link of a road network, the way the
// lane writer lays the link's lanes: along the straight line from its start
// node to its end node, and right of its direction of travel (negative
// values: left); written relative to the centre of one tile.
class Beside
{
public:
    // False (with the reason) when the network has no such link.
    bool Find(const RoadNetwork& network, const std::string& strLink, int iTileId, std::string& strError)
    {
        const RoadNode* pFrom = nullptr;
        const RoadNode* pTo = nullptr;
        for (const RoadLink& link : network.vecLinks)
        {
            if (link.strName != strLink)
                continue;
            for (const RoadNode& node : network.vecNodes)
            {
                if (node.strName == link.strFrom)
                    pFrom = &node;
                if (node.strName == link.strTo)
                    pTo = &node;
            }
        }
        if (pFrom == nullptr || pTo == nullptr)
        {
            strError = "landmarks: link " + strLink + " is not in the road network";
            return false;
        }
        m_iTileId = iTileId;
        m_dLon = pFrom->dLon;
        m_dLat = pFrom->dLat;
        m_dMetresPerLon = METRES_PER_DEGREE * std::cos((pFrom->dLat + pTo->dLat) / 2.0 * PI / 180.0);
        const double dEast = (pTo->dLon - pFrom->dLon) * m_dMetresPerLon;
        const double dNorth = (pTo->dLat - pFrom->dLat) * METRES_PER_DEGREE;
        m_dLength = std::hypot(dEast, dNorth);
        if (m_dLength > 0.0)
        {
            m_dEast = dEast / m_dLength;
            m_dNorth = dNorth / m_dLength;
        }
        return true;
    }

    // Metres from the start node to the end node.
    double Length() const { return m_dLength; }

    // The point dAlong metres from the start node and dRight metres right of
    // the link's line.
    PathPoint Point(double dAlong, double dRight, std::int32_t iHeight = 0) const
    {
        // Right of the direction (east, north) is (north, -east).
        const double dEast = m_dEast * dAlong + m_dNorth * dRight;
        const double dNorth = m_dNorth * dAlong - m_dEast * dRight;
        PathPoint point;
        point.dLon = m_dLon + dEast / m_dMetresPerLon;
        point.dLat = m_dLat + dNorth / METRES_PER_DEGREE;
        point.iHeight = iHeight;
        return point;
    }
    Vector3D At(double dAlong, double dRight, std::int32_t iHeight = 0) const
    {
        const PathPoint point = Point(dAlong, dRight, iHeight);
        return VectorInTile(m_iTileId, point.dLon, point.dLat, iHeight);
    }
    // A vertical plate between two heights at (dAlong, dRight): across the
    // link (facing its traffic), dRight +- dHalf; or along it, dAlong +-
    // dHalf.
    PathVector3D PlateAcross(double dAlong, double dRight, double dHalf, std::int32_t iBottom, std::int32_t iTop) const
    {
        return Path({Point(dAlong, dRight - dHalf, iBottom), Point(dAlong, dRight + dHalf, iBottom),
                     Point(dAlong, dRight + dHalf, iTop), Point(dAlong, dRight - dHalf, iTop)});
    }
    PathVector3D PlateAlong(double dAlong, double dRight, double dHalf, std::int32_t iBottom, std::int32_t iTop) const
    {
        return Path({Point(dAlong - dHalf, dRight, iBottom), Point(dAlong + dHalf, dRight, iBottom),
                     Point(dAlong + dHalf, dRight, iTop), Point(dAlong - dHalf, dRight, iTop)});
    }
    // A flat rectangle on the road around (dAlong, dRight).
    PathVector3D Patch(double dAlong, double dRight, double dHalfAlong, double dHalfAcross) const
    {
        return Path({Point(dAlong - dHalfAlong, dRight - dHalfAcross), Point(dAlong + dHalfAlong, dRight - dHalfAcross),
                     Point(dAlong + dHalfAlong, dRight + dHalfAcross), Point(dAlong - dHalfAlong, dRight + dHalfAcross)});
    }
    // A line across the road at dAlong, from dRight0 to dRight1.
    PathVector3D LineAcross(double dAlong, double dRight0, double dRight1) const
    {
        return Path({Point(dAlong, dRight0), Point(dAlong, dRight1)});
    }

private:
    static constexpr double PI = 3.14159265358979323846;
    static constexpr double METRES_PER_DEGREE = 111320.0;

    PathVector3D Path(const std::vector<PathPoint>& vecPoints) const { return PathInTile(m_iTileId, vecPoints); }

    int m_iTileId = 0;
    double m_dLon = 0.0;
    double m_dLat = 0.0;
    double m_dMetresPerLon = METRES_PER_DEGREE;
    double m_dLength = 0.0;
    double m_dEast = 1.0;
    double m_dNorth = 0.0;
};

// The demo's landmarks in metres beside the lanes of their links (lanes
// LANE_WIDTH_M wide lie right of their link's line): poles, traffic lights,
// side signs and walls stand ROADSIDE_M beyond the outer lane's edge; an
// approach stops STOP_CLEARANCE_M short of the lanes of the street it
// crosses.
constexpr double ROADSIDE_M = 1.5;
constexpr double STOP_CLEARANCE_M = 2.5;
// Half the width of a sign's plate and of a traffic light's housing.
constexpr double SIGN_HALF_M = 0.5;
constexpr double LIGHT_HALF_M = 0.2;

// The width of the lanes a mask names (metres).
double Width(const nds::lane::attrdefs::LaneRangeMask& lanes)
{
    return static_cast<double>(lanes.ranges.size()) * LANE_WIDTH_M;
}

// Link ids and intersection indexes of a network, checked against the
// tile they are used in.
class Ids
{
public:
    int Build(const RoadNetwork& network, std::string& strError)
    {
        MapPlan scratch;
        return BuildRoutingTiles(network, scratch, &m_ids, strError);
    }
    // The link's id in the placer's tile; false (with the reason) when the
    // link is unknown or belongs to another tile.
    bool Link(const std::string& strName, const Placer& placer, std::uint16_t& usId, std::string& strError) const
    {
        return Find(m_ids.mapLinks, "link", strName, placer, usId, strError);
    }
    bool Node(const std::string& strName, const Placer& placer, std::uint16_t& usId, std::string& strError) const
    {
        return Find(m_ids.mapNodes, "node", strName, placer, usId, strError);
    }
    // The lane groups of a lane network on the built network, each under
    // its link (groups against a link's digitisation are left out).
    int BuildLanes(const RoadNetwork& network, const LaneNetwork& lanes, std::string& strError)
    {
        MapPlan scratch;
        std::vector<LaneGroupId> vecIds;
        if (BuildLaneTiles(network, m_ids, lanes, scratch, &vecIds, strError) != 0)
            return -1;
        for (std::size_t i = 0; i < vecIds.size(); ++i)
        {
            if (!lanes.vecGroups[i].bOpposite)
                m_laneGroups[lanes.vecGroups[i].strLink] = vecIds[i];
        }
        return 0;
    }
    // A mask of every lane of the link's lane group, which must lie in the
    // placer's tile; false (with the reason) otherwise.
    bool EveryLane(const std::string& strLink, const Placer& placer, nds::lane::attrdefs::LaneRangeMask& mask,
                   std::string& strError) const
    {
        const auto it = m_laneGroups.find(strLink);
        if (it == m_laneGroups.end() || it->second.iTileId != placer.Tile())
        {
            strError = "landmarks: link " + strLink + " has no lane group in tile " + std::to_string(placer.Tile());
            return false;
        }
        mask = LaneRangeMaskOf(it->second.usLaneGroupId,
                               std::vector<LaneRangeType>(it->second.vecStartConnectors.size(),
                                                          LaneRangeType::COMPLETE_RANGE));
        return true;
    }

private:
    static bool Find(const std::map<std::string, RoadElementId>& ids, const char* szWhat, const std::string& strName,
                     const Placer& placer, std::uint16_t& usId, std::string& strError)
    {
        const auto it = ids.find(strName);
        if (it == ids.end() || it->second.iTileId != placer.Tile())
        {
            strError = std::string("landmarks: ") + szWhat + " " + strName + " is not in tile " +
                       std::to_string(placer.Tile());
            return false;
        }
        usId = it->second.usIndex;
        return true;
    }

    RoadNetworkIds m_ids;
    std::map<std::string, LaneGroupId> m_laneGroups;
};

FeatureReference Directed(std::uint16_t usLink, bool bPositive = true)
{
    return FeatureReference::DirectedLinkRef(usLink, bPositive);
}

// Puts the builders' tiles into the plan (a builder without entries gives
// no tile of its kind).
void Store(MapPlan& plan, int iTileId, const LandmarkTileBuilder& signs, const LandmarkTileBuilder& markings,
           const LandmarkTileBuilder& lights, const LandmarkTileBuilder& poles, const LandmarkTileBuilder& walls)
{
    LandmarkTiles& tiles = plan.mapLandmarkTiles[iTileId];
    if (!signs.Empty())
        tiles.sign = signs.Build();
    if (!markings.Empty())
        tiles.marking = markings.Build();
    if (!lights.Empty())
        tiles.trafficLight = lights.Build();
    if (!poles.Empty())
        tiles.pole = poles.Build();
    if (!walls.Empty())
        tiles.wall = walls.Build();
}

struct KindBuilders
{
    LandmarkTileBuilder signs{Code::LANDMARK_SIGN};
    LandmarkTileBuilder markings{Code::LANDMARK_MARKING};
    LandmarkTileBuilder lights{Code::LANDMARK_TRAFFIC_LIGHT};
    LandmarkTileBuilder poles{Code::LANDMARK_POLE};
    LandmarkTileBuilder walls{Code::LANDMARK_WALL};

    void StoreInto(MapPlan& plan, int iTileId) const { Store(plan, iTileId, signs, markings, lights, poles, walls); }
};

// The motorway of a tile: an overhead sign (meaning 120) on a gantry at
// position with its plate over the lanes of the mask, and a noise wall at
// wallPosition with its outline beside the link.
void AddGantryAndWall(MapPlan& plan, int iTileId, std::uint16_t usLink, const Vector3D& position,
                      const PathVector3D& plate, const nds::lane::attrdefs::LaneRangeMask& lanes,
                      const Vector3D& wallPosition, const PathVector3D& wall)
{
    KindBuilders k;
    k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(usLink))
        .List({MakeLandmark(position, 100, SignObject(1, std::uint16_t{120}, plate))})
        .Mask(lanes)
        .SignPosition(SignPosition::OVERHEAD);
    k.walls.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(usLink))
        .List({MakeLandmark(wallPosition, 90, WallObject(wall))});
    k.StoreInto(plan, iTileId);
}

}  // namespace

int AddGridLandmarks(MapPlan& plan, std::string* pError)
{
    std::string strIgnored;
    std::string& strError = pError != nullptr ? *pError : strIgnored;
    Ids ids;
    if (ids.Build(GridRoadNetwork(), strError) != 0)
        return -1;

    // The tile of N11: N11 at its centre, M11 in its south-east quarter.
    {
        const Placer p(1, 1);
        std::uint16_t east = 0, north = 0, south = 0, fromM = 0, node = 0;
        if (!ids.Link("N11N21", p, east, strError) || !ids.Link("N11N12", p, north, strError) ||
            !ids.Link("N11N10", p, south, strError) || !ids.Link("M11N11", p, fromM, strError) ||
            !ids.Node("N11", p, node, strError))
            return -1;
        // Masks name the lanes of N11N21's lane group: the first group of
        // this tile in the grid's lane network, two lanes (0 the right one).
        const std::uint16_t usEastGroup = 0;
        const auto leftLane = LaneRangeMaskOf(usEastGroup, {LaneRangeType::NO_RANGE, LaneRangeType::COMPLETE_RANGE});
        const auto bothLanes =
            LaneRangeMaskOf(usEastGroup, {LaneRangeType::COMPLETE_RANGE, LaneRangeType::COMPLETE_RANGE});
        KindBuilders k;
        k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(east))
            .List({MakeLandmark(p.At(0.8, 0.49, SIGN_BOTTOM), 90,
                                SignObject(1, std::uint16_t{3}, p.Plate(0.8, 0.49, 0.0003, SIGN_BOTTOM, SIGN_TOP))),
                   MakeLandmark(p.At(0.9, 0.49, SIGN_BOTTOM), 80,
                                SignObject(2, std::nullopt, p.Plate(0.9, 0.49, 0.0003, SIGN_BOTTOM, SIGN_TOP)))})
            .Mask(leftLane)
            .SignPosition(SignPosition::OVERHEAD);
        k.signs.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(north))
            .List({MakeLandmark(p.At(0.51, 0.8, SIGN_BOTTOM), 100,
                                SignObject(3, std::uint16_t{12}, p.Plate(0.51, 0.8, 0.0003, SIGN_BOTTOM, SIGN_TOP)))});
        k.signs.Entry(ReferenceType::ROUTING_SIMPLE_INTERSECTION, FeatureReference::IntersectionRef(node))
            .List({MakeLandmark(p.At(0.49, 0.49, SIGN_BOTTOM), 70,
                                SignObject(4, std::uint16_t{7}, p.Plate(0.49, 0.49, 0.0003, SIGN_BOTTOM, SIGN_TOP)))});
        k.markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(east))
            .List({MakeLandmark(p.At(0.95, 0.495), 95,
                                MarkingObject(LandmarkObjectMarkingType::STOP_LINE, std::uint8_t{0}, std::nullopt,
                                              p.Line(0.95, 0.5, 0.95, 0.49)))})
            .Mask(bothLanes);
        k.markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromM))
            .List({MakeLandmark(p.At(0.6, 0.4), 85,
                                MarkingObject(LandmarkObjectMarkingType::ARROW_STRAIGHT, std::nullopt,
                                              p.Patch(0.6, 0.4, 0.0002, 0.0004), std::nullopt))});
        k.lights.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(east))
            .List({MakeLandmark(p.At(0.97, 0.48, GANTRY_BOTTOM), 99,
                                TrafficLightObject(p.Plate(0.97, 0.48, 0.0001, GANTRY_BOTTOM, GANTRY_TOP)))})
            .Mask(bothLanes);
        k.poles.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(north))
            .List({MakeLandmark(p.At(0.52, 0.7), 100,
                                PoleObject(LandmarkObjectPoleType::LIGHT_POLE, Vector3D{LANDMARK_XY_BITS, 0, 0, 0},
                                           Vector3D{LANDMARK_XY_BITS, -3, 0, 800}, 30, std::uint16_t{15}, 800)),
                   MakeLandmark(p.At(0.52, 0.75), 60,
                                PoleObject(LandmarkObjectPoleType::GUARDRAIL_POST, Vector3D{LANDMARK_XY_BITS, 0, 0, 0},
                                           std::nullopt, 10, std::nullopt, 90))});
        // Posts along N11N21 on the lanes they stand by: one each side.
        k.poles.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(east))
            .List({MakeLandmark(p.At(0.85, 0.47), 90,
                                PoleObject(LandmarkObjectPoleType::DELINEATOR_POST, Vector3D{LANDMARK_XY_BITS, 0, 0, 0},
                                           std::nullopt, 10, std::nullopt, 120)),
                   MakeLandmark(p.At(0.88, 0.52), 90,
                                PoleObject(LandmarkObjectPoleType::REFLECTOR_POST, Vector3D{LANDMARK_XY_BITS, 0, 0, 0},
                                           std::nullopt, 10, std::nullopt, 120))})
            .Mask(bothLanes);
        k.walls.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(south))
            .List({MakeLandmark(p.At(0.53, 0.3), 75, WallObject(p.Plate(0.53, 0.3, 0.001, 0, 300)))});
        k.StoreInto(plan, p.Tile());
    }

    // The tile of N22: the motorway towards N32; N22N32's lane group is the
    // first of this tile, the sign is over its two right lanes of three.
    {
        const Placer p(2, 2);
        std::uint16_t east = 0;
        if (!ids.Link("N22N32", p, east, strError))
            return -1;
        AddGantryAndWall(plan, p.Tile(), east, p.At(0.7, 0.5, GANTRY_BOTTOM),
                         p.Plate(0.7, 0.5, 0.0005, GANTRY_BOTTOM, GANTRY_TOP),
                         LaneRangeMaskOf(std::uint16_t{0}, {LaneRangeType::COMPLETE_RANGE,
                                                            LaneRangeType::COMPLETE_RANGE, LaneRangeType::NO_RANGE}),
                         p.At(0.75, 0.48), p.Plate(0.75, 0.48, 0.02, 0, 400));
    }
    return 0;
}

int AddDemoLandmarks(MapPlan& plan, std::string* pError)
{
    std::string strIgnored;
    std::string& strError = pError != nullptr ? *pError : strIgnored;
    Ids ids;
    const RoadNetwork roads = DemoRoadNetwork();
    if (ids.Build(roads, strError) != 0 || ids.BuildLanes(roads, DemoLaneNetwork(), strError) != 0)
        return -1;

    // The base tile: the town junction T11 with the main street (T01T11
    // eastbound, T11T01 westbound) and the streets from the south (T10T11)
    // and the north (T12T11). A link's lanes lie right of its line, so the
    // main street's eastbound lanes run south of its line and the westbound
    // ones north of it.
    {
        const Placer p(0, 0);
        std::uint16_t towardT11 = 0, fromT11 = 0, fromSouth = 0, fromNorth = 0, eastT00 = 0;
        if (!ids.Link("T01T11", p, towardT11, strError) || !ids.Link("T11T01", p, fromT11, strError) ||
            !ids.Link("T10T11", p, fromSouth, strError) || !ids.Link("T12T11", p, fromNorth, strError) ||
            !ids.Link("T00T10", p, eastT00, strError))
            return -1;
        nds::lane::attrdefs::LaneRangeMask eastLanes, westLanes, southLane, northLane, t00Lane;
        if (!ids.EveryLane("T01T11", p, eastLanes, strError) || !ids.EveryLane("T11T01", p, westLanes, strError) ||
            !ids.EveryLane("T12T11", p, southLane, strError) || !ids.EveryLane("T10T11", p, northLane, strError) ||
            !ids.EveryLane("T00T10", p, t00Lane, strError))
            return -1;
        Beside east, west, north, south, t00;
        if (!east.Find(roads, "T01T11", p.Tile(), strError) || !west.Find(roads, "T11T01", p.Tile(), strError) ||
            !north.Find(roads, "T12T11", p.Tile(), strError) || !south.Find(roads, "T10T11", p.Tile(), strError) ||
            !t00.Find(roads, "T00T10", p.Tile(), strError))
            return -1;
        // Where the approaches from the west and the north stop: short of
        // the lanes of the street they cross (the southbound street's west
        // of T11, the westbound main street's north of it).
        const double dEastStop = east.Length() - Width(southLane) - STOP_CLEARANCE_M;
        const double dNorthStop = north.Length() - Width(westLanes) - STOP_CLEARANCE_M;
        const double dEastKerb = Width(eastLanes) + ROADSIDE_M;

        KindBuilders k;
        // Speed signs (meaning 5) on either side of the main street: the
        // eastbound one right of its lanes, the westbound one on its left,
        // across the road beyond the eastbound lanes.
        {
            const double dAlong = 0.7 * east.Length();
            k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(towardT11))
                .List({MakeLandmark(east.At(dAlong, dEastKerb, SIGN_BOTTOM), 95,
                                    SignObject(1, std::uint16_t{5},
                                               east.PlateAcross(dAlong, dEastKerb, SIGN_HALF_M, SIGN_BOTTOM, SIGN_TOP)))})
                .Mask(eastLanes)
                .SignPosition(SignPosition::RIGHT_SIDE);
        }
        {
            const double dAlong = 0.6 * west.Length();
            k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromT11))
                .List({MakeLandmark(west.At(dAlong, -dEastKerb, SIGN_BOTTOM), 95,
                                    SignObject(1, std::uint16_t{5},
                                               west.PlateAcross(dAlong, -dEastKerb, SIGN_HALF_M, SIGN_BOTTOM, SIGN_TOP)))})
                .SignPosition(SignPosition::LEFT_SIDE);
        }
        {
            const double dAlong = 0.5 * t00.Length();
            const double dKerb = Width(t00Lane) + ROADSIDE_M;
            k.signs.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(eastT00))
                .List({MakeLandmark(t00.At(dAlong, dKerb, SIGN_BOTTOM), 90,
                                    SignObject(2, std::nullopt,
                                               t00.PlateAcross(dAlong, dKerb, SIGN_HALF_M, SIGN_BOTTOM, SIGN_TOP)))});
        }
        // On the eastbound lanes before T11: the stop line across both, and
        // 25 m before it the arrow of the right lane (ahead and right).
        {
            const double dArrow = dEastStop - 25.0;
            const double dRightLane = Width(eastLanes) - LANE_WIDTH_M / 2;
            k.markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(towardT11))
                .List({MakeLandmark(east.At(dEastStop, Width(eastLanes) / 2), 95,
                                    MarkingObject(LandmarkObjectMarkingType::STOP_LINE, std::uint8_t{0}, std::nullopt,
                                                  east.LineAcross(dEastStop, 0.0, Width(eastLanes)))),
                       MakeLandmark(east.At(dArrow, dRightLane), 90,
                                    MarkingObject(LandmarkObjectMarkingType::ARROW_STRAIGHT_AND_RIGHT, std::uint8_t{0},
                                                  east.Patch(dArrow, dRightLane, 2.5, 0.5), std::nullopt))})
                .Mask(eastLanes);
        }
        // A crosswalk over the street from the south, both its lanes, short
        // of the main street's eastbound lanes.
        {
            const double dHalfDepth = 2.0;
            const double dAlong = south.Length() - Width(eastLanes) - STOP_CLEARANCE_M - dHalfDepth;
            k.markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromSouth))
                .List({MakeLandmark(south.At(dAlong, 0.0), 90,
                                    MarkingObject(LandmarkObjectMarkingType::CROSSWALK, std::uint8_t{0},
                                                  south.Patch(dAlong, 0.0, dHalfDepth, Width(northLane)),
                                                  std::nullopt))});
        }
        // The traffic lights of the approaches from the west and the north,
        // each at its stop, right of the lanes it governs.
        {
            const Beside* pApproach[] = {&east, &north};
            const std::uint16_t usLinks[] = {towardT11, fromNorth};
            const double dStops[] = {dEastStop, dNorthStop};
            const nds::lane::attrdefs::LaneRangeMask* pLanes[] = {&eastLanes, &southLane};
            for (std::size_t i = 0; i < 2; ++i)
            {
                const double dKerb = Width(*pLanes[i]) + ROADSIDE_M;
                k.lights.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(usLinks[i]))
                    .List({MakeLandmark(pApproach[i]->At(dStops[i], dKerb, GANTRY_BOTTOM), 99,
                                        TrafficLightObject(pApproach[i]->PlateAcross(dStops[i], dKerb, LIGHT_HALF_M,
                                                                                     GANTRY_BOTTOM, GANTRY_TOP)))})
                    .Mask(*pLanes[i]);
            }
        }
        // Street lights along the north side of the main street, right of
        // the westbound lanes, their lamps leaning over the road.
        {
            const double dKerb = Width(westLanes) + ROADSIDE_M;
            std::vector<Landmark> lights;
            for (double fShare : {0.85, 0.65, 0.45, 0.25})
                lights.push_back(MakeLandmark(west.At(fShare * west.Length(), dKerb), 100,
                                              PoleObject(LandmarkObjectPoleType::LIGHT_POLE,
                                                         Vector3D{LANDMARK_XY_BITS, 0, 0, 0},
                                                         Vector3D{LANDMARK_XY_BITS, 0, -4, 900}, 25,
                                                         std::uint16_t{12}, 900)));
            k.poles.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromT11)).List(lights).Mask(westLanes);
        }
        k.StoreInto(plan, p.Tile());
    }

    // The tile of E1: the eastbound motorway E1E2, an overhead sign over the
    // middle of its three lanes and a noise wall right of them.
    {
        const Placer p(0, 1);
        std::uint16_t usLink = 0;
        nds::lane::attrdefs::LaneRangeMask lanes;
        Beside e1e2;
        if (!ids.Link("E1E2", p, usLink, strError) || !ids.EveryLane("E1E2", p, lanes, strError) ||
            !e1e2.Find(roads, "E1E2", p.Tile(), strError))
            return -1;
        const double dGantry = 0.2 * e1e2.Length();
        const double dWall = 0.3 * e1e2.Length();
        const double dKerb = Width(lanes) + ROADSIDE_M;
        AddGantryAndWall(plan, p.Tile(), usLink, e1e2.At(dGantry, Width(lanes) / 2, GANTRY_BOTTOM),
                         e1e2.PlateAcross(dGantry, Width(lanes) / 2, 2.0, GANTRY_BOTTOM, GANTRY_TOP), lanes,
                         e1e2.At(dWall, dKerb), e1e2.PlateAlong(dWall, dKerb, 90.0, 0, 450));
    }
    return 0;
}

}  // namespace ndsgen
