#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NDSReader/LandmarkKey.h"
#include "NDSReader/NDSKeys.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tests/support/NdsTestMap.h"
#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/RoadNetwork.h"
#include "tools/ndsgen/RuleWriter.h"

namespace testsupport {

// A point in degrees; by default the point the grid positions count from.
struct LonLat
{
    double dLon = 116.3;
    double dLat = 39.9;
};

// A link taken in one direction: positive is from its start node to its end
// node.
struct DirectedLink
{
    LinkKey key;
    bool bPositive = true;

    bool operator==(const DirectedLink& other) const { return key == other.key && bPositive == other.bPositive; }
};

// Builds a small road map from named nodes and links and writes it as a real
// NDS database set (the "empty" scenario plus the routing tiles of the
// network and their geometry, RoutingGeoBuilder.h), so that tests read by
// name:
//
//     RoadMapBuilder b;
//     b.Node("A", 0, 0).Node("B", 1, 0).Node("C", 1, 1);
//     b.Road("A-B-C");                 // links AB and BC
//     auto map = b.Write();
//     LinkKey ab = b.LinkKeyOf("AB");
//
// Grid positions count level-13 tiles east (col) and north (row) of the
// tile holding 116.3 E, 39.9 N; fx, fy place the node inside its tile
// (0 .. 1 from the south-west corner).
//
// Or drawn (RoadSketch.h), with what the road carries added by name:
//
//     RoadMapBuilder b;
//     b.Sketch(R"(
//         A----B----C
//              |
//              D
//     )", 10.0);                       // 10 m a cell: AB and BC 50 m, BD 20 m
//     b.OneWay("CB").Speed("AB", 80).Lanes("AB", 2).NoTurn("A-B-D");
//     b.Sign("S", "AB", 20.0, 3).Light("L", "BC", 45.0);
//     auto map = b.Write();
//     std::vector<DirectedLink> route = b.Route("AB, BC");
//
// A link is named as it was made ("AB") or the other way round ("BA": link
// AB against its direction) wherever a name is asked for; a link of that
// exact name comes first.
class RoadMapBuilder
{
public:
    RoadMapBuilder() = default;
    // Starts from a whole network (for example the generator's grid), so
    // that its elements are found by their names after Write.
    explicit RoadMapBuilder(const ndsgen::RoadNetwork& network) : m_network(network) {}

    RoadMapBuilder& Node(const std::string& strName, int col, int row, double fx = 0.5, double fy = 0.5,
                         signed char cLevel = 13);
    // A node at a point (degrees).
    RoadMapBuilder& NodeAt(const std::string& strName, double dLon, double dLat, signed char cLevel = 13);
    // A link named strFrom + strTo, street attributes of class 5, 50 km/h;
    // change it through the reference (valid until the next link is added).
    ndsgen::RoadLink& Link(const std::string& strFrom, const std::string& strTo);
    // Links along a path of "-"-separated node names:
    // "A-B-C" gives AB and BC.
    RoadMapBuilder& Road(const std::string& strPath);

    // Nodes and links from a drawing: strDrawing as RoadSketch.h reads it,
    // dMetresPerCell metres from one cell to the next (east or south; a
    // diagonal step is sqrt 2 of it), the top-left cell of the drawing at
    // anchor. Positions are laid on the WGS84 ellipsoid around the anchor's
    // latitude, so a link's geodesic length is its drawn length to within a
    // few centimetres over a few kilometres. Links are two-way streets of
    // class 5, 50 km/h (as Link). Throws std::invalid_argument for a bad
    // drawing, a scale not above 0 or an anchor outside longitude 73.66 ..
    // 135.05, latitude 3.86 .. 53.55.
    RoadMapBuilder& Sketch(const std::string& strDrawing, double dMetresPerCell = 10.0,
                           const LonLat& anchor = LonLat());

