// Lane groups planned on a road network, written as the lane tiles of a map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NDSReader/kit/nds/LaneDatabase.h"
#include "NDSReader/kit/nds/LaneTile.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

// Lanes along the links of a road network, turned into the lane tiles of a
// map by BuildLaneTiles. Lanes are numbered from the right in the link's
// direction of travel (lane 0 at the curb) and lie right of the link's line,
// each LANE_WIDTH_M wide; the boundary between two lanes is one shared
// boundary group.

constexpr double LANE_WIDTH_M = 3.5;

// Boundary element types and materials the generator writes (the reader
// keeps them as stored).
constexpr std::uint8_t BOUNDARY_SOLID = 1;
constexpr std::uint8_t BOUNDARY_DASHED = 2;
constexpr std::uint8_t BOUNDARY_CURB = 3;
constexpr std::uint8_t MATERIAL_PAINT = 1;
constexpr std::uint8_t MATERIAL_CONCRETE = 2;
constexpr std::uint16_t MARKING_WIDTH = 15;  // widthMetric of painted lines

// The curvature code of a straight lane (the codes count from 511, a
// curvature of 0, towards left and right bends).
constexpr std::uint16_t CURVATURE_STRAIGHT = 511;

// The arrows painted at the end of a lane.
enum class LaneArrows : std::uint8_t
{
    NONE,
    AHEAD,
    AHEAD_RIGHT,
    AHEAD_LEFT,
    LEFT,
    RIGHT,
    U_TURN
};

// The line between a lane and its left neighbour: which lane changes across
// it are allowed.
enum class LaneLine : std::uint8_t
{
    DASHED,          // both ways
    SOLID,           // neither way
    OPEN_TO_MIDDLE,  // only from this lane to the left one (solid seen from the left)
    OPEN_TO_CURB     // only from the left lane into this one
};

struct LanePlan
{
    nds::lane::attrdefs::LaneConnectivityElementType eType =
        nds::lane::attrdefs::LaneConnectivityElementType::NORMAL_LANE;
    LaneArrows eArrows = LaneArrows::NONE;
    // The line on the lane's left (not used for the leftmost lane). Other
    // than DASHED it is one element over the whole link and overrides
    // LaneGroupPlan::bSolidBeforeJunction.
    LaneLine eLeftLine = LaneLine::DASHED;
};

// One lane group on one link of the network. Its lane tile is the link's
// tile; its lane-group id is its position among the groups of that tile.
struct LaneGroupPlan
{
    std::string strLink;
    // Lanes from the right (index 0) to the left.
    std::vector<LanePlan> vecLanes;
    // The link whose lane group this one continues: lane i starts at the
    // connector where lane i of that group ends (lanes beyond its count get
    // connectors of their own). Empty: every lane starts at a new connector.
    std::string strContinues;
    // Curvature and slope codes of every lane (on vertices 0, 2 and 4 of
    // the lane's centre line), each with a mask of all lanes.
    std::optional<std::uint16_t> optCurvature;
    std::optional<std::int8_t> optSlope;
    // A race-track flag on every lane.
    bool bRaceTrack = false;
    // The leftmost boundary is a double line (two parallel boundary lines).
    bool bDoubleLeftLine = false;
    // The dashed lines between lanes turn solid on the second half of the
    // link (no lane change before the junction).
    bool bSolidBeforeJunction = false;
    // The value list gives the validity range before the lane group, so the
    // group keeps (0, 0): a dummy group.
    bool bDummy = false;
    // The group runs against the link's digitisation (a lane group of the
    // link's opposite direction): its lanes start at the link's end node
    // and lie right of the reversed line.
    bool bOpposite = false;
    // Heights of every lane and boundary line at the group's start and end,
    // linear in between, in the lane geometry's height unit (the scenarios
    // use centimetres, as their landmarks do).
    std::int32_t iStartHeight = 0;
    std::int32_t iEndHeight = 0;
};

struct LaneNetwork
{
    std::vector<LaneGroupPlan> vecGroups;
    // Lanes meet at the road nodes: every lane i ending at a node ends at
    // that node's connector i, and every lane i starting there starts at it
    // (a lane beyond what ends there gets a connector of its own), so that
    // every lane into a junction leads on into every lane group out of it
    // with that lane; strContinues is then not needed. Off: each lane ends
    // at a connector of its own and only continued lanes are joined.
    bool bJoinAtNodes = false;
    // With bJoinAtNodes: links without lanes (junction links) across which
    // the lanes ending at the link's start node lead on into the lanes
    // starting at its end node.
    std::vector<std::string> vecBridgedLinks;
};

// Where BuildLaneTiles put a lane group: the lane tile, the lane-group id
// and the connectors of its lanes.
struct LaneGroupId
{
    int iTileId = 0;
    std::uint16_t usLaneGroupId = 0;
    std::vector<std::uint32_t> vecStartConnectors;
    std::vector<std::uint32_t> vecEndConnectors;
};

// Adds the lane tiles of the lane network to plan.mapLaneTiles (a tile
// already there is replaced) and, for every tile, the lane building block's
// row: per tile the lane groups (map of LANE_GROUP and VALIDITY_RANGE by
// directed link), their lane-group feature references (by link), the
// curvature, slope, lane-marking and race-track records each followed by
// its lane range mask, and the external tile list that source and
// destination references (every link into the group's start node and out of
// its end node but the way back) and feature references need. Lane centre
// lines and boundary lines are paths of five vertices relative to the lane
// tile's centre in steps of 2^-18 of the tile size. Connector ids count from
// 1 in group order. ids are the road network's ids (BuildRoutingTiles);
// pIds, when given, receives the lane groups in network order. Returns 0;
// -1 with the reason in strError for an unknown link, a group without lanes,
// a continued link without lane group, or more than 65536 groups in a tile
// (plan unchanged then).
int BuildLaneTiles(const RoadNetwork& network, const RoadNetworkIds& ids, const LaneNetwork& lanes, MapPlan& plan,
                   std::vector<LaneGroupId>* pIds, std::string& strError);

// Checks the tile ids of plan.mapLaneTiles: false with the reason for an id
// that is no tile inside longitude 73.66 .. 135.05, latitude 3.86 .. 53.55.
bool ValidateLaneTiles(const MapPlan& plan, std::string& strError);

// Writes the laneTileTable of a new lane database: a row for every tile of
// plan.mapLaneTiles and every id of vecTileIds (an empty lane tile where the
// plan has no record), in id order; then cuts the BLOBs of
// plan.mapLaneBlobSizes. Throws the kit's exceptions.
void WriteLaneTables(nds::all::LaneDatabase& db, const std::vector<int>& vecTileIds, const MapPlan& plan);

}  // namespace ndsgen
