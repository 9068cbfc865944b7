/*
 * Converts a road network given by names and degrees into routing tile records, and offers the
 * geometry helpers and attribute presets that go with it. BuildRoutingTiles places the nodes
 * first, because a link belongs to the tile of its start node, then the links, and from their
 * indices fills the link lists, intersections and level references. A reference to another tile
 * goes through the external list of the tile being built, which keeps growing and is copied into
 * the record last. The plan is changed only after the last check that can refuse the network.
 */
#include "tools/ndsgen/RoadNetwork.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "Common/CMPoint.h"
#include "Common/CMSize.h"
#include "Common/CMTile.h"
#include "NDSReader/kit/datascript/BlobCodec.h"

namespace ndsgen {

namespace {

using nds::common::ExternalLinkReference;
using nds::common::LinkReferenceChoice;
using nds::common::TileExternalLinkReference;
using nds::routing::main::Direction;
using nds::routing::main::FixedRoadAttributeSet;
using nds::routing::main::LinkType;
using nds::routing::main::RoutingTile;

constexpr double PI = 3.14159265358979323846;
// Entries of a tile list become 16-bit ids.
constexpr std::size_t MAX_ENTRIES = std::numeric_limits<std::uint16_t>::max() + std::size_t(1);

CMPoint NdsPoint(double dLon, double dLat)
{
    CMPoint point(dLon, dLat);
    point.WGS2NDS();
    return point;
}

// A node with its tile and its position among that tile's nodes, which is also its index in the
// tile's intersection list. pNode points into the network passed in.
struct PlacedNode
{
    const RoadNode* pNode;
    int iTileId;
    std::uint16_t usIndex;
};

// A link with its two nodes and its home tile, the tile of its start node. usIndex is its position
// in that tile's link list and serves as the link id in references.
struct PlacedLink
{
    const RoadLink* pLink;
    std::size_t iFrom;  // index into the placed nodes
    std::size_t iTo;
    int iTileId;
    std::uint16_t usIndex;
};

// One tile being built: its record, its links and nodes (network order),
// its external tile list and its distinct attribute sets.
struct TileBuild
{
    RoutingTile record;
    std::vector<std::size_t> vecLinks;
    std::vector<std::size_t> vecNodes;
    std::vector<std::int32_t> vecExternal;
    std::map<std::vector<std::uint8_t>, std::uint16_t> mapAttributeSets;

    // Returns the index of a tile in this tile's external list and adds the tile when it is new,
    // so it must not be called after the list has been copied into the record.
    std::uint16_t External(std::int32_t iTileId) { return ExternalTileIndex(vecExternal, iTileId); }

    // Returns the index of the set in the tile's list, storing equal sets once. Sets are compared
    // by their encoded bytes: links with the motorway, ramp and motorway presets get the indices
    // 0, 1 and 0. With one call per link and at most 65536 links in a tile, the index fits 16
    // bits.
    std::uint16_t AttributeSet(const FixedRoadAttributeSet& set)
    {
        const std::vector<std::uint8_t> bytes = datascript::encodeBlob(set);
        const auto it = mapAttributeSets.find(bytes);
        if (it != mapAttributeSets.end())
            return it->second;
        if (!record.fixedRoadAttributeSetList)
            record.fixedRoadAttributeSetList.emplace();
        const auto index = static_cast<std::uint16_t>(record.fixedRoadAttributeSetList->size());
        record.fixedRoadAttributeSetList->push_back(set);
        mapAttributeSets[bytes] = index;
        return index;
    }

