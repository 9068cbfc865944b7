#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Common/CMPoint.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tools/ndsgen/MapPlan.h"

namespace ndsgen {

// A road network in degrees, turned into the routing tiles of a map by
// BuildRoutingTiles. Nodes and links are named; names are unique per kind.

// A junction or road end. It becomes a simple intersection of the tile of
// its level that holds it.
struct RoadNode
{
    std::string strName;
    double dLon = 0.0;
    double dLat = 0.0;
    signed char cLevel = 13;
};

// A link of a coarser level stands for links of a finer level, each taken
// in one direction.
struct LevelLink
{
    std::string strLink;
    bool bPositive = true;
};

// A directed road link from one node to another of the same level. It
// belongs to the tile of its start node; when its end node lies in another
// tile it crosses tiles (a route link with a link-to-tile entry).
struct RoadLink
{
    std::string strName;
    std::string strFrom;
    std::string strTo;
    // Its fixed road attribute set; equal sets of one tile are written once.
    nds::routing::main::FixedRoadAttributeSet attributes;
    // attrSource EXPLICIT instead of INDEXED (the set is still listed and
    // its index written, the reader ignores it).
    bool bExplicitAttributes = false;
    std::uint8_t ucAverageSpeed = 50;  // km/h
    // Centimetres; by default the distance between the nodes.
    std::optional<std::uint32_t> optLength;
    // 6-bit angles (360/64 degrees clockwise from north); by default the
    // heading from the start to the end node.
    std::optional<std::uint8_t> optStartAngle;
    std::optional<std::uint8_t> optEndAngle;
    // For a link of a coarser level: the finer links it stands for, in
    // order. They get up-link references to this link (the first coarse
    // link that names a link wins).
    std::vector<LevelLink> vecDownLinks;
};

struct RoadNetwork
{
    std::vector<RoadNode> vecNodes;
    std::vector<RoadLink> vecLinks;
};

// Where BuildRoutingTiles put a named node or link: the packed tile id and
// the position in that tile's simple-intersection or link list.
struct RoadElementId
{
    int iTileId = 0;
    std::uint16_t usIndex = 0;
};

struct RoadNetworkIds
{
    std::map<std::string, RoadElementId> mapNodes;
    std::map<std::string, RoadElementId> mapLinks;
};

// Attribute sets of common roads.
nds::routing::main::FixedRoadAttributeSet MotorwayAttributes();
nds::routing::main::FixedRoadAttributeSet StreetAttributes(std::uint8_t ucPriorityRoadClass);
nds::routing::main::FixedRoadAttributeSet RampAttributes();

// The packed level-13 tile id at a point (degrees); and the point (degrees)
// at fractions (fx, fy) of the box of the level-13 tile that lies col tiles
// east and row tiles north of the tile holding (dBaseLon, dBaseLat).
int TileIdAt(double dLon, double dLat, signed char cLevel);
void GridPoint(double dBaseLon, double dBaseLat, int col, int row, double fx, double fy, double& dLon,
               double& dLat);

// The heading from a to b (degrees clockwise from north) as a 6-bit NDS
// angle (360/64 degrees a step): the angle a straight link from a to b gets.
std::uint8_t NdsAngle(const RoadNode& a, const RoadNode& b);

// The node's position as the routing tile iTileId gives it (NDS units): the
// tile's centre plus whole steps of the tile's coordinate grid.
CMPoint NodePoint(const RoadNode& node, int iTileId);

// The index of iTileId in a tile's external tile-id list, appending it on
// first use (lists stay in order of first use).
std::uint16_t ExternalTileIndex(std::vector<std::int32_t>& vecIds, std::int32_t iTileId);

// Adds the routing tiles of the network to plan.mapRoutingTiles (a tile
// already there is replaced): per tile the links in network order with
// lengths, speeds and angles, the simple intersections in network order with
// their connected links (internal or external), the external tile-id list,
// the link-to-tile entries of links that end in another tile, the up-link
// and down-link references between levels and the fixed road attribute sets.
// Fills pIds when given. Returns 0; -1 with the reason in strError for a
// node outside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55, a level
// outside 0 .. 15, a repeated name, an unknown node or link, or a link whose
// nodes lie on different levels (plan.mapRoutingTiles is then unchanged).
int BuildRoutingTiles(const RoadNetwork& network, MapPlan& plan, RoadNetworkIds* pIds, std::string& strError);

}  // namespace ndsgen