    // What a named link carries. The direction follows the name: OneWay("BA")
    // on link AB lets traffic go from B to A only. RoadClass sets the
    // priority road class and the functional class as StreetAttributes does.
    // Each throws std::out_of_range for an unknown link.
    RoadMapBuilder& OneWay(const std::string& strLink);
    RoadMapBuilder& Travel(const std::string& strLink, nds::common::Direction eDirection);
    RoadMapBuilder& RoadClass(const std::string& strLink, std::uint8_t ucPriorityRoadClass);
    RoadMapBuilder& Speed(const std::string& strLink, std::uint8_t ucKmh);
    // The link itself, for anything else (valid until the next link is added).
    ndsgen::RoadLink& LinkNamed(const std::string& strLink);
    // One lane group of iLanes normal lanes on the link, in its own direction
    // (ndsgen::BuildLaneTiles); the map gets the lane building block. Throws
    // std::out_of_range for an unknown link, std::invalid_argument for a
    // link named against its direction or fewer than one lane. With
    // strContinues (a link with lanes of its own, named before), lane i
    // starts where lane i of that link's group ends.
    RoadMapBuilder& Lanes(const std::string& strLink, int iLanes, const std::string& strContinues = "");
    // Makes the lane group of the link (Lanes named before) a dummy group:
    // its validity range is empty. Throws std::out_of_range when the link
    // has no lane group.
    RoadMapBuilder& DummyLanes(const std::string& strLink);
    // A sign of type usMeaning, or a traffic light, dOffset metres along the
    // link from the start of the direction named, referenced by that
    // directed link in the link's tile. Throws std::out_of_range for an
    // unknown link, std::invalid_argument for a name given twice; Write
    // throws for an offset outside the link.
    RoadMapBuilder& Sign(const std::string& strName, const std::string& strLink, double dOffset,
                         std::uint16_t usMeaning = 0);
    RoadMapBuilder& Light(const std::string& strName, const std::string& strLink, double dOffset);
    // Forbids the turn "A-B-D" from the link between A and B onto the link
    // between B and D, for motorised vehicles all day: a transition mask on
    // B (links at B numbered by the 6-bit bearing in which they leave it,
    // bit i * n + j allows link i to link j; the other bits stay set).
    // Throws std::invalid_argument unless the path names three nodes; Write
    // throws std::runtime_error when two nodes of it are not linked, two
    // links leave B in the same bearing or more than 8 links meet there.
    RoadMapBuilder& NoTurn(const std::string& strPath);
    // The same turn forbidden under the rule's own conditions (time of day,
    // days, vehicle types ... as ndsgen::RuleConditions holds them): a
    // transition mask of its own on B, beside the all-day one.
    RoadMapBuilder& NoTurn(const std::string& strPath, const ndsgen::RuleConditions& conditions);
    // A pedestrian link (NDS link type PEDESTRIAN).
    RoadMapBuilder& Pedestrian(const std::string& strLink);

    // Writes the map into a new temporary executable directory; tweak, when
    // given, changes the plan after the routing tiles and their geometry are
    // built (to damage them). Throws std::runtime_error when the network or
    // the map is refused.
    std::unique_ptr<NdsTestMap> Write(const NdsTestMap::Tweak& tweak = NdsTestMap::Tweak());

