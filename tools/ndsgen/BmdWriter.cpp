#include "tools/ndsgen/BmdWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "Common/CMPoint.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"

namespace ndsgen {

namespace {

using nds::bmd::main::LineAttrInfo;
using nds::bmd::main::LineFeature;
using nds::bmd::main::LineFeatureClassList;
using nds::bmd::main::LineFeatureData;
using nds::common::CoordXYDiffEntry;
using nds::common::CoordXYDiffWithStart;
using nds::common::Direction;
using nds::common::LinkType;
using nds::common::SharedRoadAttributes;

// Bend of a link's line to the right of its chord, as a share of the chord.
constexpr double BEND = 0.04;
// The bend point is given four bits coarser than the rest of the line.
constexpr int COARSE_BITS = 4;

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

// A node's position in NDS units as its routing tile gives it
// (RoadNetwork.h).
Point NodePosition(const RoadNode& node, int iTileId)
{
    const CMPoint p = NodePoint(node, iTileId);
    return Point{p.getX(), p.getY()};
}

// Bits for which one grid step of the tile is one NDS unit.
std::uint8_t FineBits(int iTileId)
{
    return static_cast<std::uint8_t>(31 - GetLevelViaTileId(iTileId));
}

// Steps of whole grid units of the bit count from one point to the next;
// the point reached is written back.
CoordXYDiffEntry Entry(int iTileId, std::uint8_t ucBits, Point& from, const Point& to)
{
    const CMSize unit = GetGridUnitViaTileId(iTileId, ucBits);
    CoordXYDiffEntry entry;
    entry.numBits = ucBits;
    entry.dx = static_cast<std::int32_t>(std::llround((to.x - from.x) / unit.Width()));
    entry.dy = static_cast<std::int32_t>(std::llround((to.y - from.y) / unit.Height()));
    from.x += entry.dx * unit.Width();
    from.y += entry.dy * unit.Height();
    return entry;
}

// A line through the points (NDS units, whole numbers), the first given from
// the tile centre. The point at index coarsePoint (none when 0) is rounded to
// a grid COARSE_BITS coarser; the line goes on from where that left it.
CoordXYDiffWithStart Line(int iTileId, const std::vector<Point>& points, std::size_t coarsePoint)
{
    const std::uint8_t fine = FineBits(iTileId);
    const CMPoint centre = CMTile(iTileId).Center();
    CoordXYDiffWithStart coord;
    coord.numBits = fine;
    Point at{centre.getX(), centre.getY()};
    const CoordXYDiffEntry first = Entry(iTileId, fine, at, points.front());
    coord.v0.dx = first.dx;
    coord.v0.dy = first.dy;
    for (std::size_t i = 1; i < points.size(); ++i)
        coord.offsets.push_back(
            Entry(iTileId, static_cast<std::uint8_t>(i == coarsePoint ? fine - COARSE_BITS : fine), at, points[i]));
    return coord;
}

// One BMD tile being built.
struct TileBuild
{
    LineFeatureData lines;
    std::vector<std::int32_t> vecExternal;

