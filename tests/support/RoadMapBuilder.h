#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "NDSReader/NDSKeys.h"
#include "NDSReader/kit/nds/RoutingDatabase.h"
#include "NDSReader/kit/nds/RoutingTile.h"
#include "tests/support/NdsTestMap.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace testsupport {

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

    const ndsgen::RoadNetwork& Network() const { return m_network; }

private:
    ndsgen::RoadNetwork m_network;
    ndsgen::RoadNetworkIds m_ids;
};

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