    // Where Write put the named element; throw std::out_of_range for an
    // unknown name or before Write.
    LinkKey LinkKeyOf(const std::string& strName) const;
    NodeKey NodeKeyOf(const std::string& strName) const;
    int TileOf(const std::string& strNodeName) const;
    // The link and direction of a name ("BA": link AB, negative).
    DirectedLink DirectedLinkOf(const std::string& strName) const;
    // The directed links of a list of link names separated by commas or
    // spaces: Route("AB, BC"). Throws std::invalid_argument when a link
    // does not start where the one before it ends.
    std::vector<DirectedLink> Route(const std::string& strLinks) const;
    // Where a sign or traffic light went: its key among the tile's signs /
    // traffic lights (in the order they were added) and its point.
    LandmarkKey SignKeyOf(const std::string& strName) const;
    TileFeatureIndex LightKeyOf(const std::string& strName) const;
    LonLat LandmarkPointOf(const std::string& strName) const;
    // The lane group of a link (Lanes).
    const ndsgen::LaneGroupId& LaneGroupOf(const std::string& strLink) const;
    // Before Write too: a node's point, and a drawn link's length
    // (metres, cells times the scale).
    LonLat PointOf(const std::string& strNodeName) const;
    // The point dOffset metres along the named link from the start of its
    // direction, on the straight line between its nodes; throws
    // std::out_of_range beyond the link.
    LonLat PointAlong(const std::string& strLink, double dOffset) const;
    double DrawnLength(const std::string& strLink) const;

    const ndsgen::RoadNetwork& Network() const { return m_network; }

private:
    struct LandmarkPlan
    {
        std::string strName;
        bool bLight = false;
        std::string strLink;
        double dOffset = 0.0;
        std::uint16_t usMeaning = 0;
    };
    struct PlacedLandmark
    {
        int iTileId = 0;
        std::uint16_t usIndex = 0;
        LonLat point;
    };
    struct TurnBan
    {
        std::string strFrom;
        std::string strVia;
        std::string strTo;
        // None: the all-day rule for motorised vehicles that the junction's
        // unconditioned bans share.
        std::optional<ndsgen::RuleConditions> optConditions;
    };

    // The link of a name and whether the name takes it forwards.
    std::pair<std::size_t, bool> Resolve(const std::string& strLink) const;
    const ndsgen::RoadNode& NodeNamed(const std::string& strName) const;
    // The parts of Write after the routing tiles; each throws
    // std::runtime_error with the reason.
    void AddLanes(ndsgen::MapPlan& plan);
    void AddLandmarks(ndsgen::MapPlan& plan);
    void AddTurnBans(ndsgen::MapPlan& plan) const;

    ndsgen::RoadNetwork m_network;
    ndsgen::RoadNetworkIds m_ids;
    std::map<std::string, double> m_mapDrawnLengths;
    ndsgen::LaneNetwork m_lanes;
    std::map<std::string, ndsgen::LaneGroupId> m_mapLaneGroups;
    std::vector<LandmarkPlan> m_vecLandmarks;
    std::map<std::string, PlacedLandmark> m_mapLandmarks;
    std::vector<TurnBan> m_vecTurnBans;
};

// The point at fractions (fx, fy) of the level-13 tile at grid position
// (col, row), as Node places it.
LonLat GridLonLat(int col, int row, double fx = 0.5, double fy = 0.5);

// The ids BuildRoutingTiles gives the network's nodes and links (placed on a
// scratch plan). Throws std::runtime_error with the reason when the network
// is refused.
ndsgen::RoadNetworkIds PlacedIds(const ndsgen::RoadNetwork& network);

// The packed id of the level-13 tile at grid position (col, row) as above.
int GridTileId(int col, int row);

// The routing tile record of a tile of the map, read through the kit
// (routingTileTable of PRODUCT/TAVRIN/ROUTING.NDS); empty when the tile has
// no row. Throws the kit's exceptions (a damaged BLOB raises
// datascript::CorruptDataException).
std::optional<nds::routing::main::RoutingTile> ReadRoutingTile(const NdsTestMap& map, int iTileId);
// The same for the tile's routingAuxTileTable row and its geometry tile.
std::optional<nds::all::RoutingAuxTileTableRow> ReadRoutingAuxRow(const NdsTestMap& map, int iTileId);
std::optional<nds::routing::main::RoutingGeoTile> ReadRoutingGeoTile(const NdsTestMap& map, int iTileId);
// The ids of the map's routingTileTable rows, ascending.
std::vector<int> RoutingTileIds(const NdsTestMap& map);

}  // namespace testsupport