    ExternalLinkReference ExternalLink(std::int32_t iTileId, std::uint16_t usLinkId, bool bPositive)
    {
        ExternalLinkReference ref;
        ref.extTileIdx = External(iTileId);
        ref.tileExternalLinkReference = TileExternalLinkReference{bPositive, usLinkId};
        return ref;
    }
};

// Straight distance in whole centimetres, rounded to nearest: 12.346 m gives 1235. Values beyond
// 32 bits are held at the maximum.
std::uint32_t LengthCm(const RoadNode& a, const RoadNode& b)
{
    const double metres = CMPoint(a.dLon, a.dLat).Distance(CMPoint(b.dLon, b.dLat));
    // Written as a negation so that a NaN distance gives 0 as well, instead of reaching the
    // integer cast.
    if (!(metres > 0.0))
        return 0;
    const double cm = std::floor(metres * 100.0 + 0.5);
    return cm >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(cm);
}

// The tiles of the level that the straight line from a to b passes after the
// start tile, in order, ending with the tile of b.
std::vector<std::int32_t> CrossedTiles(const RoadNode& a, const RoadNode& b, signed char cLevel, int iStartTile,
                                       int iEndTile)
{
    const CMPoint pa = NdsPoint(a.dLon, a.dLat);
    const CMPoint pb = NdsPoint(b.dLon, b.dLat);
    const double dx = pb.getX() - pa.getX();
    const double dy = pb.getY() - pa.getY();
    // The line is sampled at a sixteenth of a tile width instead of being intersected with the
    // tile borders.
    const double step = GetTileWidthNDS(cLevel) / 16.0;
    // The extra 1 keeps the count above zero when both points coincide, so t below never divides
    // by zero. A line three tile widths long gives 48 + 1 = 49 steps.
    const long steps = static_cast<long>(std::ceil(std::sqrt(dx * dx + dy * dy) / step)) + 1;
    std::vector<std::int32_t> tiles;
    for (long k = 0; k <= steps; ++k)
    {
        const double t = static_cast<double>(k) / static_cast<double>(steps);
        const int id = GetTileIdViaCoord(CMPoint(pa.getX() + dx * t, pa.getY() + dy * t), cLevel);
        // Successive samples mostly fall into the same tile, so comparing with the last entry is
        // enough to list a tile once.
        if (id != iStartTile && (tiles.empty() || tiles.back() != id))
            tiles.push_back(id);
    }
    // Rounding can put the last sample just across a border; the list must still end with the tile
    // the end node was placed in.
    if (tiles.empty() || tiles.back() != iEndTile)
        tiles.push_back(iEndTile);
    return tiles;
}

// Position of a node as whole grid steps from the tile's centre, rounded to the nearest step;
// negative to the left of and below the centre.
nds::common::Position2D Position(const RoadNode& node, int iTileId)
{
    const CMTile tile(iTileId);
    const CMPoint p = NdsPoint(node.dLon, node.dLat);
    const CMPoint centre = tile.Center();
    const CMSize unit = tile.GetGridUnit();
    nds::common::Position2D position;
    position.dx = static_cast<std::int32_t>(std::llround((p.getX() - centre.getX()) / unit.Width()));
    position.dy = static_cast<std::int32_t>(std::llround((p.getY() - centre.getY()) / unit.Height()));
    return position;
}

}  // namespace

// Heading from a to b in 64 steps of 5.625 degrees, clockwise from north: due east is 90 degrees
// and gives 16, due west 270 degrees and gives 48. Two equal points give 0.
std::uint8_t NdsAngle(const RoadNode& a, const RoadNode& b)
{
    const double meanLat = (a.dLat + b.dLat) / 2.0 * PI / 180.0;
    // A degree of longitude gets shorter away from the equator, so it is scaled to match a degree
    // of latitude before the angle is taken.
    const double east = (b.dLon - a.dLon) * std::cos(meanLat);
    const double north = b.dLat - a.dLat;
    double heading = std::atan2(east, north) * 180.0 / PI;
    if (heading < 0.0)
        heading += 360.0;
    // The modulo folds the top half step back to north: 358 degrees rounds to step 64, which
    // becomes 0.
    return static_cast<std::uint8_t>(static_cast<long>(std::floor(heading / 5.625 + 0.5)) % 64);
}

// Position of the id in the list, appended when missing. Entries are never moved, so indices
// handed out earlier stay valid: 7, 9, 7 on an empty list give 0, 1, 0.
std::uint16_t ExternalTileIndex(std::vector<std::int32_t>& vecIds, std::int32_t iTileId)
{
    const auto it = std::find(vecIds.begin(), vecIds.end(), iTileId);
    if (it != vecIds.end())
        return static_cast<std::uint16_t>(it - vecIds.begin());
    vecIds.push_back(iTileId);
    return static_cast<std::uint16_t>(vecIds.size() - 1);
}

// Takes the node through the rounded steps of Position and back, so the result is the point the
// tile stores and not the exact input coordinate.
CMPoint NodePoint(const RoadNode& node, int iTileId)
{
    const CMTile tile(iTileId);
    const nds::common::Position2D steps = Position(node, iTileId);
    const CMPoint centre = tile.Center();
    const CMSize unit = tile.GetGridUnit();
    return CMPoint(centre.getX() + steps.dx * unit.Width(), centre.getY() + steps.dy * unit.Height());
}

FixedRoadAttributeSet MotorwayAttributes()
{
    FixedRoadAttributeSet set;
    set.sharedAttr.priorityRoadClass = 1;
    set.sharedAttr.linkType = LinkType::NO_SPECIAL;
    set.sharedAttr.travelDirection = Direction::IN_POSITIVE_DIRECTION;
    set.sharedAttr.controlledAccess = true;
    set.routingAttr.functionalRoadClass = 0;
    set.routingAttr.motorway = true;
    return set;
}

// The priority class is kept as given, while the functional class is capped at 7: class 9 gives
// priority 9 and functional 7.
FixedRoadAttributeSet StreetAttributes(std::uint8_t ucPriorityRoadClass)
{
    FixedRoadAttributeSet set;
    set.sharedAttr.priorityRoadClass = ucPriorityRoadClass;
    set.sharedAttr.linkType = LinkType::NO_SPECIAL;
    set.sharedAttr.travelDirection = Direction::IN_BOTH_DIRECTIONS;
    set.routingAttr.functionalRoadClass = ucPriorityRoadClass > 7 ? 7 : ucPriorityRoadClass;
    set.routingAttr.urban = true;
    return set;
}

FixedRoadAttributeSet RampAttributes()
{
    FixedRoadAttributeSet set;
    set.sharedAttr.priorityRoadClass = 2;
    set.sharedAttr.linkType = LinkType::RAMP;
    set.sharedAttr.travelDirection = Direction::IN_POSITIVE_DIRECTION;
    set.sharedAttr.controlledAccess = true;
    set.routingAttr.functionalRoadClass = 1;
    return set;
}

int TileIdAt(double dLon, double dLat, signed char cLevel)
{
    return NdsPoint(dLon, dLat).GetTileId(cLevel);
}

// Point in a level 13 tile counted from the tile holding the base point: col and row count tiles,
// fx and fy are fractions of a tile. With col 1, row 0 and both fractions 0.5 it is the middle of
// the next tile to the right, wherever the base point lies in its own tile.
void GridPoint(double dBaseLon, double dBaseLat, int col, int row, double fx, double fy, double& dLon, double& dLat)
{
    const CMTile base(TileIdAt(dBaseLon, dBaseLat, 13));
    const CMRect box = base.GetBox();
    const double size = GetTileWidthNDS(13);
    CMPoint point(box.Left() + (col + fx) * size, box.Buttom() + (row + fy) * size);
    point.NDS2WGS();
    dLon = point.getX();
    dLat = point.getY();
}

int BuildRoutingTiles(const RoadNetwork& network, MapPlan& plan, RoadNetworkIds* pIds, std::string& strError)
{
    // An ordered map gives the tiles a fixed order, and references to its elements stay valid
    // while further tiles are added.
    std::map<int, TileBuild> tiles;
    std::vector<PlacedNode> nodes;
    std::map<std::string, std::size_t> nodeByName;
    for (const RoadNode& node : network.vecNodes)
    {
        if (!IsValidCoord(node.dLon, node.dLat))
        {
            strError = "node \"" + node.strName + "\" lies outside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55";
            return -1;
        }
        if (node.cLevel < 0 || node.cLevel > 15)
        {
            strError = "node \"" + node.strName + "\" has level " + std::to_string(node.cLevel) + ", not 0 .. 15";
            return -1;
        }
        // Maps the name to the position the node is about to get in nodes, so the push_back below
        // must follow in the same pass.
        if (!nodeByName.insert(std::make_pair(node.strName, nodes.size())).second)
        {
            strError = "node name \"" + node.strName + "\" is given twice";
            return -1;
        }
        const int id = TileIdAt(node.dLon, node.dLat, node.cLevel);
        TileBuild& tile = tiles[id];
        // Checked before the push, so the highest index handed out is 65535.
        if (tile.vecNodes.size() >= MAX_ENTRIES)
        {
            strError = "more than 65536 nodes in tile " + std::to_string(id);
            return -1;
        }
        tile.vecNodes.push_back(nodes.size());
        nodes.push_back(PlacedNode{&node, id, static_cast<std::uint16_t>(tile.vecNodes.size() - 1)});
    }

    std::vector<PlacedLink> links;
    std::map<std::string, std::size_t> linkByName;
    for (const RoadLink& link : network.vecLinks)
    {
        const auto from = nodeByName.find(link.strFrom);
        const auto to = nodeByName.find(link.strTo);
        if (from == nodeByName.end() || to == nodeByName.end())
        {
            strError = "link \"" + link.strName + "\" names an unknown node";
            return -1;
        }
        // The tiles a link crosses are worked out at one level, that of its start node, so both
        // ends have to share it.
        if (nodes[from->second].pNode->cLevel != nodes[to->second].pNode->cLevel)
        {
            strError = "link \"" + link.strName + "\" joins nodes of different levels";
            return -1;
        }
        if (!linkByName.insert(std::make_pair(link.strName, links.size())).second)
        {
            strError = "link name \"" + link.strName + "\" is given twice";
            return -1;
        }
        // Later steps rely on this choice: a link has its record in one tile only, and other tiles
        // refer to it from there.
        const int id = nodes[from->second].iTileId;
        TileBuild& tile = tiles[id];
        if (tile.vecLinks.size() >= MAX_ENTRIES)
        {
            strError = "more than 65536 links in tile " + std::to_string(id);
            return -1;
        }
        tile.vecLinks.push_back(links.size());
        links.push_back(PlacedLink{&link, from->second, to->second, id,
                                   static_cast<std::uint16_t>(tile.vecLinks.size() - 1)});
    }
    // Needs a pass of its own, because a link may stand for links that come later in the network.
    for (const RoadLink& link : network.vecLinks)
    {
        for (const LevelLink& down : link.vecDownLinks)
        {
            if (linkByName.find(down.strLink) == linkByName.end())
            {
                strError = "link \"" + link.strName + "\" stands for the unknown link \"" + down.strLink + "\"";
                return -1;
            }
        }
    }

    // Links, their attribute sets and the tiles they cross.
    for (auto& entry : tiles)
    {
        TileBuild& tile = entry.second;
        // Visits the links in the order their usIndex was given, so the record pushed for a link
        // lands at exactly that index.
        for (std::size_t index : tile.vecLinks)
        {
            const PlacedLink& placed = links[index];
            const RoadLink& link = *placed.pLink;
            const RoadNode& from = *nodes[placed.iFrom].pNode;
            const RoadNode& to = *nodes[placed.iTo].pNode;
            nds::routing::main::Link raw;
            raw.attrSource = link.bExplicitAttributes ? nds::routing::main::AttributeSource::EXPLICIT
                                                      : nds::routing::main::AttributeSource::INDEXED;
            // The set is stored and its index written for explicit attributes too; only attrSource
            // differs.
            raw.attrInfo.fixedRoadAttributeSetListIndex = tile.AttributeSet(link.attributes);
            raw.length = link.optLength ? *link.optLength : LengthCm(from, to);
            raw.averageSpeed = link.ucAverageSpeed;
            const std::uint8_t heading = NdsAngle(from, to);
            // The link is a straight line, so one heading serves both ends unless the network sets
            // an angle itself.
            raw.startAngle = link.optStartAngle ? *link.optStartAngle : heading;
            raw.endAngle = link.optEndAngle ? *link.optEndAngle : heading;
            tile.record.links.link.push_back(raw);

            const int endTile = nodes[placed.iTo].iTileId;
            // A straight link whose ends share a tile cannot leave it, so only links ending
            // elsewhere need a list of crossed tiles.
            if (endTile != placed.iTileId)
            {
                nds::routing::main::Link2TileRef ref;
                ref.linkId = placed.usIndex;
                for (std::int32_t crossed : CrossedTiles(from, to, from.cLevel, placed.iTileId, endTile))
                    ref.extTileColl.push_back(tile.External(crossed));
                ref.numExtTileIds = static_cast<std::uint16_t>(ref.extTileColl.size());
                if (!tile.record.link2TileList)
                    tile.record.link2TileList.emplace();
                tile.record.link2TileList->tileRef.push_back(ref);
                tile.record.link2TileList->numLinks =
                    static_cast<std::uint16_t>(tile.record.link2TileList->tileRef.size());
            }
        }
    }

    // Per node, the links that start (positive) or end at it, in link order
    // and for one link first as its start, then as its end.
    std::vector<std::vector<std::pair<std::size_t, bool>>> nodeLinks(nodes.size());
    // Collected over the whole network, since a link that ends at a node may have its record in
    // another tile. A link from a node to itself appears there twice, once per direction flag.
    for (std::size_t i = 0; i < links.size(); ++i)
    {
        nodeLinks[links[i].iFrom].emplace_back(i, true);
        nodeLinks[links[i].iTo].emplace_back(i, false);
    }

    // Simple intersections with the links that start (positive) or end at them.
    for (auto& entry : tiles)
    {
        TileBuild& tile = entry.second;
        tile.record.simpleIntersection.emplace();
        tile.record.simpleIntersection->reserve(tile.vecNodes.size());
        for (std::size_t nodeIndex : tile.vecNodes)
        {
            nds::routing::main::SimpleIntersection intersection;
            // Nodes are visited in vecNodes order, so an intersection's index equals the node's
            // usIndex, which is what pIds reports.
            intersection.position = Position(*nodes[nodeIndex].pNode, entry.first);
            for (const auto& connected : nodeLinks[nodeIndex])
            {
                const PlacedLink& link = links[connected.first];
                const bool positive = connected.second;
                // A link of this tile is named by its index alone; one from another tile also
                // needs that tile's external index.
                if (link.iTileId == entry.first)
                    intersection.connectedLinks.push_back(LinkReferenceChoice::Internal(link.usIndex, positive));
                else
                    intersection.connectedLinks.push_back(
                        LinkReferenceChoice::External(tile.External(link.iTileId), link.usIndex, positive));
            }
            tile.record.simpleIntersection->push_back(std::move(intersection));
        }
    }

    // Down links of coarse links and the up links of the links they stand for.
    std::set<std::size_t> hasUpLink;
    for (const PlacedLink& coarse : links)
    {
        if (coarse.pLink->vecDownLinks.empty())
            continue;
        TileBuild& coarseTile = tiles[coarse.iTileId];
        if (!coarseTile.record.routeDownLinks)
        {
            coarseTile.record.routeDownLinks.emplace();
            // Elements are found by link index, so the list is sized for the whole tile at once,
            // including links without down links. It is not resized afterwards, which keeps the
            // element reference below valid.
            coarseTile.record.routeDownLinks->routeDownLinkElement.resize(coarseTile.vecLinks.size());
            coarseTile.record.routeDownLinks->numRouteLinks = static_cast<std::uint16_t>(coarseTile.vecLinks.size());
        }
        nds::routing::main::RouteDownLinkElement& element =
            coarseTile.record.routeDownLinks->routeDownLinkElement[coarse.usIndex];
        for (const LevelLink& down : coarse.pLink->vecDownLinks)
        {
            // The name is known to exist from the check above, so the lookup cannot insert an
            // empty entry.
            const std::size_t fineIndex = linkByName[down.strLink];
            const PlacedLink& fine = links[fineIndex];
            // Down links are written as external references whatever tile they lie in, which puts
            // the fine link's tile on the external list.
            element.toLink.push_back(coarseTile.ExternalLink(fine.iTileId, fine.usIndex, down.bPositive));
            // A fine link gets one up link. When two coarse links name it, both list it as a down
            // link, but it points up to the one that comes first in the network.
            if (!hasUpLink.insert(fineIndex).second)
                continue;
            TileBuild& fineTile = tiles[fine.iTileId];
            nds::routing::main::RouteUpLinkRef up;
            up.fromLink = nds::common::InternalLinkReference{true, fine.usIndex};
            // fromLink is the fine link taken forwards. If the coarse link runs through it
            // backwards, going forwards on the fine link means going backwards on the coarse one,
            // so the same flag fits both references.
            up.toLink = fineTile.ExternalLink(coarse.iTileId, coarse.usIndex, down.bPositive);
            if (!fineTile.record.routeUpLinks)
                fineTile.record.routeUpLinks.emplace();
            fineTile.record.routeUpLinks->routeUpLinkRef.push_back(up);
            fineTile.record.routeUpLinks->numRefs =
                static_cast<std::uint16_t>(fineTile.record.routeUpLinks->routeUpLinkRef.size());
        }
        element.numRefs = static_cast<std::uint16_t>(element.toLink.size());
    }

    // Has to follow the link, intersection and level steps, since they may all still add external
    // tiles. A tile that refers to no other gets no list.
    for (auto& entry : tiles)
    {
        TileBuild& tile = entry.second;
        if (!tile.vecExternal.empty())
        {
            tile.record.externalTileIdList.emplace();
            tile.record.externalTileIdList->tileId = tile.vecExternal;
        }
    }
    // A record already in the plan under the same tile id is replaced; other tiles of the plan
    // stay. The records are moved out, so the tile builds are not used after this.
    for (auto& entry : tiles)
        plan.mapRoutingTiles[entry.first] = std::move(entry.second.record);
    // Entries are set by name: an existing entry with the same name is overwritten, others in the
    // maps remain.
    if (pIds != nullptr)
    {
        for (const PlacedNode& node : nodes)
            pIds->mapNodes[node.pNode->strName] = RoadElementId{node.iTileId, node.usIndex};
        for (const PlacedLink& link : links)
            pIds->mapLinks[link.pLink->strName] = RoadElementId{link.iTileId, link.usIndex};
    }
    return 0;
}

}  // namespace ndsgen
