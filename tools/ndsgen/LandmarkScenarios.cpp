// The landmarks of the generator's scenarios: signs, markings, traffic
// lights, poles and walls placed by tile fractions beside named links.

#include "tools/ndsgen/LandmarkScenarios.h"

#include <map>
#include <tuple>
#include <vector>

#include "tools/ndsgen/LaneScenarios.h"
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

// A noise wall beside a road: its middle at (fx, fy), half its length, its
// height.
struct WallPlan
{
    double fx;
    double fy;
    double dHalf;
    std::int32_t iTop;
};

// The motorway of a tile: an overhead sign (meaning 120) on a gantry at 0.7
// of the tile's width and fy of its height over the lanes of the link's lane
// group (the first of the tile) that the mask covers, and a noise wall
// beside the link.
void AddGantryAndWall(MapPlan& plan, const Placer& p, std::uint16_t usLink, double fy,
                      const std::vector<LaneRangeType>& vecLanes, const WallPlan& wall)
{
    KindBuilders k;
    k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(usLink))
        .List({MakeLandmark(p.At(0.7, fy, GANTRY_BOTTOM), 100,
                            SignObject(1, std::uint16_t{120}, p.Plate(0.7, fy, 0.0005, GANTRY_BOTTOM, GANTRY_TOP)))})
        .Mask(LaneRangeMaskOf(std::uint16_t{0}, vecLanes))
        .SignPosition(SignPosition::OVERHEAD);
    k.walls.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(usLink))
        .List({MakeLandmark(p.At(wall.fx, wall.fy), 90,
                            WallObject(p.Plate(wall.fx, wall.fy, wall.dHalf, 0, wall.iTop)))});
    k.StoreInto(plan, p.Tile());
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
        AddGantryAndWall(plan, p, east, 0.5,
                         {LaneRangeType::COMPLETE_RANGE, LaneRangeType::COMPLETE_RANGE, LaneRangeType::NO_RANGE},
                         {0.75, 0.48, 0.02, 400});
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

    // The base tile: junction T11 at (0.65, 0.5), T01 west of it at (0.3,
    // 0.5), T10 south (0.65, 0.3), T12 north (0.65, 0.7). Lanes lie right of
    // their link: those of T01T11 south of the main street, those of T11T01
    // north of it, that of T12T11 west of the street from the north.
    {
        const Placer p(0, 0);
        std::uint16_t towardT11 = 0, fromT11 = 0, fromSouth = 0, fromNorth = 0, eastT00 = 0;
        if (!ids.Link("T01T11", p, towardT11, strError) || !ids.Link("T11T01", p, fromT11, strError) ||
            !ids.Link("T10T11", p, fromSouth, strError) || !ids.Link("T12T11", p, fromNorth, strError) ||
            !ids.Link("T00T10", p, eastT00, strError))
            return -1;
        nds::lane::attrdefs::LaneRangeMask eastLanes, westLanes, southLane;
        if (!ids.EveryLane("T01T11", p, eastLanes, strError) || !ids.EveryLane("T11T01", p, westLanes, strError) ||
            !ids.EveryLane("T12T11", p, southLane, strError))
            return -1;
        KindBuilders k;
        k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(towardT11))
            .List({MakeLandmark(p.At(0.55, 0.49, SIGN_BOTTOM), 95,
                                SignObject(1, std::uint16_t{5}, p.Plate(0.55, 0.49, 0.0003, SIGN_BOTTOM, SIGN_TOP)))})
            .Mask(eastLanes)
            .SignPosition(SignPosition::RIGHT_SIDE);
        k.signs.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromT11))
            .List({MakeLandmark(p.At(0.45, 0.51, SIGN_BOTTOM), 95,
                                SignObject(1, std::uint16_t{5}, p.Plate(0.45, 0.51, 0.0003, SIGN_BOTTOM, SIGN_TOP)))})
            .SignPosition(SignPosition::LEFT_SIDE);
        k.signs.Entry(ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS, FeatureReference::LinkId(eastT00))
            .List({MakeLandmark(p.At(0.47, 0.29, SIGN_BOTTOM), 90,
                                SignObject(2, std::nullopt, p.Plate(0.47, 0.29, 0.0003, SIGN_BOTTOM, SIGN_TOP)))});
        k.markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(towardT11))
            .List({MakeLandmark(p.At(0.63, 0.495), 95,
                                MarkingObject(LandmarkObjectMarkingType::STOP_LINE, std::uint8_t{0}, std::nullopt,
                                              p.Line(0.63, 0.5, 0.63, 0.49))),
                   MakeLandmark(p.At(0.6, 0.495), 90,
                                MarkingObject(LandmarkObjectMarkingType::ARROW_STRAIGHT_AND_RIGHT, std::uint8_t{0},
                                              p.Patch(0.6, 0.495, 0.0004, 0.0002), std::nullopt))})
            .Mask(eastLanes);
        k.markings.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromSouth))
            .List({MakeLandmark(p.At(0.655, 0.48), 90,
                                MarkingObject(LandmarkObjectMarkingType::CROSSWALK, std::uint8_t{0},
                                              p.Patch(0.655, 0.48, 0.005, 0.002), std::nullopt))});
        // The traffic lights of the approaches from the west and the north,
        // each on the right of the lanes it governs.
        for (const auto& approach : {std::make_tuple(towardT11, 0.48, &eastLanes),
                                     std::make_tuple(fromNorth, 0.52, &southLane)})
        {
            const double fy = std::get<1>(approach);
            k.lights.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(std::get<0>(approach)))
                .List({MakeLandmark(p.At(0.64, fy, GANTRY_BOTTOM), 99,
                                    TrafficLightObject(p.Plate(0.64, fy, 0.0001, GANTRY_BOTTOM, GANTRY_TOP)))})
                .Mask(*std::get<2>(approach));
        }
        // Street lights along the north side of the main street, beside the
        // lanes towards T01.
        std::vector<Landmark> lights;
        for (double fx : {0.35, 0.42, 0.49, 0.56})
            lights.push_back(MakeLandmark(p.At(fx, 0.515), 100,
                                          PoleObject(LandmarkObjectPoleType::LIGHT_POLE,
                                                     Vector3D{LANDMARK_XY_BITS, 0, 0, 0},
                                                     Vector3D{LANDMARK_XY_BITS, 0, -4, 900}, 25, std::uint16_t{12},
                                                     900)));
        k.poles.Entry(ReferenceType::ROUTING_LINK_DIRECTED, Directed(fromT11)).List(lights).Mask(westLanes);
        k.StoreInto(plan, p.Tile());
    }

    // The tile of E1: the eastbound motorway E1E2 (at 0.40 of the row-1
    // tiles' height); E1E2's lane group is the first of this tile, the sign
    // is over all three lanes.
    {
        const Placer p(0, 1);
        std::uint16_t east = 0;
        if (!ids.Link("E1E2", p, east, strError))
            return -1;
        AddGantryAndWall(
            plan, p, east, 0.40,
            {LaneRangeType::COMPLETE_RANGE, LaneRangeType::COMPLETE_RANGE, LaneRangeType::COMPLETE_RANGE},
            {0.8, 0.395, 0.05, 450});
    }
    return 0;
}

}  // namespace ndsgen
