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

// A city street grid of iSize x iSize junctions (C<x>_<y>, x east and y
// north from 0) starting at 116.3 E, 39.9 N, one link between each junction
// and its east and north neighbours, so about 2 * iSize^2 links (a million
// for 700). The gaps between columns and between rows run from 100 to 300 m
// in a fixed pattern. Every 8th street is an arterial (class 2, 70 km/h),
// every other 4th a main street (class 3, 60 km/h), the rest class 5 at 40
// to 50 km/h. Every 6th street counting from 3 is one way, alternately
// along and against the direction its links are digitised in (west to east,
// south to north), so half the one-way links are open against their
// digitisation only. A link's average speed is 0 on every 11th link, which
// leaves the router its default speed. Deterministic.
RoadNetwork CityRoadNetwork(int iSize);

// Routing faults on top of the grid network, each in a tile of its own (see
// Scenarios.h); returns what BuildRoutingTiles returns.
int AddHostileRouting(MapPlan& plan, std::string& strError);

}  // namespace ndsgen
