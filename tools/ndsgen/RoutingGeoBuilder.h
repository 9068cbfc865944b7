#pragma once

#include <cstdint>
#include <string>

#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

// The routing geometry of a road network (plan.mapRoutingGeoTiles), made
// after BuildRoutingTiles placed it (ids as that call filled them). Links
// run straight from node to node; every point lies on the grid of
// GEO_NUM_BITS grid units of its level (the grid of the node positions), so
// the tiles on both sides of a border compute the same border point.
//
// - A link whose end node lies in its own tile gets a shape entry: with one
//   shape point every GEO_VERTEX_SPACING metres (at most GEO_MAX_VERTICES)
//   between its nodes (BASE_LINK_WITH_GEOMETRY), or none for a shorter link
//   (BASE_LINK_NO_GEOMETRY).
// - A link that ends in another tile gets a ROUTE_LINK shape entry and one
//   road geo line per tile its line passes, ordinals 0, 1, ... from its
//   start, each in the geometry tile of the tile it lies in: the piece of
//   the link's own tile names it internally, the others through their
//   routing tile's external tile-id list (extended when it lacks the link's
//   tile). Each piece carries its points (one every GEO_VERTEX_SPACING
//   metres as well), its length in centimetres and the link's attribute set
//   (indexed in the piece's tile, added there when missing; EXPLICIT when
//   the link's is). Piece 0 is always in the link's tile and the last piece
//   in the end node's: a node lying on a tile border gets a piece of length
//   0 on its side. A tile a piece lies in without a routing tile gets an
//   empty one.
// Returns 0; -1 with the reason in strError for a link or node the ids do
// not name (plan.mapRoutingGeoTiles is then unchanged).
constexpr std::uint8_t GEO_NUM_BITS = 15;
constexpr double GEO_VERTEX_SPACING = 200.0;
constexpr int GEO_MAX_VERTICES = 6;
int BuildRoutingGeoTiles(const RoadNetwork& network, const RoadNetworkIds& ids, MapPlan& plan,
                         std::string& strError);

// The ADAS and guidance layers (plan.mapAdasLayers, plan.mapGuidanceLayers)
// of every tile of plan.mapRoutingGeoTiles, made from its geometry and its
// routing tile. Base links are named by link id, road geo lines by position;
// a profile has one point per shape vertex v of its feature.
//
// ADAS layer:
// - CURVATURE (97) of every base link and every road geo line: code 100 + v;
// - SLOPE_ARRAY (101) of the same: slope (v % 3) - 1;
// - LANE_WIDTH_ARRAY (1051) of every motorway and ramp link (by link id):
//   one profile per lane with width 35 at vertex 0 and 34 at vertex 1, and
//   for a motorway one right exit lane of width 30 at vertex 0.
// Guidance layer:
// - SPEED_LIMIT (34) of every link: its average speed + 10;
// - MINIMUM_SPEED (35) of every motorway link: 60;
// - NUM_LANES (88) alone, of every link: normal lanes (motorway 3, ramp 1,
//   priority road class up to 4: 2, else 1), one right exit lane on a
//   motorway;
// - NUM_LANES with VALIDITY_RANGE (88, 0) of every road geo line of a
//   motorway: the normal lanes over vertices 0 .. 1, and with the right exit
//   lane over 1 .. last;
// - LANE_MARKING with a lane mask (91, GEO_LANE_MASK_CODE) of every base
//   link, referenced in its positive direction: arrows ahead (and right one
//   on a ramp) over its normal lanes;
// - SHOULDER_LANE_TYPE with a lane mask (238, GEO_LANE_MASK_CODE) of every
//   road geo line of a motorway, referenced in its positive direction:
//   type 1 on the first lane.
constexpr std::uint16_t GEO_LANE_MASK_CODE = 92;
void BuildAttributeLayers(MapPlan& plan);

// Routing-geometry faults on top of a grid map with geometry and layers,
// in the tile of node N22 (ids as BuildRoutingTiles filled them for the
// grid network): a shape entry more than the tile has links, a road geo
// line naming external tile index 999, a road geo line repeating the key of
// the tile's first one, a map-line reference list claiming more route links
// and references than it holds with one reference naming external tile
// index 998, attribute maps claiming more maps and entries than they hold,
// an entry of a link the tile does not have, one whose feature is of
// another kind than its map's, one whose value is of another kind than its
// code and a second-pass guidance entry with one value.
void AddHostileRoutingGeo(const RoadNetworkIds& ids, MapPlan& plan);

// The links' references to their map lines (the routeLinkMapLineReference
// list of plan.mapRoutingGeoTiles) in every tile that has both a BMD tile
// (BuildBmdTiles, BmdWriter.h) and a routing tile: one entry per link of the
// routing tile; entry i of a link that ends in its own tile names map line
// i of the same tile, the line BuildBmdTiles drew for it, read forwards,
// with the link's length. The entry of a link with road geo lines names
// none: the model would append the line after the link's first piece and
// place the virtual node of the piece's end at the line's end (in the end
// node's tile), so its line is drawn as a virtual map-line link, like the
// BMD tile's lines after the links' (BMD_EXTRA_LINES).
void BuildMapLineReferences(MapPlan& plan);

// The scenarios' entry points. AddRoutingGeometry: the geometry of a network
// whose routing tiles BuildRoutingTiles put into plan (placed again on a
// scratch plan to learn the ids), the map-line references of
// BuildMapLineReferences (so call it after BuildBmdTiles), and the attribute
// layers when bLayers.
// AddHostileRoutingGeometry: the grid network's geometry and layers with
// the faults of AddHostileRoutingGeo. Return what BuildRoutingTiles and
// BuildRoutingGeoTiles return (0 or -1).
int AddRoutingGeometry(const RoadNetwork& network, MapPlan& plan, bool bLayers);
int AddHostileRoutingGeometry(MapPlan& plan);

}  // namespace ndsgen
