/*
 * Gives a road network its geometry in the routing geo tiles of a MapPlan, then derives map-line
 * references and attribute layers from that geometry. A link whose end node lies in its own tile
 * gets a shape entry there; any other link is cut at the tile borders into road geo lines, one per
 * piece, each stored in the tile it crosses. The plan is the state the steps share, so order
 * matters: the routing tiles must be in it first, the geometry comes next, and the references and
 * layers read both. The hostile variant appends deliberately inconsistent entries last, because
 * building the layers replaces what a tile held.
 */
#include "tools/ndsgen/RoutingGeoBuilder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Common/CMPoint.h"
#include "Common/CMTile.h"
#include "NDSReader/kit/datascript/BlobCodec.h"
#include "tools/ndsgen/RoadScenarios.h"
#include "tools/ndsgen/RuleWriter.h"

namespace ndsgen {

namespace {

namespace attrmaps = nds::common::flexattr::attrmaps;
namespace attrdefs = nds::common::flexattr::attrdefs;
using attrdefs::AttributeTypeCode;
using attrmaps::AttributeValue;
using attrmaps::ReferenceType;
using nds::routing::main::FixedRoadAttributeSet;
using nds::routing::main::RoutingGeoTile;
using nds::routing::main::RoutingTile;
using nds::routing::main::ShapePointType;
using Kind = AttributeValue::Kind;

// A point on the grid of its level, in NDS units (whole multiples of the
// grid unit).
struct GridPt
{
    double x = 0.0;
    double y = 0.0;
    // Exact comparison of doubles works here because Snap computes every coordinate as a whole
    // count times the same unit, so equal grid positions give equal bits.
    bool operator==(const GridPt& o) const { return x == o.x && y == o.y; }
};

// The tile width divided by 2^GEO_NUM_BITS, so the unit halves whenever the tile width does. ldexp
// changes just the exponent and adds no rounding of its own.
double GridUnit(signed char cLevel)
{
    return std::ldexp(GetTileWidthNDS(cLevel), -GEO_NUM_BITS);
}

// Rounds each axis to the nearest grid line, halves away from zero: with a unit of 4, x = 10 is
// 2.5 units and becomes 12, and -10 becomes -12.
GridPt Snap(double x, double y, double unit)
{
    return GridPt{std::round(x / unit) * unit, std::round(y / unit) * unit};
}

// The node's position as its routing tile gives it (RoadNetwork.h).
GridPt NodeGridPoint(const RoadNode& node, int iTileId)
{
    const CMPoint p = NodePoint(node, iTileId);
    return GridPt{p.getX(), p.getY()};
}

// Converts copies of both points, because NDS2WGS changes its point in place and the distance is
// taken on WGS coordinates.
double Metres(const GridPt& a, const GridPt& b)
{
    CMPoint pa(a.x, a.y);
    CMPoint pb(b.x, b.y);
    pa.NDS2WGS();
    pb.NDS2WGS();
    return pa.Distance(pb);
}

// a, the points every GEO_VERTEX_SPACING metres between a and b, b; points
// that the grid merges with the one before are left out.
std::vector<GridPt> Line(const GridPt& a, const GridPt& b, double unit)
{
    const double metres = Metres(a, b);
    const int n = std::min(GEO_MAX_VERTICES, static_cast<int>(std::floor(metres / GEO_VERTEX_SPACING)));
    std::vector<GridPt> points{a};
    for (int k = 1; k <= n; ++k)
    {
        const double t = static_cast<double>(k) / static_cast<double>(n + 1);
        const GridPt p = Snap(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, unit);
        if (!(p == points.back()))
            points.push_back(p);
    }
    // The line must end on b and have at least two points. If the last inner point already fell on
    // b it serves as the end; if a equals b the result is {a, a}, which GeoLine turns into one
    // zero offset.
    if (!(b == points.back()) || points.size() == 1)
        points.push_back(b);
    return points;
}

// Rounding absorbs the small error of the division, so a difference of two grid points comes out
// as its whole count. The count has to fit 32 bits, as the cast doesn't check it.
std::int32_t Units(double d, double unit)
{
    return static_cast<std::int32_t>(std::llround(d / unit));
}

// Measures along the snapped points rather than straight from end to end, and rounds once at the
// end so that segment errors don't add up: 12.34 m gives 1234.
std::int32_t LengthCm(const std::vector<GridPt>& points)
{
    double metres = 0.0;
    for (std::size_t i = 1; i < points.size(); ++i)
        metres += Metres(points[i - 1], points[i]);
    return static_cast<std::int32_t>(std::llround(metres * 100.0));
}

// One piece of a route link: the tile it lies in and its ends.
struct Piece
{
    int iTileId;
    GridPt a;
    GridPt b;
};

// The straight line from a to b cut at the tile borders of the level, in
// order; pieces in the same tile are joined, and pieces that the grid
// shrinks to a point are left out.
std::vector<Piece> Split(const GridPt& a, const GridPt& b, signed char cLevel)
{
    // Cuts are kept as fractions t of the way from a to b, starting with the two ends. Borders of
    // both axes go into one list, which is sorted and then walked pairwise.
    const double size = GetTileWidthNDS(cLevel);
    const double unit = GridUnit(cLevel);
    std::vector<double> cuts{0.0, 1.0};
    // Adds the fractions at which one axis crosses a multiple of the tile size. With size 10, from
    // 3 to 25, m runs over 1 and 2 and gives t = 7/22 and 17/22; going from 25 to 3 the same
    // borders give 15/22 and 5/22.
    auto addCuts = [&cuts, size](double from, double to) {
        // A line parallel to the other axis crosses no border of this one, and the division below
        // would be by zero.
        if (from == to)
            return;
        const double lo = std::min(from, to);
        const double hi = std::max(from, to);
        for (double m = std::ceil(lo / size); m * size <= hi; m += 1.0)
        {
            const double t = (m * size - from) / (to - from);
            // A line that starts or ends exactly on a border would repeat the 0 or 1 already in
            // the list.
            if (t > 0.0 && t < 1.0)
                cuts.push_back(t);
        }
    };
    addCuts(a.x, b.x);
    addCuts(a.y, b.y);
    std::sort(cuts.begin(), cuts.end());
    // The ends are returned as they are, without snapping, so that the first and last piece meet
    // the nodes exactly. Inner cuts are snapped, and since both neighbours ask for the same t they
    // share the same point.
    auto at = [&](double t) {
        if (t <= 0.0)
            return a;
        if (t >= 1.0)
            return b;
        return Snap(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, unit);
    };
    std::vector<Piece> pieces;
    for (std::size_t i = 1; i < cuts.size(); ++i)
    {
        const double t0 = cuts[i - 1];
        const double t1 = cuts[i];
        // A line through a tile corner crosses both axes at nearly the same t. The sliver between
        // the two cuts is rounding noise and would name a tile the line doesn't really cross.
        if (t1 - t0 < 1e-12)
            continue;
        // The tile is looked up at the middle of the piece, because its ends lie on borders where
        // the lookup could pick either side.
        const double tm = (t0 + t1) / 2.0;
        const int tile = GetTileIdViaCoord(CMPoint(a.x + (b.x - a.x) * tm, a.y + (b.y - a.y) * tm), cLevel);
        const GridPt p0 = at(t0);
        const GridPt p1 = at(t1);
        if (!pieces.empty() && pieces.back().iTileId == tile)
        {
            pieces.back().b = p1;
            continue;
        }
        // Dropping a piece that shrank to a point leaves no gap, since the next one starts at the
        // same grid point. The first piece is kept even then, so a link with equal ends still
        // yields one piece.
        if (p0 == p1 && !pieces.empty())
            continue;
        pieces.push_back(Piece{tile, p0, p1});
    }
    return pieces;
}

// Finds or appends a set and returns its position. Sets are compared by their encoded bytes, so
// two that would be written alike share an entry. The list is only ever appended to here, which
// keeps indices handed out earlier valid.
std::uint16_t AttributeSetIndex(RoutingTile& tile, const FixedRoadAttributeSet& set)
{
    if (!tile.fixedRoadAttributeSetList)
        tile.fixedRoadAttributeSetList.emplace();
    std::vector<FixedRoadAttributeSet>& sets = *tile.fixedRoadAttributeSetList;
    const std::vector<std::uint8_t> bytes = datascript::encodeBlob(set);
    for (std::size_t i = 0; i < sets.size(); ++i)
    {
        if (datascript::encodeBlob(sets[i]) == bytes)
            return static_cast<std::uint16_t>(i);
    }
    sets.push_back(set);
    return static_cast<std::uint16_t>(sets.size() - 1);
}

// Stores just the points between the ends; the link's nodes supply the ends themselves. Each
// offset is relative to the point before, the first one to the start node, so four points give two
// offsets.
nds::routing::main::ShapePointInfo ShapeEntry(const std::vector<GridPt>& points, double unit)
{
    nds::routing::main::ShapePointInfo info;
    // With no inner point there is nothing to store, and the entry keeps its default type.
    // BuildTileLayers and BuildMapLineReferences still treat it as a base link, since its type is
    // not ROUTE_LINK.
    if (points.size() <= 2)
        return info;
    info.shapePointType = ShapePointType::BASE_LINK_WITH_GEOMETRY;
    info.shapePoints.emplace();
    nds::common::CoordXYDiff& coord = info.shapePoints->coord;
    coord.numBits = GEO_NUM_BITS;
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        coord.offsets.push_back(nds::common::CoordXYOffset{Units(points[i].x - points[i - 1].x, unit),
                                                           Units(points[i].y - points[i - 1].y, unit)});
    return info;
}

// Unlike a shape entry, a road geo line stands alone: v0 places the first point relative to the
// centre of iTileId, and the offsets run through to the last point. iTileId must therefore be the
// tile the line is stored in, and points must not be empty.
nds::routing::main::RoadGeoLine GeoLine(const std::vector<GridPt>& points, int iTileId, double unit)
{
    nds::routing::main::RoadGeoLine line;
    const CMPoint centre = CMTile(iTileId).Center();
    line.shapes.numBits = GEO_NUM_BITS;
    line.shapes.v0 = nds::common::CoordXYOffset{Units(points[0].x - centre.getX(), unit),
                                                Units(points[0].y - centre.getY(), unit)};
    for (std::size_t i = 1; i < points.size(); ++i)
        line.shapes.offsets.push_back(nds::common::CoordXYDiffEntry{
            GEO_NUM_BITS, Units(points[i].x - points[i - 1].x, unit), Units(points[i].y - points[i - 1].y, unit)});
    line.length = LengthCm(points);
    return line;
}

// Attribute layers.

// What the layers need of a feature: its vertex count and its road.
struct Feature
{
    std::uint16_t usId;  // link id or road geo line position
    std::size_t nVertices;
    // Points into the attribute set list of the routing tile, so that list must not change while
    // the feature is in use. Null when the road has no indexed set.
    const FixedRoadAttributeSet* pSet;
    std::uint8_t ucAverageSpeed;
};

bool IsMotorway(const FixedRoadAttributeSet* pSet)
{
    return pSet != nullptr && pSet->routingAttr.motorway;
}

bool IsRamp(const FixedRoadAttributeSet* pSet)
{
    return pSet != nullptr && pSet->sharedAttr.linkType == nds::routing::main::LinkType::RAMP;
}

// The tests are ordered: a motorway gives 3 lanes even if its link type is a ramp, then ramps give
// 1. Other roads get 2 up to priority class 4 and 1 above it; a road without a set also gets 1.
std::uint8_t NormalLanes(const FixedRoadAttributeSet* pSet)
{
    if (IsMotorway(pSet))
        return 3;
    if (IsRamp(pSet))
        return 1;
    return pSet != nullptr && pSet->sharedAttr.priorityRoadClass <= 4 ? 2 : 1;
}

// A missing list or an index past its end gives null, which IsMotorway, IsRamp and NormalLanes
// accept.
const FixedRoadAttributeSet* SetAt(const RoutingTile& tile, std::uint16_t index)
{
    if (!tile.fixedRoadAttributeSetList || index >= tile.fixedRoadAttributeSetList->size())
        return nullptr;
    return &(*tile.fixedRoadAttributeSetList)[index];
}

// Writes the vertex number in the smallest of three fields, where the top value of a field means
// that the next one holds the number. Vertex 14 is stored as 14, vertex 15 as 15 then 15, vertex
// 200 as 15 then 200, and vertex 300 as 15, 255, 300.
nds::common::LinePosition Position(std::size_t vertex)
{
    nds::common::LinePosition position;
    if (vertex < 15)
    {
        position.numVx4 = static_cast<std::uint8_t>(vertex);
        return position;
    }
    position.numVx4 = 15;
    position.extNumVx.emplace();
    if (vertex < 255)
    {
        position.extNumVx->numVx8 = static_cast<std::uint8_t>(vertex);
        return position;
    }
    position.extNumVx->numVx8 = 255;
    position.extNumVx->numVx16 = static_cast<std::uint16_t>(vertex);
    return position;
}

// Sets the flags of lanes 1 to n; n = 3 marks the first, second and third. The mask has flags for
// five lanes here, so a larger n stops there.
attrdefs::LaneMask FirstLanes(std::size_t n)
{
    attrdefs::LaneMask mask;
    bool* lanes[] = {&mask.isFirstLane, &mask.isSecondLane, &mask.isThirdLane, &mask.isFourthLane,
                     &mask.isFifthLane};
    for (std::size_t i = 0; i < n && i < 5; ++i)
        *lanes[i] = true;
    return mask;
}

// A map under construction: its type reference and its entries.
class MapBuilder
{
public:
    // The order of the codes is a contract for Add: an entry's values must follow in the same
    // order, one per code. Neither the number nor the kind of the values is checked, which
    // AddHostileRoutingGeo relies on.
    MapBuilder(std::initializer_list<AttributeTypeCode> codes, ReferenceType eType)
    {
        m_ref.attributeTypeCodes.assign(codes.begin(), codes.end());
        m_ref.numAttrCodes = static_cast<std::uint8_t>(codes.size());
        m_ref.referenceType = eType;
    }
    void Add(const attrmaps::FeatureReference& feature, std::vector<AttributeValue> values)
    {
        attrmaps::AttrValues4OneFeature entry;
        entry.feature = feature;
        entry.attrValList.values = std::move(values);
        m_entries.push_back(std::move(entry));
    }
    // Appends the map to the layer unless it has no entry.
    void AddTo(attrmaps::AttributeLayer& layer)
    {
        if (m_entries.empty())
            return;
        attrmaps::AttributeMapList& list = layer.attributeMapList;
        attrmaps::AttributeMap map;
        // The count has to be read before the entries are moved out on the next line. The move
        // also makes AddTo a one-time call for each builder.
        map.numEntries = static_cast<std::uint16_t>(m_entries.size());
        map.entries = std::move(m_entries);
        // The type reference and the map are pushed together, so that position i in one list
        // describes position i in the other. numMaps is then set from the real size.
        list.attrTypeRef.push_back(m_ref);
        list.attrMap.push_back(std::move(map));
        list.numMaps = static_cast<std::uint16_t>(list.attrMap.size());
    }

private:
    attrmaps::AttributeTypeRef m_ref;
    std::vector<attrmaps::AttrValues4OneFeature> m_entries;
};

// One point per vertex with a value that tells the vertices apart: three vertices get 100, 101 and
// 102.
attrdefs::CurvaturePointList Curvatures(std::size_t nVertices)
{
    attrdefs::CurvaturePointList list;
    for (std::size_t v = 0; v < nVertices; ++v)
        list.curvaturePoint.push_back(attrdefs::CurvaturePoint{Position(v), static_cast<std::uint16_t>(100 + v)});
    return list;
}

attrdefs::SlopeArray Slopes(std::size_t nVertices)
{
    attrdefs::SlopeArray array;
    for (std::size_t v = 0; v < nVertices; ++v)
    {
        // Repeats -1, 0, 1 along the vertices, so that negative, zero and positive slopes all
        // occur once a feature has three of them.
        const auto slope = static_cast<std::int8_t>(static_cast<int>(v % 3) - 1);
        array.slopePoint.push_back(attrdefs::SlopePoint{Position(v), slope});
    }
    return array;
}

attrdefs::LaneWidthArray LaneWidths(const FixedRoadAttributeSet* pSet)
{
    attrdefs::LaneWidthArray array;
    attrdefs::LaneWidthProfile lane;
    // The width changes from vertex 0 to vertex 1. Both exist on every link, since even one
    // without inner points has its two ends.
    lane.laneWidthPoint = {attrdefs::LaneWidthPoint{Position(0), 35}, attrdefs::LaneWidthPoint{Position(1), 34}};
    // One identical profile per normal lane, so the array agrees with the lane count that the
    // NUM_LANES map gives for the same link. A motorway's right exit lane gets a profile of its
    // own below.
    array.laneWidthProfile.assign(NormalLanes(pSet), lane);
    if (IsMotorway(pSet))
    {
        attrdefs::LaneWidthProfile exit;
        exit.laneWidthPoint = {attrdefs::LaneWidthPoint{Position(0), 30}};
        array.exitLaneWidthProfileRight.push_back(exit);
    }
    return array;
}

template <Kind K, class T>
AttributeValue Value(T&& v)
{
    return AttributeValue::Make<K>(std::forward<T>(v));
}

void BuildTileLayers(const RoutingGeoTile& geo, const RoutingTile& routing, attrmaps::AttributeLayer& adas,
                     attrmaps::AttributeLayer& guidance)
{
    // Base links (by link id), every link (by link id) and road geo lines.
    std::vector<Feature> baseLinks;
    std::vector<Feature> allLinks;
    std::vector<Feature> geoLines;
    for (std::size_t i = 0; i < routing.links.link.size(); ++i)
    {
        const nds::routing::main::Link& link = routing.links.link[i];
        // The count starts at 2 for the end nodes, which a shape entry doesn't store; inner points
        // are added below for base links.
        Feature f{static_cast<std::uint16_t>(i), 2, SetAt(routing, link.attrInfo.fixedRoadAttributeSetListIndex),
                  link.averageSpeed};
        // This copy is taken before the inner points are counted, so allLinks must not be used for
        // data per vertex. The maps built from it read just the id, the set and the speed.
        allLinks.push_back(f);
        if (!geo.roadShapes || i >= geo.roadShapes->shapePointInfo.size())
            continue;
        const nds::routing::main::ShapePointInfo& info = geo.roadShapes->shapePointInfo[i];
        // A route link has its geometry in road geo lines, so its data per vertex hangs on those
        // lines instead.
        if (info.shapePointType == ShapePointType::ROUTE_LINK)
            continue;
        if (info.shapePoints)
            f.nVertices += info.shapePoints->coord.offsets.size();
        baseLinks.push_back(f);
    }
    for (std::size_t j = 0; j < geo.roadGeoLine.roadGeoLine.size(); ++j)
    {
        const nds::routing::main::RoadGeoLine& line = geo.roadGeoLine.roadGeoLine[j];
        const std::uint16_t* pIndex = line.attrInfo.fixedRoadAttributeSetListIndex();
        // v0 is the first vertex and each offset adds one. A line with explicit attributes has no
        // index and so no set, which makes it count as an ordinary road below.
        geoLines.push_back(Feature{static_cast<std::uint16_t>(j), 1 + line.shapes.offsets.size(),
                                   pIndex != nullptr ? SetAt(routing, *pIndex) : nullptr, 0});
    }
    using attrmaps::FeatureReference;

    // ADAS.
    MapBuilder curvatureLinks({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    MapBuilder curvatureLines({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS);
    MapBuilder slopeLinks({AttributeTypeCode::SLOPE_ARRAY}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    MapBuilder slopeLines({AttributeTypeCode::SLOPE_ARRAY}, ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS);
    MapBuilder laneWidths({AttributeTypeCode::LANE_WIDTH_ARRAY}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    for (const Feature& f : baseLinks)
    {
        curvatureLinks.Add(FeatureReference::LinkId(f.usId),
                           {Value<Kind::CURVATURE_POINT_LIST>(Curvatures(f.nVertices))});
        slopeLinks.Add(FeatureReference::LinkId(f.usId), {Value<Kind::SLOPE_ARRAY>(Slopes(f.nVertices))});
    }
    for (const Feature& f : geoLines)
    {
        curvatureLines.Add(FeatureReference::RoadGeoLineId(f.usId),
                           {Value<Kind::CURVATURE_POINT_LIST>(Curvatures(f.nVertices))});
        slopeLines.Add(FeatureReference::RoadGeoLineId(f.usId), {Value<Kind::SLOPE_ARRAY>(Slopes(f.nVertices))});
    }
    // Lane widths need no inner vertices, so route links are included here too.
    for (const Feature& f : allLinks)
    {
        if (IsMotorway(f.pSet) || IsRamp(f.pSet))
            laneWidths.Add(FeatureReference::LinkId(f.usId), {Value<Kind::LANE_WIDTH_ARRAY>(LaneWidths(f.pSet))});
    }
    for (MapBuilder* pMap : {&curvatureLinks, &curvatureLines, &slopeLinks, &slopeLines, &laneWidths})
        pMap->AddTo(adas);

    // Guidance.
    const auto laneMask = static_cast<AttributeTypeCode>(GEO_LANE_MASK_CODE);
    MapBuilder speedLimits({AttributeTypeCode::SPEED_LIMIT}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    MapBuilder minimumSpeeds({AttributeTypeCode::MINIMUM_SPEED}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    MapBuilder numLanes({AttributeTypeCode::NUM_LANES}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    MapBuilder laneRanges({AttributeTypeCode::NUM_LANES, AttributeTypeCode::VALIDITY_RANGE},
                          ReferenceType::ROUTING_ROAD_GEO_LINE_BOTH_DIRECTIONS);
    MapBuilder markings({AttributeTypeCode::LANE_MARKING, laneMask}, ReferenceType::ROUTING_LINK_DIRECTED);
    MapBuilder shoulders({AttributeTypeCode::SHOULDER_LANE_TYPE, laneMask},
                         ReferenceType::ROUTING_ROAD_GEO_LINE_DIRECTED);
    for (const Feature& f : allLinks)
    {
        // The limit is derived from the link's average speed: 50 gives 60, and a link with speed 0
        // gets 10.
        speedLimits.Add(FeatureReference::LinkId(f.usId),
                        {Value<Kind::SPEED_LIMIT>(static_cast<std::uint8_t>(f.ucAverageSpeed + 10))});
        if (IsMotorway(f.pSet))
            minimumSpeeds.Add(FeatureReference::LinkId(f.usId), {Value<Kind::MINIMUM_SPEED>(std::uint8_t{60})});
        attrdefs::NumLanes lanes;
        lanes.normalLanes = NormalLanes(f.pSet);
        lanes.exitLanesRight = IsMotorway(f.pSet) ? 1 : 0;
        numLanes.Add(FeatureReference::LinkId(f.usId), {Value<Kind::NUM_LANES>(lanes)});
    }
    for (const Feature& f : baseLinks)
    {
        attrdefs::LaneMarking arrows;
        arrows.isAhead = true;
        // Ramps show ahead and right, other roads ahead alone. The mask that goes with the arrows
        // covers all normal lanes of the link.
        arrows.isRightOne = IsRamp(f.pSet);
        markings.Add(FeatureReference::DirectedLinkRef(f.usId, true),
                     {Value<Kind::LANE_MARKING>(arrows), Value<Kind::LANE_MASK>(FirstLanes(NormalLanes(f.pSet)))});
    }
    for (const Feature& f : geoLines)
    {
        if (!IsMotorway(f.pSet))
            continue;
        // Can't wrap below zero, because a line counts at least its first point.
        const std::size_t last = f.nVertices - 1;
        attrdefs::NumLanes lanes;
        lanes.normalLanes = NormalLanes(f.pSet);
        // Two ranges that meet at vertex 1 divide the line: with five vertices they are 0 to 1 and
        // 1 to 4. The min keeps the ends on the line, and with two vertices the second range
        // shrinks to 1 to 1. The exit lane appears in the second range.
        nds::common::ValidityRange first{Position(0), Position(std::min<std::size_t>(1, last))};
        laneRanges.Add(FeatureReference::RoadGeoLineId(f.usId),
                       {Value<Kind::NUM_LANES>(lanes), Value<Kind::VALIDITY_RANGE>(first)});
        lanes.exitLanesRight = 1;
        nds::common::ValidityRange second{Position(std::min<std::size_t>(1, last)), Position(last)};
        laneRanges.Add(FeatureReference::RoadGeoLineId(f.usId),
                       {Value<Kind::NUM_LANES>(lanes), Value<Kind::VALIDITY_RANGE>(second)});
        shoulders.Add(FeatureReference::DirectedRoadGeoLineRef(f.usId, true),
                      {Value<Kind::SHOULDER_LANE_TYPE>(attrdefs::ShoulderLaneType{1}),
                       Value<Kind::LANE_MASK>(FirstLanes(1))});
    }
    for (MapBuilder* pMap : {&speedLimits, &minimumSpeeds, &numLanes, &laneRanges, &markings, &shoulders})
        pMap->AddTo(guidance);
}

}  // namespace

// Needs the ids that BuildRoutingTiles gave this same network, and its routing tiles in the plan.
// Returns 0, or -1 with strError set when a link or one of its nodes has no place.
int BuildRoutingGeoTiles(const RoadNetwork& network, const RoadNetworkIds& ids, MapPlan& plan, std::string& strError)
{
    std::map<std::string, const RoadNode*> nodes;
    for (const RoadNode& node : network.vecNodes)
        nodes[node.strName] = &node;

    // All work goes into local copies that are written back at the end, so a failure halfway
    // through the links leaves the plan as it was.
    std::map<int, RoutingTile> routing = plan.mapRoutingTiles;
    std::map<int, RoutingGeoTile> geo;
    for (const RoadLink& link : network.vecLinks)
    {
        const auto placed = ids.mapLinks.find(link.strName);
        const auto from = ids.mapNodes.find(link.strFrom);
        const auto to = ids.mapNodes.find(link.strTo);
        if (placed == ids.mapLinks.end() || from == ids.mapNodes.end() || to == ids.mapNodes.end() ||
            nodes.count(link.strFrom) == 0 || nodes.count(link.strTo) == 0)
        {
            strError = "link \"" + link.strName + "\" or one of its nodes was not placed";
            return -1;
        }
        const int iTile = placed->second.iTileId;
        const std::uint16_t usIndex = placed->second.usIndex;
        const RoadNode& start = *nodes[link.strFrom];
        // The whole link is cut and snapped on the grid of its start node's level, which presumes
        // that its end node is on the same level.
        const signed char cLevel = start.cLevel;
        const double unit = GridUnit(cLevel);
        const GridPt a = NodeGridPoint(start, from->second.iTileId);
        const GridPt b = NodeGridPoint(*nodes[link.strTo], to->second.iTileId);

        RoutingGeoTile& own = geo[iTile];
        if (!own.roadShapes)
            own.roadShapes.emplace();
        std::vector<nds::routing::main::ShapePointInfo>& shapes = own.roadShapes->shapePointInfo;
        // The position in the list is the link id, and links may arrive in any order. Growing on
        // demand leaves default entries for ids not yet reached.
        if (shapes.size() <= usIndex)
            shapes.resize(usIndex + std::size_t(1));

        // If the end node is in the link's own tile the link is stored whole as a shape entry;
        // otherwise it becomes a route link with pieces.
        if (to->second.iTileId == iTile)
        {
            shapes[usIndex] = ShapeEntry(Line(a, b, unit), unit);
            continue;
        }
        shapes[usIndex].shapePointType = ShapePointType::ROUTE_LINK;
        // Piece 0 lies in the link's tile and the last piece in the end
        // node's: a node on a tile border gets a piece of no length there.
        std::vector<Piece> pieces = Split(a, b, cLevel);
        if (pieces.empty() || pieces.front().iTileId != iTile)
            pieces.insert(pieces.begin(), Piece{iTile, a, a});
        if (pieces.back().iTileId != to->second.iTileId)
            pieces.push_back(Piece{to->second.iTileId, b, b});
        for (std::size_t k = 0; k < pieces.size(); ++k)
        {
            const Piece& piece = pieces[k];
            // A tile the link merely passes through may have no routing tile yet, and this creates
            // it. It is needed for the attribute sets and external tile references of the piece.
            RoutingTile& pieceTile = routing[piece.iTileId];
            nds::routing::main::RoadGeoLine line = GeoLine(Line(piece.a, piece.b, unit), piece.iTileId, unit);
            // In its own tile the link is named by index alone. Elsewhere the reference goes
            // through the piece tile's list of external tiles, so the index found there is
            // meaningful in that tile only.
            line.routeLinkFeatureId.linkReferenceChoice =
                piece.iTileId == iTile
                    ? nds::routing::main::LinkIdReferenceChoice::Internal(usIndex)
                    : nds::routing::main::LinkIdReferenceChoice::External(ExternalTileIndex(pieceTile, iTile), usIndex);
            // Pieces are numbered from 0 at the link's start, so together with the link reference
            // the ordinal identifies a piece and its place in the sequence.
            line.ordinalNumber = static_cast<std::uint16_t>(k);
            line.attrInfo = link.bExplicitAttributes ? nds::routing::main::RoadGeoLineAttrInfo::Explicit()
                                                     : nds::routing::main::RoadGeoLineAttrInfo::Indexed(
                                                           AttributeSetIndex(pieceTile, link.attributes));
            geo[piece.iTileId].roadGeoLine.roadGeoLine.push_back(line);
        }
    }
    plan.mapRoutingTiles = routing;
    // Replaces the whole geo tile of each id touched, so anything added to it earlier, such as
    // map-line references, has to be built again afterwards.
    for (auto& entry : geo)
        plan.mapRoutingGeoTiles[entry.first] = entry.second;
    return 0;
}

void BuildAttributeLayers(MapPlan& plan)
{
    for (const auto& entry : plan.mapRoutingGeoTiles)
    {
        const auto routing = plan.mapRoutingTiles.find(entry.first);
        // Without a routing tile there are no links or attribute sets to derive values from.
        if (routing == plan.mapRoutingTiles.end())
            continue;
        attrmaps::AttributeLayer adas;
        attrmaps::AttributeLayer guidance;
        BuildTileLayers(entry.second, routing->second, adas, guidance);
        // Both layers are replaced even when they came out empty. Extra maps, such as those of
        // AddHostileRoutingGeo, must be added after this.
        plan.mapAdasLayers[entry.first] = adas;
        plan.mapGuidanceLayers[entry.first] = guidance;
    }
}

// Plants contradictory entries in the tile of node N22, as input for readers that must cope with
// them. The counts and ids that disagree with the data are intended. Does nothing if N22 was not
// placed.
void AddHostileRoutingGeo(const RoadNetworkIds& ids, MapPlan& plan)
{
    const auto node = ids.mapNodes.find("N22");
    if (node == ids.mapNodes.end())
        return;
    const int iTile = node->second.iTileId;
    RoutingGeoTile& geo = plan.mapRoutingGeoTiles[iTile];
    const std::size_t nLinks = plan.mapRoutingTiles[iTile].links.link.size();

    // A shape entry for a link the tile does not have.
    if (!geo.roadShapes)
        geo.roadShapes.emplace();
    // Valid link ids end at nLinks - 1, so the entry at position nLinks belongs to no link.
    geo.roadShapes->shapePointInfo.resize(nLinks + 1);
    // A road geo line of an unknown external tile, and one repeating the
    // first one's key with another shape.
    std::vector<nds::routing::main::RoadGeoLine>& lines = geo.roadGeoLine.roadGeoLine;
    if (!lines.empty())
    {
        // Both variants are copied out before anything is pushed, since push_back can move the
        // list and leave a reference to its front dangling.
        nds::routing::main::RoadGeoLine lost = lines.front();
        lost.routeLinkFeatureId.linkReferenceChoice = nds::routing::main::LinkIdReferenceChoice::External(999, 0);
        nds::routing::main::RoadGeoLine twin = lines.front();
        // Later points are offsets from v0, so moving v0 shifts the whole line by 100 grid units
        // while its link reference and ordinal stay the same.
        twin.shapes.v0.dx += 100;
        lines.push_back(lost);
        lines.push_back(twin);
    }
    // Map-line references: counts above the entries, an unknown tile.
    nds::routing::main::RouteLinkMapLineReferenceList refs;
    nds::routing::main::MapLineReferenceCollection collection;
    nds::routing::main::MapLineReference ref;
    ref.roadMapLineId = 4;
    ref.mapLineLength = 1000;
    collection.mapLineReference.push_back(ref);
    ref.referenceMode.extTileReferenceOfRouteLink = true;
    ref.extTileIdx = 998;
    collection.mapLineReference.push_back(ref);
    // The collection holds two references but claims five, and the list below holds one collection
    // but claims three.
    collection.numMapLineReferences = 5;
    refs.routeLinkMapLineReference.push_back(collection);
    refs.numLinks = 3;
    geo.routeLinkMapLineReferenceList = refs;

    // Attribute maps: more maps and entries claimed than held, a link the
    // tile lacks, a feature of another kind, a value of another kind.
    attrmaps::AttributeLayer& adas = plan.mapAdasLayers[iTile];
    MapBuilder broken({AttributeTypeCode::CURVATURE}, ReferenceType::ROUTING_LINK_BOTH_DIRECTIONS);
    broken.Add(attrmaps::FeatureReference::LinkId(static_cast<std::uint16_t>(nLinks + 7)),
               {Value<Kind::CURVATURE_POINT_LIST>(Curvatures(2))});
    broken.Add(attrmaps::FeatureReference::RoadGeoLineId(0), {Value<Kind::CURVATURE_POINT_LIST>(Curvatures(2))});
    broken.Add(attrmaps::FeatureReference::LinkId(0), {Value<Kind::SLOPE_ARRAY>(Slopes(2))});
    broken.AddTo(adas);
    // AddTo has just appended this map, so back() is the broken one. The counts are falsified
    // after AddTo because it sets them from the real sizes: three entries become nine, and numMaps
    // ends up two too high.
    adas.attributeMapList.attrMap.back().numEntries = 9;
    adas.attributeMapList.numMaps = static_cast<std::uint16_t>(adas.attributeMapList.attrMap.size() + 2);

    attrmaps::AttributeLayer& guidance = plan.mapGuidanceLayers[iTile];
    MapBuilder marking({AttributeTypeCode::LANE_MARKING, static_cast<AttributeTypeCode>(GEO_LANE_MASK_CODE)},
                       ReferenceType::ROUTING_LINK_DIRECTED);
    marking.Add(attrmaps::FeatureReference::DirectedLinkRef(0, true),
                {Value<Kind::LANE_MARKING>(attrdefs::LaneMarking())});
    // This entry gives one value although its map names two codes; the lane mask is left out on
    // purpose.
    marking.AddTo(guidance);
}

// Pairs link i with map line i in every tile that has both map and routing data. The pairing is by
// position, not by comparing shapes.
void BuildMapLineReferences(MapPlan& plan)
{
    for (const auto& entry : plan.mapBmdTiles)
    {
        const auto routing = plan.mapRoutingTiles.find(entry.first);
        if (routing == plan.mapRoutingTiles.end())
            continue;
        std::size_t nMapLines = 0;
        if (entry.second.tile.lines)
        {
            // The longest line list of the tile sets the limit, so an id below it exists in at
            // least one of the feature class lists.
            for (const nds::bmd::main::LineFeatureClassList& list : entry.second.tile.lines->lineFeatureClassLists)
                nMapLines = std::max(nMapLines, list.lines.size());
        }
        const std::vector<nds::routing::main::Link>& links = routing->second.links.link;
        const auto geo = plan.mapRoutingGeoTiles.find(entry.first);
        // A tile without shape entries, or a link past their end, counts as a base link; only an
        // explicit ROUTE_LINK type excludes one.
        auto isBaseLink = [&](std::size_t i) {
            if (geo == plan.mapRoutingGeoTiles.end() || !geo->second.roadShapes)
                return true;
            const std::vector<nds::routing::main::ShapePointInfo>& shapes = geo->second.roadShapes->shapePointInfo;
            return i >= shapes.size() || shapes[i].shapePointType != ShapePointType::ROUTE_LINK;
        };
        nds::routing::main::RouteLinkMapLineReferenceList refs;
        for (std::size_t i = 0; i < links.size(); ++i)
        {
            // Every link gets a collection, even an empty one, because the position in the list is
            // the link id. With five links, three map lines and link 1 a route link, the counts
            // are 1, 0, 1, 0, 0.
            nds::routing::main::MapLineReferenceCollection collection;
            if (i < nMapLines && isBaseLink(i))
            {
                nds::routing::main::MapLineReference ref;
                ref.referenceMode.forwardSegmentSeq = true;
                ref.roadMapLineId = static_cast<std::uint16_t>(i);
                ref.mapLineLength = static_cast<std::int32_t>(links[i].length);
                collection.mapLineReference.push_back(ref);
            }
            collection.numMapLineReferences = static_cast<std::uint16_t>(collection.mapLineReference.size());
            refs.routeLinkMapLineReference.push_back(collection);
        }
        refs.numLinks = static_cast<std::uint16_t>(refs.routeLinkMapLineReference.size());
        // Creates the geo tile if the tile had none, which also brings it into the loop of
        // BuildAttributeLayers when that runs later.
        plan.mapRoutingGeoTiles[entry.first].routeLinkMapLineReferenceList = refs;
    }
}

namespace {

// The geometry of a network whose routing tiles are in plan, with the ids
// BuildRoutingTiles gives it (placed again on a scratch plan).
int AddGeometryOf(const RoadNetwork& network, MapPlan& plan, RoadNetworkIds& ids)
{
    // Placing the network again on an empty plan recovers the ids without touching the real one.
    // They match just when the plan's routing tiles were built from the same network in the same
    // way.
    MapPlan scratch;
    std::string strError;
    if (BuildRoutingTiles(network, scratch, &ids, strError) != 0)
        return -1;
    return BuildRoutingGeoTiles(network, ids, plan, strError);
}

}  // namespace

int AddRoutingGeometry(const RoadNetwork& network, MapPlan& plan, bool bLayers)
{
    RoadNetworkIds ids;
    if (AddGeometryOf(network, plan, ids) != 0)
        return -1;
    // Runs after the geometry, which would otherwise overwrite the references and which tells
    // route links from base links, and before the layers, so that geo tiles created here get
    // layers too.
    BuildMapLineReferences(plan);
    if (bLayers)
        BuildAttributeLayers(plan);
    return 0;
}

int AddHostileRoutingGeometry(MapPlan& plan)
{
    RoadNetworkIds ids;
    if (AddGeometryOf(GridRoadNetwork(), plan, ids) != 0)
        return -1;
    BuildAttributeLayers(plan);
    // Has to come last: it appends to the finished layers and geo lines, and rebuilding the layers
    // would drop its maps.
    AddHostileRoutingGeo(ids, plan);
    return 0;
}

}  // namespace ndsgen
