// The lane networks of the generator's scenarios and their lane tiles.
#pragma once

#include "tools/ndsgen/LaneWriter.h"
#include "tools/ndsgen/MapPlan.h"
#include "tools/ndsgen/RoadNetwork.h"

namespace ndsgen {

// The lanes of the scenarios, on the road networks of RoadScenarios.h. Lane
// groups that follow each other straight on share their lane connectors,
// also across tile edges.

// Lanes of the grid network, one lane group per level-13 link: the row-2
// motorway 3 lanes with a double left line, curvature and slope; the other
// east-west streets 2 lanes with arrows at their ends and solid lines before
// the junction; north-south streets and the links to the M nodes 1 lane
// (arrows ahead on the north-south ones; M22N22 a dummy group without
// validity range); the express link N00N30 2 lanes marked as race track,
// with curvature.
LaneNetwork GridLaneNetwork();

// Lanes of the demo network: the motorway carriageways 3 lanes (lane 0 of
// E1E2 and of W3W2 an exit-and-entry lane that forks into the exit ramp)
// with a curvature of 0 (CURVATURE_STRAIGHT) and a slope of 0, the main
// street T<i>1 2 lanes each way with arrows, the other streets 1 lane, the
// ramps 1 lane with curvature (straight, as every lane of the generator)
// and a slope of 0 (level, as their lane lines are). Lanes meet at the road
// nodes (LaneNetwork::bJoinAtNodes), so every turn a route takes has lanes.
// The west quarter has lanes in both directions with heights: the avenue
// Q0Q1 4 lanes east (no change between lanes 0 and 1, lane 3 only into lane
// 2) and 3 west, Q2Q3 3 + 3, Q4Q5 inside the intersection 2 + 2 dummy
// lanes, Q5Q6 2 + 2; the junction link Q1Q2 and Q3Q4 inside the
// intersection none, the lanes meeting across them
// (LaneNetwork::vecBridgedLinks).
LaneNetwork DemoLaneNetwork();

// The full scenario's lanes: the lane tiles of GridLaneNetwork (the lane
// building block is added by the scenario). Returns 0, -1 when the lanes do
// not fit the network.
int AddGridLanes(MapPlan& plan);

// The demo scenario's lanes: the lane building block and the lane tiles of
// DemoLaneNetwork. Returns 0 or -1.
int AddDemoLanes(MapPlan& plan);

// Lane faults for the hostile scenario: the lane building block with the
// grid lanes of row 1 and the N-M links (not in N44's tile), damaged in the tile of N11
// (attribute counts above the entries held, boundary counts above the
// elements held, a source reference and a feature reference naming
// external tile indexes outside the external tile list, lane group 0 given
// twice, a curvature code holding a slope value, values beyond the type
// codes, a percentage range of 0 bits) and the lane tile BLOB of N31's
// tile cut to 30 bytes. Returns 0 or -1.
int AddHostileLanes(MapPlan& plan);

}  // namespace ndsgen