    std::uint16_t AttributeSet(const SharedRoadAttributes& attributes)
    {
        const auto it = std::find(lines.attributes.begin(), lines.attributes.end(), attributes);
        if (it != lines.attributes.end())
            return static_cast<std::uint16_t>(it - lines.attributes.begin());
        lines.attributes.push_back(attributes);
        return static_cast<std::uint16_t>(lines.attributes.size() - 1);
    }
    void External(std::int32_t iTileId)
    {
        if (std::find(vecExternal.begin(), vecExternal.end(), iTileId) == vecExternal.end())
            vecExternal.push_back(iTileId);
    }
};

SharedRoadAttributes FootpathAttributes()
{
    SharedRoadAttributes a;
    a.priorityRoadClass = 9;
    a.linkType = LinkType::PEDESTRIAN;
    a.travelDirection = Direction::IN_BOTH_DIRECTIONS;
    return a;
}

SharedRoadAttributes ServiceRoadAttributes()
{
    SharedRoadAttributes a;
    a.priorityRoadClass = 8;
    a.linkType = LinkType::SERVICE_ROAD;
    a.travelDirection = Direction::IN_POSITIVE_DIRECTION;
    a.bridge = true;
    a.toll = Direction::IN_POSITIVE_DIRECTION;
    a.serviceArea = true;
    return a;
}

// The extra lines of a tile: a footpath and then a service road, south of
// the centre, the second going on from the first's end.
std::vector<LineFeature> ExtraLines(int iTileId, TileBuild& tile)
{
    const CMTile cmTile(iTileId);
    const CMPoint c = cmTile.Center();
    const double w = cmTile.GetTileWidth4NDS();
    const double h = cmTile.GetTileHeight4NDS();
    const Point p{c.getX() - std::round(0.3 * w), c.getY() - std::round(0.35 * h)};
    const Point q{c.getX(), c.getY() - std::round(0.4 * h)};
    const Point r{c.getX() + std::round(0.3 * w), c.getY() - std::round(0.35 * h)};
    LineFeature footpath;
    footpath.attrInfo = LineAttrInfo::Indexed(tile.AttributeSet(FootpathAttributes()));
    footpath.coord = Line(iTileId, {p, q}, 0);
    LineFeature service;
    service.attrInfo = LineAttrInfo::Indexed(tile.AttributeSet(ServiceRoadAttributes()));
    service.coord = Line(iTileId, {q, r}, 0);
    return {footpath, service};
}

}  // namespace

int BuildBmdTiles(const RoadNetwork& network, MapPlan& plan, std::string& strError)
{
    // Where the routing tiles put every node and link.
    MapPlan routing;
    RoadNetworkIds ids;
    if (BuildRoutingTiles(network, routing, &ids, strError) != 0)
        return -1;
    std::map<std::string, const RoadNode*> nodes;
    for (const RoadNode& node : network.vecNodes)
        nodes[node.strName] = &node;

    // The links of each tile by their position in its link list.
    std::map<int, std::map<std::uint16_t, const RoadLink*>> linksOfTile;
    for (const RoadLink& link : network.vecLinks)
    {
        const RoadElementId& id = ids.mapLinks[link.strName];
        linksOfTile[id.iTileId][id.usIndex] = &link;
    }

    std::map<int, BmdTilePlan> made;
    for (const auto& tileEntry : linksOfTile)
    {
        const int iTileId = tileEntry.first;
        TileBuild tile;
        LineFeatureClassList roads;
        for (const auto& linkEntry : tileEntry.second)
        {
            const RoadLink& link = *linkEntry.second;
            const int iToTile = ids.mapNodes[link.strTo].iTileId;
            const Point s = NodePosition(*nodes[link.strFrom], ids.mapNodes[link.strFrom].iTileId);
            const Point e = NodePosition(*nodes[link.strTo], iToTile);
            const Point m{(s.x + e.x) / 2 + BEND * (e.y - s.y), (s.y + e.y) / 2 - BEND * (e.x - s.x)};
            LineFeature line;
            const std::uint16_t set = tile.AttributeSet(link.attributes.sharedAttr);
            line.attrInfo = link.bExplicitAttributes ? LineAttrInfo::Explicit() : LineAttrInfo::Indexed(set);
            line.coord = Line(iTileId, {s, m, e}, 1);
            roads.lines.push_back(line);
            if (iToTile != iTileId)
                tile.External(iToTile);
        }
        LineFeatureClassList other = roads;
        for (const LineFeature& line : ExtraLines(iTileId, tile))
            other.lines.push_back(line);
        roads.numLines = static_cast<std::uint16_t>(roads.lines.size());
        other.numLines = static_cast<std::uint16_t>(other.lines.size());
        tile.lines.lineFeatureClassLists = {roads, other};
        tile.lines.numLineFeatureClassLists = 2;
        tile.lines.numLineAttributes = static_cast<std::uint16_t>(tile.lines.attributes.size());

        BmdTilePlan& bmd = made[iTileId];
        bmd.tile.lines = tile.lines;
        bmd.extRoutingTileRefs.emplace();
        bmd.extRoutingTileRefs->extTileIds = tile.vecExternal;
    }
    for (auto& entry : made)
        plan.mapBmdTiles[entry.first] = entry.second;
    return 0;
}

void WriteBmdTables(nds::all::BmdDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan)
{
    std::set<int> ids(vecTileIds.begin(), vecTileIds.end());
    for (const auto& entry : plan.mapBmdTiles)
        ids.insert(entry.first);

    std::vector<nds::all::BmdTileTableRow> rows;
    for (int id : ids)
    {
        nds::all::BmdTileTableRow row;
        row.id = id;
        const auto it = plan.mapBmdTiles.find(id);
        if (it != plan.mapBmdTiles.end())
        {
            row.ndsData = it->second.tile;
            row.extRoutingTileRefs = it->second.extRoutingTileRefs;
        }
        else
        {
            row.extRoutingTileRefs.emplace();
        }
        rows.push_back(row);
    }
    db.getBmdTileTable().write(rows);
}

}  // namespace ndsgen
