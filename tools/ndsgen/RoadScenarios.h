#pragma once

#include <string>

#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

// The road networks of the scenarios. All lie around 116.3 E, 39.9 N; "the
// base tile" is the level-13 tile holding that point, and grid positions
// count level-13 tiles east (col) and north (row) of it.

// A few streets inside the base tile: nodes A (south-west) B (south-east)
// C (north-east) D (north-west) E (centre); links AB, BA, BC, CD (link type
// 7), DA (angles 63), AE (EXPLICIT attributes), EC (a ramp).
RoadNetwork SmallRoadNetwork();

// 5 x 5 level-13 tiles (cols and rows 0 .. 4): node N<c><r> at the centre
// and M<c><r> in the south-east quarter of each tile; links both ways
// between the centres of neighbouring tiles (row 2 a motorway, one way per
// link), N<c><r>M<c><r> and M<c><r>N<c><r> inside each tile, the express
// link N00N30 crossing three tiles, and on level 11 the motorway links
// X02X42 and X42X02 standing for the row-2 links east- and westbound.
RoadNetwork GridRoadNetwork();

// A small town (streets T<i><j> over the base tile and its east
// neighbour), a motorway with separate carriageways (E0 .. E4 eastbound, W0
// .. W4 westbound) one tile row north, ramps between them, and the motorway
// on level 11 (X0X4, Y4Y0).
RoadNetwork DemoRoadNetwork();

// A plain road lattice over iTilesPerSide x iTilesPerSide level-13 tiles
// (cols and rows from 0), 10 x 10 nodes per tile (P<x>_<y>, x and y counting
// lattice steps east and north over the whole map); links both ways between
// every node and its east and north neighbours, so a tile holds about 400
// links and the links of its east and north edges cross into the next tile.
// The attribute sets cycle through three street classes.
RoadNetwork PlainRoadNetwork(int iTilesPerSide);

// Routing faults on top of the grid network, each in a tile of its own (see
// Scenarios.h); returns what BuildRoutingTiles returns.
int AddHostileRouting(MapPlan& plan, std::string& strError);

}  // namespace ndsgen
