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
// .. W4 westbound) one tile row north, ramps between them, the motorway
// on level 11 (X0X4, Y4Y0), and a quarter of its own two tiles west of the
// base tile (row 0, at 0.5 of the tile's height), its links open both ways
// from west to east: the avenue Q0Q1 (x 0.15 .. 0.50), the junction link
// Q1Q2 (to 0.53), the street Q2Q3 (to 0.80), the complex intersection's
// links Q3Q4 (to 0.84) and Q4Q5 (to 0.87), and the street Q5Q6 (to 0.97).
RoadNetwork DemoRoadNetwork();

// A plain road lattice over iTilesPerSide x iTilesPerSide level-13 tiles
// (cols and rows from 0) with about iLinksPerTile links per tile (from 4):
// nx x ny nodes per tile (P<x>_<y>, x and y counting lattice steps east and
// north over the whole map), nx = floor(sqrt(iLinksPerTile / 4)) and ny the
// whole number nearest to iLinksPerTile / (4 nx), at least 1 (10 x 10 for
// 400 links, 22 x 23 for 2,000); links both ways between every node and its
// east and north neighbours, so an inner tile holds 4 nx ny links and the
// links of its east and north edges cross into the next tile. The attribute
// sets cycle through three street classes.
RoadNetwork PlainRoadNetwork(int iTilesPerSide, int iLinksPerTile);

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

// Two towns joined by a motorway, with the motorway on the coarser levels
// 10, 8 and 6. Lengths in metres east (x) and north (y) of a point near
// 116.3 E, 39.9 N:
// - town A: 11 x 11 two-way streets (A<i>_<j>, i east and j north from 0,
//   300 m apart) over x, y = 0 .. 3000; town B (B<i>_<j>) likewise from x =
//   3000 + iSpanKm km, so that the east edge of A and the west edge of B lie
//   iSpanKm km apart;
// - the motorway, two-way, leaves each town on the far side: a ramp from
//   A0_5 west to RA (x = -500, y = 1500), 250 m links south to the corner
//   M0 (y = -1000); along y = -1000 the links M<k>M<k+1> (250 m, east)
//   to beyond B's east edge, then north and a ramp west into B10_5;
// - the motorway links of the stretch from 16 km to 32 km east of M0 (k =
//   64 .. 127) are digitised west (M<k+1>M<k>), the rest east;
// - level 10: X<q>X<q+1> over M<4q> .. M<4q+4> (1 km), level 8:
//   Y<q>Y<q+1> over 2 level-10 links, level 6: Z<q>Z<q+1> over 2 level-8
//   links, each digitised like the level-13 links under it (X<q+1>X<q> over
//   the stretch digitised west). A level-10 link
//   lists its four level-13 links; a level-8 or level-6 link lists its
//   first and last link of the next finer level, then its level-13 links,
//   all in its own direction (every down link's positive flag is set). Level-13 links go up to level 10 and the
//   first and last level-10 (level-8) link of a level-8 (level-6) link go up
//   to it. Motorway links past the last whole group of a level have no link
//   on it. iSpanKm from 1.
RoadNetwork LevelRoadNetwork(int iSpanKm);

// Routing faults on top of the grid network, each in a tile of its own (see
// Scenarios.h); returns what BuildRoutingTiles returns.
int AddHostileRouting(MapPlan& plan, std::string& strError);

}  // namespace ndsgen
